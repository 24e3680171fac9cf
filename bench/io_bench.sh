#!/usr/bin/env bash
# Reading and writing datasets, timed side by side on one generated file per size: `wc -w`,
# loading alone (hyp-eval with a ruleset of only a default rule), `corrupt -p 0` (load and
# write back), and pandas read_csv of the same data as CSV. Prints the median wall time of
# each over RUNS runs (more for small files; taken in turns, so that a noisy moment hits all
# alike), the ratios, the peak memory per example and the growth from the first size to the
# last. Also checks that what corrupt -p 0 writes reads back to the same text. Not in CI.
# usage: bench/io_bench.sh [BIN_DIR] [N ...]   (defaults: build/bin, 100000 1000000; RUNS=5)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../build/bin}" && pwd)
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)
runs=${RUNS:-5}
py=/usr/bin/python3

for prog in hyp-eval corrupt; do
  [ -x "$bin/$prog" ] || { echo "io_bench: $bin/$prog is not built (make build)" >&2; exit 2; }
done
if ! "$py" -c 'import pandas' 2>/dev/null; then
  if [ "$(id -u)" = 0 ]; then
    apt-get install -y python3-pandas >/dev/null || { apt-get update >/dev/null && apt-get install -y python3-pandas >/dev/null; }
  else
    echo "io_bench: pandas is missing; install it with: sudo apt-get install -y python3-pandas" >&2
    exit 2
  fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
${CXX:-g++} -O2 -std=c++20 -I "$here" "$here/gen_dataset.cpp" -o "$work/gen_dataset"

for n in "${sizes[@]}"; do
  stem=$work/d$n
  "$work/gen_dataset" "$stem" "$n"
  ln -s "$stem.data" "$stem.test"
  printf 'c0 0 0 IF .\n.\n' >"$stem.hyp"
  # The same table as CSV: no blank after the commas, no final period, missing values empty.
  sed 's/, /,/g; s/\.$//; s/?//g' "$stem.data" >"$stem.csv"
  # Round trip: what corrupt -p 0 writes, read again, is written back byte for byte.
  "$bin/corrupt" -p 0 "$stem" | grep -v '^// ' >"$work/rt$n.data"
  cp "$stem.names" "$work/rt$n.names"
  "$bin/corrupt" -p 0 "$work/rt$n" | grep -v '^// ' >"$work/rt$n.again"
  if cmp -s "$work/rt$n.data" "$work/rt$n.again"; then
    echo "round trip of $n examples: identical"
  else
    echo "round trip of $n examples: DIFFERENT" >&2
    exit 1
  fi
  rm -f "$work/rt$n".*
done

"$py" - "$bin" "$work" "$runs" "${sizes[@]}" <<'EOF'
import os, statistics, subprocess, sys, time

bin_dir, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
sizes = [int(n) for n in sys.argv[4:]]

PANDAS = ("import sys, time, pandas\n"
          "t = time.perf_counter()\n"
          "pandas.read_csv(sys.argv[1], header=None)\n"
          "print(time.perf_counter() - t)\n")

def run(argv):
    """Wall seconds and peak resident bytes of one run, output thrown away."""
    t = time.perf_counter()
    p = subprocess.Popen(argv, stdout=subprocess.PIPE if argv[0] == sys.executable else subprocess.DEVNULL)
    out = p.stdout.read() if p.stdout else b""
    _, status, ru = os.wait4(p.pid, 0)
    wall = time.perf_counter() - t
    if status != 0:
        sys.exit("io_bench: %s failed" % " ".join(argv))
    if out:  # pandas: the time of read_csv alone, without starting Python and importing
        wall = float(out)
    return wall, ru.ru_maxrss * 1024

rows = {}
for n in sizes:
    stem = os.path.join(work, "d%d" % n)
    cmds = {
        "wc -w": ["wc", "-w", stem + ".data"],
        "load (hyp-eval)": [os.path.join(bin_dir, "hyp-eval"), stem],
        "corrupt -p 0": [os.path.join(bin_dir, "corrupt"), "-p", "0", stem],
        "pandas read_csv": [sys.executable, "-c", PANDAS, stem + ".csv"],
    }
    got = {k: [] for k in cmds}
    # Short runs are noisier: a smaller file is timed more often.
    n_runs = runs * max(1, 300000 // n)
    for r in range(n_runs):
        for k, argv in cmds.items():
            got[k].append(run(argv))
    rows[n] = {k: (statistics.median(w for w, _ in v), max(m for _, m in v)) for k, v in got.items()}
    mb = os.path.getsize(stem + ".data") / 1e6
    print("\n%d examples, 20 attributes, %.0f MB; median of %d runs" % (n, mb, n_runs))
    print("  %-18s %9s %9s %14s" % ("", "seconds", "x wc -w", "peak B/example"))
    wc = rows[n]["wc -w"][0]
    for k, (w, m) in rows[n].items():
        per = "%14.0f" % (m / n) if k in ("load (hyp-eval)", "corrupt -p 0") else ""
        print("  %-18s %9.3f %9.2f %s" % (k, w, w / wc, per))
    c, p = rows[n]["corrupt -p 0"][0], rows[n]["pandas read_csv"][0]
    print("  corrupt -p 0 / pandas read_csv: %.2f" % (c / p))

if len(sizes) > 1:
    a, b = sizes[0], sizes[-1]
    print("\ngrowth from %d to %d examples (x%.0f):" % (a, b, b / a))
    for k in rows[a]:
        print("  %-18s time x%.2f" % (k, rows[b][k][0] / rows[a][k][0]), end="")
        if k in ("load (hyp-eval)", "corrupt -p 0"):
            print("   memory x%.2f" % (rows[b][k][1] / rows[a][k][1]), end="")
        print()
EOF
