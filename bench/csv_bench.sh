#!/usr/bin/env bash
# Times csv2stem against pandas read_csv on one generated CSV file of ROWS rows and 20 columns
# (14 numbers, 5 words of a few hundred values each, a class), the median of three runs each,
# in the same run. Usage: bench/csv_bench.sh BIN_DIR [ROWS] (default 1000000). Not part of CI.
set -euo pipefail
bin=$1 rows=${2:-1000000}
dir=$(mktemp -d /tmp/csv_bench.XXXXXX)
trap 'rm -rf "$dir"' EXIT
/usr/bin/python3 - "$dir/t.csv" "$rows" <<'PY'
import sys
import numpy as np
import pandas as pd
path, n = sys.argv[1], int(sys.argv[2])
rng = np.random.default_rng(1)
cols = {f"x{j}": rng.normal(50, 20, n).round(int(j % 5) + 1) for j in range(14)}
for j in range(5):
    cols[f"w{j}"] = rng.choice([f"word{k}" for k in range(300)], n)
cols["class"] = rng.choice(["yes", "no", "maybe"], n)
pd.DataFrame(cols).to_csv(path, index=False)
PY
median() { sort -n | sed -n 2p; }
csv2stem=$(for i in 1 2 3; do
  /usr/bin/time -f %e "$bin/csv2stem" -v0 "$dir/t.csv" "$dir/t" 2>&1 >/dev/null | tail -1
done | median)
pandas=$(for i in 1 2 3; do
  /usr/bin/python3 -c "import sys, time, pandas as pd
t = time.perf_counter(); pd.read_csv(sys.argv[1]); print(f'{time.perf_counter() - t:.2f}')" "$dir/t.csv"
done | median)
echo "rows $rows, $(du -h "$dir/t.csv" | cut -f1): csv2stem ${csv2stem}s, pandas read_csv ${pandas}s," \
  "ratio $(echo "$csv2stem / $pandas" | bc -l | cut -c1-4)"
