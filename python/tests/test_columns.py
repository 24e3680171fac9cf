"""The columns of a frame on their way to the library: converted one column at a time, so that
the conversion's memory in Python is that of its costliest column, and a Categorical's own
codes read through its categories."""

import tracemalloc

import numpy as np
import pandas as pd

from vintrel import RuleClassifier
from vintrel import vintrel_core as core
from vintrel import _frame


def mixed_frame(n, seed):
    rng = np.random.default_rng(seed)
    words = np.array(["alpha", "beta", None, "gamma", "?"], dtype=object)
    return pd.DataFrame({
        **{f"x{j}": rng.normal(size=n) for j in range(4)},
        "k": rng.integers(-5, 5, n),
        **{f"c{j}": pd.Categorical(rng.choice(["u", "v", "w"], n)) for j in range(8)},
        **{f"s{j}": words[rng.integers(0, 5, n)] for j in range(2)},
    })


def traced_peak(job):
    """The peak of the memory that Python and numpy allocate while job runs, above what was
    allocated before, and what job leaves allocated."""
    tracemalloc.start()
    try:
        before = tracemalloc.get_traced_memory()[0]
        job()
        now, peak = tracemalloc.get_traced_memory()
    finally:
        tracemalloc.stop()
    return peak - before, now - before


def test_the_frame_costs_python_no_more_than_converting_its_costliest_column():
    n = 100_000
    X = mixed_frame(n, 1)
    classes = np.array(["p", "q"])
    one, _ = traced_peak(lambda: _frame.library_column(X["s0"], "symbolic", "s0"))

    def convert():
        rows = core.Columns(n)
        _frame.mapped_schema(X, classes, rows)
        convert.rows = rows

    whole, left = traced_peak(convert)
    # Holding every converted column, or an object copy of the frame, would cost several
    # bytes per row and column; the tables of symbols are all that stays.
    assert whole <= one + 2 * n, (whole / n, one / n)
    assert left < n, left / n


def test_categoricals_are_read_through_their_categories():
    # Categories out of the data's order, one that never occurs and "?", which is missing.
    rng = np.random.default_rng(2)
    n = 3000
    color = rng.choice(["red", "green", "blue", "?"], n).astype(object)
    color[rng.random(n) < 0.05] = None
    x = rng.normal(size=n)
    y = np.where(~np.isin(color, ["blue", "?", None]) & (x > 0), "a", "b")
    plain = pd.DataFrame({"color": color, "x": x})
    est = RuleClassifier(eq_negations=True).fit(plain, y)
    assert "color!=blue" in est.rules_.replace(" ", "")
    as_category = plain.assign(color=pd.Categorical(
        color, categories=["?", "blue", "purple", "red", "green"]))
    np.testing.assert_array_equal(est.apply(as_category), est.apply(plain))
    np.testing.assert_array_equal(est.predict(as_category), est.predict(plain))
    # Learning from the codes gives the rules that learning from the values gives, when the
    # declared values are the values met.
    met = pd.Categorical(color, categories=[c for c in pd.unique(color) if c not in (None, "?")])
    assert RuleClassifier(eq_negations=True).fit(plain.assign(color=met), y).rules_ == est.rules_
