#!/usr/bin/env bash
# Learner benchmark on two kinds of seeded noisy problems: gen_learn's (10 continuous and 10
# symbolic attributes, 3 classes given by a few rules, 10% class noise, 2% missing values) and
# gen_rich's (12 continuous attributes with negative numbers and zeros of both signs, 8
# symbolic ones, 3 classes given by 50 rules, 15% class noise, 2% missing values). At each size
# it learns with vintrel and fits two peers on the same data in the same run: R's rpart
# (xval = 0) and scikit-learn's DecisionTreeClassifier (symbolic attributes ordinal-encoded,
# missing values as -1). Reports CPU seconds, wall seconds, peak memory and the error on the
# held-out third (the median of REPEAT runs of each, default 1), then the ratios; vintrel at
# -T 1 and at one thread per core.
# usage: bench/learn_bench.sh [BIN_DIR] [SIZES...]   (default: build/bin 10000 100000 1000000)
# PROBLEMS="learn rich" (the default) chooses the problems; VINTREL_ARGS adds options.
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
for p in vintrel hyp-eval gen_learn gen_rich; do
  [ -x "$bin/$p" ] || { echo "missing $bin/$p: run make build first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/rpart.R" <<'R'
suppressMessages(library(rpart))
a <- commandArgs(TRUE)
r0 <- proc.time()
nx <- as.integer(a[3]); ns <- as.integer(a[4])
cls <- c(rep("numeric", nx), rep("factor", ns), "factor")
tr <- read.csv(a[1], colClasses = cls)
te <- read.csv(a[2], colClasses = cls)
for (v in names(tr)[nx + 1:ns]) te[[v]] <- factor(te[[v]], levels = levels(tr[[v]]))
t0 <- proc.time()
fit <- rpart(class ~ ., data = tr, method = "class", control = rpart.control(xval = 0))
t1 <- proc.time()
err <- mean(as.character(predict(fit, te, type = "class")) != as.character(te$class))
cat(sprintf("fit_cpu %.3f fit_wall %.3f err %.4f read_fit_cpu %.3f\n", sum((t1 - t0)[1:2]),
            (t1 - t0)[3], err, sum((t1 - r0)[1:2])))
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

# The median of REPEAT runs of measure (by CPU time); the last run's stdout stays in $work/out.
repeat=${REPEAT:-1}
median() {
  for ((k = 0; k < repeat; k++)); do measure "$@"; done | sort -n | awk -v r="$repeat" 'NR == int((r + 1) / 2)'
}
peer() { # prints "cpu wall mb err" of a peer's fit (median of REPEAT by fit CPU)
  for ((k = 0; k < repeat; k++)); do
    read -r _ _ mb < <(measure "$@")
    read -r _ cpu _ wall _ err _ all <"$work/out"
    echo "$cpu $wall $mb $err ${all:-0}"
  done | sort -n | awk -v r="$repeat" 'NR == int((r + 1) / 2)'
}

row() { printf "%-8s %-9s %-8s %9s %9s %8s %8s\n" "$@"; }
row problem size learner cpu_s wall_s peak_mb error
declare -A ours
for prob in ${PROBLEMS:-learn rich}; do
  case $prob in
    learn) gen=gen_learn nx=10 ns=10 ;;
    rich) gen=gen_rich nx=12 ns=8 ;;
    *) echo "unknown problem $prob" >&2; exit 2 ;;
  esac
  for n in "${sizes[@]}"; do
    stem=$work/p$n
    "$bin/$gen" "$stem" "$n" 1 1
    # At -T 1 and at one thread per core (the default).
    for t in 1 "$(nproc)"; do
      # shellcheck disable=SC2086
      read -r cpu wall mb < <(median "$bin/vintrel" -v 0 -T "$t" ${VINTREL_ARGS:-} "$stem")
      [ "$t" = 1 ] && ours[$prob.$n]=$cpu && cpu1=$cpu
      row "$prob" "$n" "vintrel-T$t" "$cpu" "$wall" "$mb" "$(hyp_error "$stem")"
    done
    cpu=$cpu1
    read -r rcpu rwall rmb rerr rall < <(peer Rscript "$work/rpart.R" "$stem.train.csv" "$stem.test.csv" $nx $ns)
    row "$prob" "$n" rpart "$rcpu" "$rwall" "$rmb" "$rerr"
    row "$prob" "$n" rpart-rd "$rall" "" "" "(read+fit)"
    read -r scpu swall smb serr _ < <(peer $py "$work/tree.py" "$stem.train.csv" "$stem.test.csv")
    row "$prob" "$n" sklearn "$scpu" "$swall" "$smb" "$serr"
    awk -v o="$cpu" -v r="$rcpu" -v s="$scpu" 'BEGIN {
      printf "                   ratios: vintrel-T1/rpart %.2f  vintrel-T1/sklearn %.2f  (peers: fit only; vintrel: load and learn)\n",
        (r > 0 ? o / r : 0), (s > 0 ? o / s : 0) }'
    rm -f "$stem".*
  done
  first=${sizes[0]} last=${sizes[${#sizes[@]}-1]}
  if [ "$first" != "$last" ]; then
    awk -v a="${ours[$prob.$first]}" -v b="${ours[$prob.$last]}" -v n0="$first" -v n1="$last" -v p="$prob" 'BEGIN {
      k = n1 / n0; l = log(n1) / log(n0)
      printf "%s: vintrel cpu growth %s -> %s: x%.1f (exponent %.2f; n: x%.0f, n log n: x%.1f)\n", p, n0, n1,
        (a > 0 ? b / a : 0), (a > 0 && b > 0 ? log(b / a) / log(k) : 0), k, k * l }'
  fi
done
