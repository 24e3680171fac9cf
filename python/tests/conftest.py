"""Shared fixtures of the Python package's tests: the programs and example data of the build,
a reader of the workbench's data files into frames, and runs of the programs."""

import os
import shutil
import subprocess
import warnings
from pathlib import Path

import numpy as np
import pandas as pd
import pytest

from vintrel import vintrel_core as core

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent.parent
BIN = Path(os.environ.get("VINTREL_BIN", SOURCE / "build" / "bin"))
EXAMPLES = Path(os.environ.get("VINTREL_EXAMPLES", SOURCE / "examples"))
DATA = HERE / "data"


def program(name):
    """The path of a program of the build; the test is skipped while it is not built."""
    path = BIN / name
    if not path.exists():
        pytest.skip(f"{name} is not built")
    return path


def run(name, *args, cwd=None):
    """Runs a program; its standard output, failing the test on a non-zero status."""
    p = subprocess.run([str(program(name)), *map(str, args)], capture_output=True, text=True,
                       cwd=cwd)
    assert p.returncode == 0, f"{name} {args}: {p.stderr}"
    return p.stdout


def copy_stem(src_stem, dst_dir):
    """Copies stem.names, stem.data and stem.test (those that exist) into dst_dir."""
    src = Path(src_stem)
    for ext in (".names", ".data", ".test"):
        f = src.with_name(src.name + ext)
        if f.exists():
            shutil.copy(f, Path(dst_dir) / f.name)
    return Path(dst_dir) / src.name


def read_examples(path, attrs, classes):
    """The examples of a data file whose examples stand one per line with plain fields (as
    in the bundled and the real datasets): the frame, the labels and the weights. Numbers are
    read as a frame reader reads them (to double precision); symbolic columns become
    Categoricals whose categories are the declared values followed by the others in order of
    first appearance, so that the frame's schema is the names file's; the labels are a
    Categorical in the order of the names file's class list."""
    rows, labels, weights = [], [], []
    for line in Path(path).read_text().splitlines():
        line = line.split("%", 1)[0].strip()
        if not line:
            continue
        assert line.endswith("."), line
        body, _, weight = line[:-1].partition(":")
        fields = [f.strip() for f in body.split(",")]
        rows.append(fields[:-1])
        labels.append(fields[-1])
        weights.append(float(weight) if weight.strip() else 1.0)
    data = {}
    for j, (name, kind, declared) in enumerate(attrs):
        texts = [r[j] for r in rows]
        if kind == "continuous":
            data[name] = [np.nan if t == "?" else float(t) for t in texts]
        elif kind in ("set", "bag"):
            data[name] = [None if t == "?" else t.split() for t in texts]
        else:
            cats = list(declared)
            for t in texts:
                if t != "?" and t not in cats:
                    cats.append(t)
            data[name] = pd.Categorical([None if t == "?" else t for t in texts], categories=cats)
    return pd.DataFrame(data), pd.Categorical(labels, categories=classes), np.asarray(weights)


def read_stem(stem, ext=".data"):
    """The frame, labels and weights of stem.data (or another extension) by stem.names."""
    classes, attrs = core.schema(Path(f"{stem}.names").read_text())
    return read_examples(f"{stem}{ext}", attrs, classes)


def predicted_classes(hyp_predict_output):
    """The class column of hyp-predict's lines (its comment lines left out)."""
    return [line.split()[0] for line in hyp_predict_output.splitlines()
            if line and not line.startswith("//")]


def failed_estimator_checks(est):
    """The scikit-learn estimator checks that est fails, each with its error."""
    from sklearn.utils.estimator_checks import check_estimator
    failed = []
    for e, check in check_estimator(est, generate_only=True):
        name = getattr(check, "func", check).__name__
        kw = getattr(check, "keywords", {})
        full = name + ("(" + ",".join(f"{k}={v}" for k, v in kw.items()) + ")" if kw else "")
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            try:
                check(e)
            except Exception as x:  # noqa: BLE001
                failed.append(f"{full}: {type(x).__name__}: {x}")
    return failed
