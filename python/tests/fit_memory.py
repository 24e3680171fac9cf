"""Peak memory of RuleClassifier.fit on a CSV file read with pandas, as a user reads one:
the process's resident memory once the interpreter and the packages are loaded, once the
caller's frame and labels are read (the memory the user holds anyway), and the peak of the fit
above that. The conversion of the frame to the library's dataset is then measured alone, as
predict makes it on the same frame (the same conversion, without learning).

    python3 python/tests/fit_memory.py [--strings] [--threads N] CSV

The CSV's columns named s0, s1, ... are symbolic with the values v0, v1, ... of the benchmark
problems' files (read as Categoricals, or with --strings as object columns of text); the
column "class" holds the labels; every other column is continuous. Linux and glibc only (it
reads /proc/self/status). Not part of the tests: at a million rows a fit takes tens of
seconds."""

import argparse
import ctypes
import gc
import time

import pandas as pd

from vintrel import RuleClassifier


def resident_mb(key="VmRSS:"):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(key):
                return int(line.split()[1]) / 1024
    raise RuntimeError(f"no {key} in /proc/self/status")


def settled_mb():
    """The resident memory once what was freed has gone back to the system (so that the next
    step cannot reuse it unseen), the peak reset to it."""
    gc.collect()
    ctypes.CDLL("libc.so.6").malloc_trim(0)
    with open("/proc/self/clear_refs", "w") as f:
        f.write("5")
    return resident_mb()


def read_frame(path, strings):
    header = pd.read_csv(path, nrows=0).columns
    symbolic = [c for c in header if c.startswith("s") and c[1:].isdigit()]
    X = pd.read_csv(path, dtype={c: str if strings else "category" for c in symbolic})
    for c in symbolic:
        X[c] = "v" + X[c] if strings else X[c].cat.rename_categories(lambda v: f"v{v}")
    return X, X.pop("class")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("csv")
    ap.add_argument("--strings", action="store_true")
    ap.add_argument("--threads", type=int, default=1)
    args = ap.parse_args()
    loaded = resident_mb()
    X, y = read_frame(args.csv, args.strings)
    before = settled_mb()
    start = time.perf_counter()
    est = RuleClassifier(n_threads=args.threads).fit(X, y)
    seconds = time.perf_counter() - start
    peak = resident_mb("VmHWM:")
    again = settled_mb()
    est.predict(X)
    conversion = resident_mb("VmHWM:") - again
    print(f"interpreter and packages {loaded:.0f} MB; the caller's frame and labels "
          f"{before - loaded:.0f} MB; fit peak {peak:.0f} MB, {peak - before:.0f} MB above the "
          f"resident memory before the fit ({seconds:.1f} s); predict on the same frame "
          f"(its conversion) {conversion:.0f} MB above the memory before it")


if __name__ == "__main__":
    main()
