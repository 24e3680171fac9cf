#!/usr/bin/env bash
# Threads inside one fit change no result: generated problems (the rule-rich one with zeros of
# both signs, the few-rule one; whole, fractional and large whole weights) learned with -T 1
# and with -T 8, under several settings, give byte-identical files and standard output.
# usage: threads.sh BIN_DIR
set -u
bin=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
"$bin/gen_rich" "$work/rich" 12000 3 || exit 1
"$bin/gen_learn" "$work/few" 12000 5 || exit 1
# The rich problem with weights: fractional ones (a tenth to seven tenths) and whole ones of
# 1 to 3.
for w in frac whole; do
  cp "$work/rich.names" "$work/$w.names"
  awk -v w=$w '{ k = NR % 7 + 1; sub(/\.$/, w == "frac" ? " : 0." k "." : " : " (k % 3 + 1) "."); print }' \
    "$work/rich.data" >"$work/$w.data"
done
# Learns stem with the given options with -T 1 and -T 8, each in a directory of its own, and
# compares the files and the standard output of the two runs (CPU times aside).
both() {
  local name=$1; shift
  for t in 1 8; do
    mkdir -p "$work/$t"
    cp "$work/$name.names" "$work/$name.data" "$work/$t/"
    (cd "$work/$t" && "$bin/vintrel" -T $t "$@" "$name" 2>&1 |
       sed -E 's/ [0-9]+\.[0-9]+ sec$/ T sec/; s/^Average time: .*/Average time: T/') >"$work/$t.out"
  done
  for f in "$work"/1/*; do
    b=$(basename "$f")
    cmp -s "$f" "$work/8/$b" || { echo "$name $*: $b differs between -T 1 and -T 8"; fail=1; }
  done
  cmp -s "$work/1.out" "$work/8.out" || { echo "$name $*: output differs between -T 1 and -T 8"; fail=1; }
  rm -rf "$work/1" "$work/8"
}
for name in rich few frac whole; do
  both $name -v 2 -E
done
both rich -v 1 -a unordered -! n
both rich -v 1 -M 5000 -A
both few -v 1 -a mdl -A
both rich -v 1 -k 3 -j 2
exit $fail
