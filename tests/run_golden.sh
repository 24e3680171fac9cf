#!/usr/bin/env bash
# Runs one golden case of a program and compares stdout, stderr, exit status and written files.
# usage: run_golden.sh BIN_DIR PROGRAM CASE_DIR
# A case directory holds: args (the argument line, shell words), optional stdin, the input files,
# and the expectations: stdout, stderr, status (each absent means empty / 0) and expect/ (files
# that must exist in the working directory afterwards, byte for byte). CPU times in the loader's
# progress lines are written as "in T sec" in the expectations, and those of cross-validation as
# "training took T sec" and "Average time:  T  +/- T".
set -u
bin=$1 prog=$2 case=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in "$case"/*; do
  b=$(basename "$f")
  case $b in args|stdout|stderr|status|expect) ;; *) cp -r "$f" "$work/" ;; esac
done
in=/dev/null
[ -f "$case/stdin" ] && in="$case/stdin"
args=$(cat "$case/args")
cd "$work" || exit 2
eval "set -- $args"
"$bin/$prog" "$@" <"$in" >"$work/.out" 2>"$work/.err"
status=$?
sed -E -i -e 's/ in [0-9]+\.[0-9]+ sec$/ in T sec/' \
  -e 's/^\/\/ training took [0-9]+\.[0-9]+ sec$/\/\/ training took T sec/' \
  -e 's/^Average time:  [0-9]+\.[0-9]+  \+\/- [0-9]+\.[0-9]+$/Average time:  T  +\/- T/' "$work/.out"
fail=0
want_status=0
[ -f "$case/status" ] && want_status=$(cat "$case/status")
if [ "$status" != "$want_status" ]; then
  echo "exit status $status, expected $want_status"; fail=1
fi
for s in stdout stderr; do
  got="$work/.out"; [ $s = stderr ] && got="$work/.err"
  want="$case/$s"; [ -f "$want" ] || want=/dev/null
  if ! cmp -s "$got" "$want"; then
    echo "--- $s differs:"; diff "$want" "$got" | head -40; fail=1
  fi
done
if [ -d "$case/expect" ]; then
  for f in "$case"/expect/*; do
    b=$(basename "$f")
    if ! cmp -s "$f" "$work/$b"; then
      echo "--- file $b differs:"; diff "$f" "$work/$b" | head -40; fail=1
    fi
  done
fi
exit $fail
