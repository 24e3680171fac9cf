#!/usr/bin/env bash
# The learner's reference results, which no speed-up may change: the rulesets learned from the
# generated 10,000-example problem (seed 1) with the default settings, unordered classes, and a
# 2,000-example sample with != conditions, each compared with the one kept in tests/data; and
# cross-validation in worker processes, whose output differs from that of one process only in
# the lines that report times.
# usage: learner_reference.sh SOURCE_DIR BIN_DIR
set -u
src=$(cd "$1" && pwd) bin=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
cd "$work"
"$bin/gen_learn" r 10000 1
learn() {
  local want=$1; shift
  rm -f r.hyp
  "$bin/vintrel" -v 0 "$@" r || { echo "vintrel $* r failed"; fail=1; return; }
  cmp -s r.hyp "$src/tests/data/$want" || {
    echo "vintrel $* r: the ruleset differs from tests/data/$want"
    diff "$src/tests/data/$want" r.hyp | head -20
    fail=1
  }
}
learn learn10k.hyp
learn learn10k-unordered.hyp -a unordered
learn learn10k-sampled.hyp -M 2000 -! n

"$bin/gen_learn" c 1500 7
untimed() { sed -E 's/ [0-9]+\.[0-9]+ sec$/ T sec/; s/^Average time: .*/Average time: T/'; }
"$bin/vintrel" -v 2 -k 10 -j 1 c >one.out 2>one.err || { echo "vintrel -k 10 -j 1 failed"; fail=1; }
untimed <one.out >one.txt
for j in 3 8; do
  "$bin/vintrel" -v 2 -k 10 -j $j c >many.out 2>many.err || { echo "vintrel -j $j failed"; fail=1; }
  untimed <many.out | cmp -s - one.txt || {
    echo "vintrel -k 10 -j $j: standard output differs from -j 1 beyond the times"
    untimed <many.out | diff one.txt - | head -20
    fail=1
  }
  cmp -s many.err one.err || { echo "vintrel -k 10 -j $j: standard error differs"; fail=1; }
done
grep -q "^Average error: " one.out || { echo "no cross-validation summary"; fail=1; }
[ $fail -eq 0 ] && echo "reference rulesets and parallel cross-validation unchanged"
exit $fail
