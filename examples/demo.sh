#!/usr/bin/env bash
# Runs the programs of the workbench on the bundled example data.
# usage: examples/demo.sh BIN_DIR
set -u
bin=$(cd "${1:-build/bin}" && pwd)
cd "$(dirname "$0")"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=0
step() {
  echo
  echo "\$ $*"
  "$@" || { echo "(exit status $?)"; failed=$((failed + 1)); }
}
cp weather.* mail.* "$out/"
step "$bin/hyp-show" weather
step "$bin/hyp-eval" weather
step "$bin/hyp-eval" -u -v0 "$out/weather"
step cat "$out/weather.hyp"
step "$bin/corrupt" -p 30 weather
step "$bin/label-focus" -c dont_play weather
step "$bin/wordsift" -v2 -r 4 "$out/mail"
step cat "$out/mail_f.data" "$out/mail_f.test"
step "$bin/wordsift" -4 -r 3 -f gain "$out/mail"
step cat "$out/mail_f.names" "$out/mail_f.data"
[ $failed -eq 0 ] || echo "$failed step(s) failed"
exit $((failed > 0))
