#!/usr/bin/env bash
# End-to-end determinism of the learner: learning twice from the same data in fresh processes
# gives byte-identical hypothesis files (and the same extended ruleset and cross-validation
# output), on every dataset under examples/ and on generated data.
# usage: determinism.sh SOURCE_DIR BIN_DIR
set -u
src=$(cd "$1" && pwd) bin=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
# Learns stem with the given options in a directory of its own, twice, and compares the files
# and the standard output of the two runs (CPU times aside).
twice() {
  local stem=$1; shift
  local name; name=$(basename "$stem")
  for run in 1 2; do
    mkdir -p "$work/$run"
    for ext in names data test gram; do
      [ -f "$stem.$ext" ] && cp "$stem.$ext" "$work/$run/"
    done
    (cd "$work/$run" && "$bin/vintrel" "$@" "$name" 2>&1 |
       sed -E 's/ [0-9]+\.[0-9]+ sec$/ T sec/; s/^Average time: .*/Average time: T/') >"$work/$run.out"
  done
  for f in "$work"/1/*; do
    b=$(basename "$f")
    cmp -s "$f" "$work/2/$b" || { echo "$name $*: $b differs between two runs"; fail=1; }
  done
  cmp -s "$work/1.out" "$work/2.out" || { echo "$name $*: output differs between two runs"; fail=1; }
  case " $* " in
    *" -k "*) ;;
    *) [ -s "$work/1/$name.hyp" ] || { echo "$name $*: no ruleset written"; fail=1; } ;;
  esac
  rm -rf "$work/1" "$work/2"
}
for data in "$src"/examples/*.data; do
  stem=${data%.data}
  twice "$stem" -v0 -E
  twice "$stem" -v0 -a unordered -A
  twice "$stem" -v0 -k 5
done
"$bin/gen_learn" "$work/gen" 2000 11
twice "$work/gen" -v0 -E
twice "$work/gen" -v0 -a mdl -! n -M 300
[ $fail -eq 0 ] && echo "every ruleset learned twice came out byte for byte the same"
exit $fail
