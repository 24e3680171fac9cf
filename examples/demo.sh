#!/usr/bin/env bash
# Runs the workbench on the bundled example data: learns a ruleset (vintrel), shows it
# (hyp-show), tests it (hyp-eval), predicts with it (hyp-predict), writes its report page
# (hyp-report) and estimates the learner's error by 10-fold cross-validation; then the bundled
# hand-written ruleset and the data tools (corrupt, label-focus, wordsift).
# Everything is written to a scratch directory; the bundled files stay as they are.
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
ex=$(pwd)
cp weather.names weather.data weather.test mail.* votes.* "$out/"
cd "$out"
echo "== learn, show, test and predict: short messages, each a set of words"
step "$bin/vintrel" mail
step "$bin/hyp-show" mail
step "$bin/hyp-eval" mail
step "$bin/hyp-predict" -n mail
echo
echo "== the congressional votes: learn and test at once, with the extended rules"
step "$bin/vintrel" -v0 -t -E votes
step "$bin/hyp-show" votes
step "$bin/hyp-report" -o votes.html votes
step cat votes.ext.hyp
echo
echo "== 10-fold cross-validation of the learner on the votes"
step "$bin/vintrel" -v0 -k 10 votes
echo
echo "== the bundled hand-written ruleset, tested; a learned one rewritten with its test counts"
step "$bin/hyp-eval" "$ex/weather"
step "$bin/vintrel" -v0 weather
step "$bin/hyp-eval" -u -v0 weather
step cat weather.hyp
echo
echo "== the data tools"
step "$bin/corrupt" -p 30 weather
step "$bin/label-focus" -c dont_play weather
step "$bin/wordsift" -v2 -r 4 mail
step cat mail_f.data mail_f.test
step "$bin/wordsift" -4 -r 3 -f gain mail
step cat mail_f.names mail_f.data
[ $failed -eq 0 ] || echo "$failed step(s) failed"
exit $((failed > 0))
