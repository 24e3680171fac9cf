#!/usr/bin/env bash
# Accuracy of the learner's modes: 10-fold cross-validation of the default run, of -C (settings
# chosen by inner cross-validation) and of -B 20 (boosted rulesets) on every stem in the given
# folders, as one table of the error and its standard error per set and mode, with the wall
# time of each cross-validation. A stem is a NAME.names with NAME.all.data (every row) or
# NAME.data beside it. With a python3 that has scikit-learn (SKLEARN=0 turns it off), the same
# table holds a decision tree, a random forest of 100 trees and histogram gradient boosting
# under StratifiedKFold(10) (symbolic attributes one-hot encoded, missing numbers replaced by
# the median, for the tree and the forest).
# usage: bench/accuracy.sh [DIR...]   (default: ../shared/data/* and examples)
# environment: BIN (default build/bin), JOBS (the -j of the learner, default 4), SKLEARN
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${BIN:-$here/build/bin}" && pwd)
jobs=${JOBS:-4}
[ $# -gt 0 ] || set -- "$here"/../shared/data/* "$here/examples"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
py=${PYTHON:-/usr/bin/python3}
sk=0
[ "${SKLEARN:-1}" != 0 ] && "$py" -c "import sklearn, pandas" 2>/dev/null && sk=1

# "error +/- se  time" of vintrel -k 10 with the options on the stem in $work/$name.
cv() {
  local name=$1; shift
  local t0 t1 line
  t0=$(date +%s.%N)
  line=$(cd "$work" && "$bin/vintrel" -v0 -k 10 -j "$jobs" "$@" "$name" 2>/dev/null |
         sed -n 's/^Average error: *\([0-9.]*\)% +\/- \([0-9.]*\)%.*/\1 \2/p')
  t1=$(date +%s.%N)
  [ -n "$line" ] || line="- -"
  printf "%6s +/- %-5s %6.1fs" ${line} "$(echo "$t1 - $t0" | bc)"
}

sklearn_cv() { # the three scikit-learn models on names file $1 and data file $2
  OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 "$py" - "$1" "$2" <<'PY'
import sys, time, warnings
import numpy as np, pandas as pd
from sklearn.model_selection import StratifiedKFold, cross_val_score
from sklearn.tree import DecisionTreeClassifier
from sklearn.ensemble import RandomForestClassifier, HistGradientBoostingClassifier
warnings.simplefilter("ignore")
names, data = sys.argv[1], sys.argv[2]
lines = [l.split("%", 1)[0].strip() for l in open(names)]
lines = [l for l in lines if l]
attrs = []
for l in lines[1:]:
    name, _, kind = l.partition(":")
    kind = kind.strip().rstrip(".").strip()
    attrs.append((name.strip(), "c" if kind == "continuous" else "i" if kind.startswith("ignore") else "s"))
rows = []
for l in open(data):
    l = l.split("%", 1)[0].strip()
    if l:
        rows.append([f.strip() for f in l.rstrip(".").split(":")[0].split(",")])
y = np.array([r[-1] for r in rows])
cols = {}
for j, (name, kind) in enumerate(attrs):
    v = [r[j] for r in rows]
    if kind == "c":
        cols[name] = pd.to_numeric(pd.Series(v).replace("?", np.nan))
    elif kind == "s":
        cols[name] = pd.Series(v).replace("?", np.nan)
X = pd.DataFrame(cols)
sym = [n for n, k in attrs if k == "s"]
num = [n for n, k in attrs if k == "c"]
Xd = pd.get_dummies(X, columns=sym, dummy_na=True).astype(float)
Xd[num] = Xd[num].fillna(Xd[num].median())
Xh = X.copy()
for n in sym:
    Xh[n] = Xh[n].astype("category").cat.codes.replace(-1, np.nan).astype(float)
if pd.Series(y).value_counts().max() < 10:  # StratifiedKFold(10) needs a class of 10
    print(" | ".join(["   n/a" + " " * 19] * 3))
    sys.exit(0)
folds = StratifiedKFold(10, shuffle=True, random_state=0)
out = []
for model, Xm in ((DecisionTreeClassifier(random_state=0), Xd),
                  (RandomForestClassifier(100, random_state=0, n_jobs=4), Xd),
                  (HistGradientBoostingClassifier(random_state=0,
                       categorical_features=[n in sym for n in Xh.columns] if sym else None), Xh)):
    t = time.time()
    err = 100 * (1 - cross_val_score(model, Xm, y, cv=folds))
    n = len(err)
    se = err.std() * n / (n - 1) / np.sqrt(n)  # the standard error as vintrel -k prints it
    out.append(f"{err.mean():6.2f} +/- {se:<5.2f} {time.time() - t:6.1f}s")
print(" | ".join(out))
PY
}

header="set           rows | default                  | -C                       | -B 20"
[ $sk = 1 ] && header="$header                    | tree                     | forest (100)             | hist. boosting"
echo "$header"
for dir in "$@"; do
  for names in "$dir"/*.names; do
    [ -f "$names" ] || continue
    [ -d "$dir" ] || continue
    name=$(basename "$names" .names)
    data="$dir/$name.all.data"
    [ -f "$data" ] || data="$dir/$name.data"
    [ -f "$data" ] || continue
    rows=$(grep -cv '^\s*\(%.*\)\?$' "$data")
    [ "$rows" -ge 10 ] || continue
    cp "$names" "$work/$name.names"
    cp "$data" "$work/$name.data"
    line=$(printf "%-12s %5d | %s | %s | %s" "$name" "$rows" "$(cv "$name")" "$(cv "$name" -C)" \
           "$(cv "$name" -B 20)")
    if [ $sk = 1 ]; then
      line="$line | $(sklearn_cv "$names" "$data")"
    fi
    echo "$line"
    rm -f "$work/$name".*
  done
done
