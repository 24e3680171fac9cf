#!/usr/bin/env bash
# Learner benchmark: learns the seeded noisy problems of gen_learn (10 continuous and 10
# symbolic attributes, 3 classes, 10% class noise, 2% missing values) at each size with vintrel,
# and fits two peers on the same data in the same run: R's rpart (xval = 0) and scikit-learn's
# DecisionTreeClassifier (symbolic attributes ordinal-encoded, missing values as -1). Reports CPU
# seconds, wall seconds, peak memory and the error on the held-out third, then the ratios.
# usage: bench/learn_bench.sh [BIN_DIR] [SIZES...]   (default: build/bin 10000 100000 1000000)
# Not part of CI: the largest size takes minutes and about a gigabyte of disk.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/bin}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 100000 1000000)
py=/usr/bin/python3

need=()
command -v Rscript >/dev/null || need+=(r-base-core)
Rscript -e 'library(rpart)' >/dev/null 2>&1 || need+=(r-cran-rpart)
$py -c 'import sklearn, pandas' >/dev/null 2>&1 || need+=(python3-sklearn python3-pandas)
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq && $sudo apt-get install -y -qq "${need[@]}"
fi
for p in vintrel hyp-eval gen_learn; do
  [ -x "$bin/$p" ] || { echo "missing $bin/$p: run make build first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/rpart.R" <<'R'
suppressMessages(library(rpart))
a <- commandArgs(TRUE)
cls <- c(rep("numeric", 10), rep("factor", 10), "factor")
tr <- read.csv(a[1], colClasses = cls)
te <- read.csv(a[2], colClasses = cls)
for (v in names(tr)[11:20]) te[[v]] <- factor(te[[v]], levels = levels(tr[[v]]))
t0 <- proc.time()
fit <- rpart(class ~ ., data = tr, method = "class", control = rpart.control(xval = 0))
t1 <- proc.time()
err <- mean(as.character(predict(fit, te, type = "class")) != as.character(te$class))
cat(sprintf("fit_cpu %.3f fit_wall %.3f err %.4f\n", sum((t1 - t0)[1:2]), (t1 - t0)[3], err))
R

cat >"$work/tree.py" <<'PY'
import sys, time
import pandas as pd
from sklearn.tree import DecisionTreeClassifier
tr = pd.read_csv(sys.argv[1]).fillna(-1)
te = pd.read_csv(sys.argv[2]).fillna(-1)
X, y = tr.drop(columns="class"), tr["class"]
c0, w0 = time.process_time(), time.perf_counter()
clf = DecisionTreeClassifier(random_state=0).fit(X, y)
c1, w1 = time.process_time(), time.perf_counter()
err = (clf.predict(te.drop(columns="class")) != te["class"]).mean()
print("fit_cpu %.3f fit_wall %.3f err %.4f" % (c1 - c0, w1 - w0, err))
PY

# The error of stem.hyp on stem.test, from hyp-eval's matrix: the examples of each rule's row
# outside its own class's column are errors.
hyp_error() {
  "$bin/hyp-eval" "$1" | awk '
    $1 == "rule" && $2 == "conseq" { for (i = 3; i < NF; i++) col[i] = $i; seen = 1; next }
    seen && $1 ~ /^[0-9]+$/ { for (i = 3; i < NF; i++) { tot += $i; if (col[i] != $2) bad += $i } }
    END { printf "%.4f", tot ? bad / tot : 0 }'
}

# Runs a command under /usr/bin/time; prints "cpu wall peak_mb" and keeps its stdout in $work/out.
measure() {
  /usr/bin/time -f "%U %S %e %M" -o "$work/time" "$@" >"$work/out"
  awk '{ printf "%.2f %.2f %.0f\n", $1 + $2, $3, $4 / 1024 }' "$work/time"
}

printf "%-9s %-8s %9s %9s %8s %8s\n" size learner cpu_s wall_s peak_mb error
declare -A ours
for n in "${sizes[@]}"; do
  stem=$work/p$n
  "$bin/gen_learn" "$stem" "$n" 1 1
  read -r cpu wall mb < <(measure "$bin/vintrel" -v 0 "$stem")
  ours[$n]=$cpu
  printf "%-9s %-8s %9s %9s %8s %8s\n" "$n" vintrel "$cpu" "$wall" "$mb" "$(hyp_error "$stem")"
  read -r _ _ rmb < <(measure Rscript "$work/rpart.R" "$stem.train.csv" "$stem.test.csv")
  read -r _ rcpu _ rwall _ rerr <"$work/out"
  printf "%-9s %-8s %9s %9s %8s %8s\n" "$n" rpart "$rcpu" "$rwall" "$rmb" "$rerr"
  read -r _ _ smb < <(measure $py "$work/tree.py" "$stem.train.csv" "$stem.test.csv")
  read -r _ scpu _ swall _ serr <"$work/out"
  printf "%-9s %-8s %9s %9s %8s %8s\n" "$n" sklearn "$scpu" "$swall" "$smb" "$serr"
  awk -v o="$cpu" -v r="$rcpu" -v s="$scpu" 'BEGIN {
    printf "          ratios: vintrel/rpart %.2f  vintrel/sklearn %.2f  (peers: fit only; vintrel: load and learn)\n",
      (r > 0 ? o / r : 0), (s > 0 ? o / s : 0) }'
  rm -f "$stem".*
done
first=${sizes[0]} last=${sizes[${#sizes[@]}-1]}
if [ "$first" != "$last" ]; then
  awk -v a="${ours[$first]}" -v b="${ours[$last]}" -v n0="$first" -v n1="$last" 'BEGIN {
    k = n1 / n0; l = log(n1) / log(n0)
    printf "vintrel cpu growth %s -> %s: x%.1f (n: x%.0f, n log^2 n: x%.1f)\n", n0, n1,
      (a > 0 ? b / a : 0), k, k * l * l }'
fi
