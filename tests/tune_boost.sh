#!/usr/bin/env bash
# The learner's two opt-in modes end to end: settings chosen by cross-validation (-C) and
# boosted rulesets (-B), alone and under -k. Each gives byte-identical files and output in two
# fresh processes and for every -j; -C writes the ruleset that learning with the chosen options
# writes; -B 1 holds the default ruleset; hyp-predict -e and hyp-eval -e agree with the
# learner's own test of the ensemble; bad counts and too few examples are reported.
# usage: tune_boost.sh SOURCE_DIR BIN_DIR
set -u
src=$(cd "$1" && pwd) bin=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
untimed() { sed -E 's/ [0-9]+\.[0-9]+ sec$/ T sec/; s/^Average time: .*/Average time: T/'; }
# Runs vintrel with the options on a copy of stem in directory dir; keeps output and files.
run() {
  local dir=$1 stem=$2; shift 2
  rm -rf "$dir"; mkdir -p "$dir"
  for ext in names data test; do [ -f "$stem.$ext" ] && cp "$stem.$ext" "$dir/"; done
  (cd "$dir" && "$bin/vintrel" "$@" "$(basename "$stem")" 2>&1 | untimed) >"$dir.out"
}
same() { # same DIR1 DIR2 WHAT
  for f in "$1"/* "$1.out"; do
    local g=$2${f#$1}
    cmp -s "$f" "$g" || { echo "$3: $(basename "$f") differs"; fail=1; }
  done
}
"$bin/gen_learn" "$work/gen" 200 5
for stem in "$src/examples/votes" "$work/gen"; do
  name=$(basename "$stem")
  modes=("-C" "-B 6" "-k 4 -B 4")
  [ "$name" = votes ] && modes+=("-k 4 -C")
  for opts in "${modes[@]}"; do
    run "$work/a" "$stem" $opts -j 1
    run "$work/b" "$stem" $opts -j 1
    same "$work/a" "$work/b" "$name $opts: two fresh processes"
    run "$work/b" "$stem" $opts -j 3
    same "$work/a" "$work/b" "$name $opts: -j 1 and -j 3"
  done
  # -C writes what learning with the chosen options writes.
  run "$work/a" "$stem" -C
  chosen=$(sed -n 's|^// chosen: ||p' "$work/a.out")
  [ -n "$chosen" ] || { echo "$name -C: no choice printed"; fail=1; }
  run "$work/b" "$stem" -v0 $chosen
  cmp -s "$work/a/$name.hyp" "$work/b/$name.hyp" || { echo "$name -C: not the ruleset of $chosen"; fail=1; }
  # One boosted ruleset is the default ruleset.
  run "$work/a" "$stem" -v0 -B 1
  run "$work/b" "$stem" -v0
  sed '1,2d' "$work/a/$name.ens" | cmp -s - "$work/b/$name.hyp" ||
    { echo "$name -B 1: the member is not the default ruleset"; fail=1; }
done
# The ensemble's test error, three ways.
run "$work/a" "$src/examples/votes" -v0 -B 5 -t
want=$(sed -n 's/^Error rate on test data is \(.*\)%$/\1/p' "$work/a.out")
got=$(cd "$work/a" && "$bin/hyp-predict" -v0 -e votes | sed -n 's/^\/\/ error rate \(.*\)% on .*/\1/p')
[ -n "$want" ] && [ "$want" = "$got" ] || { echo "hyp-predict -e: error $got, vintrel -t: $want"; fail=1; }
got=$(cd "$work/a" && "$bin/hyp-eval" -e votes | sed -n 's/^Error rate is \(.*\)% (.*/\1/p')
[ "$want" = "$got" ] || { echo "hyp-eval -e: error $got, vintrel -t: $want"; fail=1; }
# Bad counts, and too few examples for the inner folds.
for b in 0 -1 x; do
  (cd "$work/a" && "$bin/vintrel" -B "$b" votes >/dev/null 2>"$work/err") && { echo "-B $b accepted"; fail=1; }
  grep -q "^fatal: option -B needs" "$work/err" || { echo "-B $b: $(cat "$work/err")"; fail=1; }
done
head -3 "$src/examples/votes.data" >"$work/a/votes.data"
(cd "$work/a" && "$bin/vintrel" -v0 -C votes 2>"$work/err") || { echo "-C on 3 examples failed"; fail=1; }
grep -q "^warning: 3 examples for 5 inner folds; using 3$" "$work/err" || { echo "-C on 3 examples: $(cat "$work/err")"; fail=1; }
[ $fail -eq 0 ] && echo "-C and -B: the same in every process and for every -j, and as specified"
exit $fail
