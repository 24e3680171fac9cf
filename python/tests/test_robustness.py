"""The estimator against hostile input and interruptions: numbers that single precision cannot
hold, non-ASCII text in the library's messages, Ctrl-C during a fit, and tampered pickles. Each
case raises a clear exception and leaves the library ready for the next call."""

import os
import pickle
import signal
import threading
import time

import numpy as np
import pandas as pd
import pytest

from vintrel import LibraryError, RuleClassifier

SMALL_X = pd.DataFrame({"a1": [1.0, 2.0, 3.0, 4.0, 5.0, 6.0]})
SMALL_Y = ["n", "n", "n", "y", "y", "y"]


def small_rules():
    return RuleClassifier().fit(SMALL_X, SMALL_Y).rules_


BEYOND_CASES = [
    # (what, X, fit arguments, message)
    ("value beyond the range", SMALL_X.assign(a1=[1.0, 2.0, 1e308, 4.0, 5.0, 6.0]), {},
     r"column 'a1', row 2: 1e\+308 is beyond the range of single precision"),
    ("negative value beyond the range", SMALL_X.assign(a1=[1.0, 2.0, 3.0, -4e38, 5.0, 6.0]), {},
     r"column 'a1', row 3"),
    ("weights beyond the range", SMALL_X, {"sample_weight": [1e39] * 6},
     r"sample_weight, row 0: the weight is beyond the range of single precision"),
    ("weights whose total overflows", SMALL_X, {"sample_weight": [3e37] * 6},
     r"sample_weight, row 5: the total weight passes 1.70141e\+38"),
]


@pytest.mark.parametrize("what, X, fit_args, message", BEYOND_CASES,
                         ids=[c[0] for c in BEYOND_CASES])
def test_numbers_single_precision_cannot_hold_are_refused(what, X, fit_args, message):
    with pytest.raises(ValueError, match=message):
        RuleClassifier().fit(X, SMALL_Y, **fit_args)
    assert small_rules() == RuleClassifier().fit(SMALL_X, SMALL_Y).rules_


def test_learned_rulesets_read_back_and_predict_refuses_values_beyond_the_range(tmp_path):
    big = RuleClassifier().fit(SMALL_X.assign(a1=[1.0, 2.0, 3.0, 3e38, 3.2e38, 3.4e38]), SMALL_Y)
    assert "inf" not in big.rules_ and "nan" not in big.rules_
    big.export_hyp(tmp_path / "b.hyp")
    big.export_names(tmp_path / "b.names")
    back = RuleClassifier.from_hyp(tmp_path / "b.hyp", tmp_path / "b.names")
    assert list(back.predict(SMALL_X)) == list(big.predict(SMALL_X))
    with pytest.raises(ValueError, match="column 'a1', row 0"):
        big.predict(pd.DataFrame({"a1": [1e300]}))


def test_non_finite_counts_in_a_ruleset_are_refused(tmp_path):
    (tmp_path / "t.names").write_text("y, n.\na1: continuous.\n")
    (tmp_path / "t.hyp").write_text("y 1e400 nan IF a1 >= 2 .\nn 1 0 IF .\n.\n")
    with pytest.raises(LibraryError, match="ruleset holds errors"):
        RuleClassifier.from_hyp(tmp_path / "t.hyp", tmp_path / "t.names")


def test_non_ascii_in_the_library_messages_shows_every_byte(capsys):
    with pytest.raises(LibraryError, match="grammar"):
        RuleClassifier(grammar="body --> \u00e9t\u00e9.\n").fit(SMALL_X, SMALL_Y)
    err = capsys.readouterr().err
    assert "illegal char \\xc3 at line 1" in err
    assert small_rules().endswith(".\n")


def slow_problem():
    rng = np.random.default_rng(1)
    X = rng.random((10000, 10))
    y = np.where(X[:, 0] + 0.3 * rng.random(10000) > 0.6, "a",
                 np.where(X[:, 1] > 0.5, "b", "c"))
    return X, y


def test_ctrl_c_stops_a_fit_within_a_second_and_the_library_carries_on():
    X, y = slow_problem()
    before = small_rules()
    sent = []

    def interrupt():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(0.5, interrupt)
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            # About 20 s of optimization passes unless the interrupt stops them.
            RuleClassifier(optimizations=800).fit(X, y)
        stopped = time.monotonic()
    finally:
        timer.cancel()
    assert sent and stopped - sent[0] < 1.0
    assert small_rules() == before


def tampered(est, **changes):
    """A pickle of est whose state has the given changes."""
    state = est.__getstate__()
    state.update(changes)
    copy = RuleClassifier.__new__(RuleClassifier)
    copy.__dict__.update(state)
    return pickle.dumps(copy)


def test_tampered_pickles_are_refused():
    est = RuleClassifier().fit(SMALL_X, SMALL_Y)
    assert list(pickle.loads(pickle.dumps(est)).predict(SMALL_X)) == SMALL_Y
    outside = est.rules_.replace("y ", "zz ", 1)
    assert outside != est.rules_
    with pytest.raises(ValueError, match="names the class 'zz', which is not one of classes_"):
        pickle.loads(tampered(est, rules_=outside))
    with pytest.raises(ValueError, match="not one of classes_"):
        pickle.loads(tampered(est, classes_=np.asarray(["n"], dtype=object)))
    with pytest.raises(LibraryError):
        pickle.loads(tampered(est, rules_="y 1 0 IF nosuch = 3 .\nn 1 0 IF .\n.\n"))
    with pytest.raises(ValueError, match="lacks"):
        pickle.loads(tampered(est, rules_=None))
    assert pickle.loads(pickle.dumps(RuleClassifier(optimizations=3))).optimizations == 3


def test_optimization_passes_are_bounded_as_the_program_bounds_them():
    with pytest.raises(ValueError, match="optimizations must be at most 1000, not 1000000"):
        RuleClassifier(optimizations=1000000).fit(SMALL_X, SMALL_Y)
    assert RuleClassifier(optimizations=1000).fit(SMALL_X, SMALL_Y).rules_ == small_rules()
