"""Bad input to the estimator: each case raises a Python exception with a clear message, and
the process (and the library) carry on."""

import numpy as np
import pandas as pd
import pytest
from sklearn.exceptions import NotFittedError

from vintrel import LibraryError, RuleClassifier, VintrelDataWarning

from conftest import EXAMPLES

GOOD_X = pd.DataFrame({"x": [1.0, 2.0, 3.0, 4.0], "c": ["a", "b", "a", "b"]})
GOOD_Y = ["p", "n", "p", "n"]


def weather():
    return RuleClassifier.from_hyp(EXAMPLES / "weather.hyp", EXAMPLES / "weather.names")


WEATHER_ROW = pd.DataFrame({"outlook": ["rain"], "temperature": [70.0], "humidity": [90.0],
                            "windy": ["true"]})

FIT_CASES = [
    # (what, X, y, fit arguments, estimator parameters, exception, message)
    ("one-dimensional X", np.array([1.0, 2.0]), ["a", "b"], {}, {}, ValueError, "2D"),
    ("rows and labels differ", GOOD_X, ["p", "n"], {}, {}, ValueError, "rows"),
    ("NaN label", GOOD_X, np.array([1.0, np.nan, 1.0, 2.0]), {}, {}, ValueError, "missing"),
    ("None label", GOOD_X, ["p", None, "p", "n"], {}, {}, ValueError, "missing"),
    ("no labels", GOOD_X, None, {}, {}, ValueError, "requires y"),
    ("continuous labels", GOOD_X, [0.5, 1.5, 2.5, 3.5], {}, {}, ValueError, "Unknown label type"),
    ("infinite value", pd.DataFrame({"x": [1.0, np.inf]}), ["p", "n"], {}, {}, ValueError,
     "infinite"),
    ("sets mixed with words", pd.DataFrame({"s": [["a"], "b"]}), ["p", "n"], {}, {}, ValueError,
     "mixes"),
    ("unsupported column type", pd.DataFrame({"t": pd.to_datetime(["2020-01-01", "2021-01-01"])}),
     ["p", "n"], {}, {}, ValueError, "not supported"),
    ("object that is no value", np.array([[{"a": 1}], [2.0]], dtype=object), ["p", "n"], {}, {},
     TypeError, "must be a string or a number"),
    ("negative weight", GOOD_X, GOOD_Y, {"sample_weight": [1, -1, 1, 1]}, {}, ValueError,
     "not negative"),
    ("unknown class ordering", GOOD_X, GOOD_Y, {}, {"class_ordering": "random"}, ValueError,
     "class_ordering must be one of"),
    ("negative passes", GOOD_X, GOOD_Y, {}, {"optimizations": -1}, ValueError, "optimizations"),
    ("loss ratio 0", GOOD_X, GOOD_Y, {}, {"loss_ratio": 0}, ValueError, "loss_ratio"),
    ("coverage not whole", GOOD_X, GOOD_Y, {}, {"min_coverage": 1.5}, ValueError, "min_coverage"),
    ("grammar not text", GOOD_X, GOOD_Y, {}, {"grammar": 3}, ValueError, "grammar"),
    ("fast searches not a flag", GOOD_X, GOOD_Y, {}, {"fast_searches": 2}, ValueError,
     "fast_searches must be True or False"),
]


@pytest.mark.parametrize("what, X, y, fit_args, params, exc, message", FIT_CASES,
                         ids=[c[0] for c in FIT_CASES])
def test_bad_fit_input_raises(what, X, y, fit_args, params, exc, message):
    with pytest.raises(exc, match=message):
        RuleClassifier(**params).fit(X, y, **fit_args)


RULESET_CASES = [
    # (what, hypothesis-file text, message)
    ("unknown attribute", "play 1 0 IF color = red .\nplay 9 0 IF .\n.\n", "ruleset holds errors"),
    ("unknown operator", "play 1 0 IF outlook =~ sunny .\nplay 9 0 IF .\n.\n",
     "ruleset holds errors"),
    ("no IF", "play 1 0 outlook = sunny .\nplay 9 0 IF .\n.\n", "ruleset holds errors"),
    ("no default rule", "play 1 0 IF outlook = sunny .\n.\n", "no default rule"),
    ("error limit", "play 1 0 IF " + "x = y " * 30 + ".\nplay 9 0 IF .\n.\n",
     "error limit exceeded"),
]


@pytest.mark.parametrize("what, text, message", RULESET_CASES, ids=[c[0] for c in RULESET_CASES])
def test_ruleset_that_does_not_read_raises_and_the_library_carries_on(tmp_path, what, text,
                                                                     message):
    (tmp_path / "bad.hyp").write_text(text)
    with pytest.raises(LibraryError, match=message):
        RuleClassifier.from_hyp(tmp_path / "bad.hyp", EXAMPLES / "weather.names")
    assert list(weather().predict(WEATHER_ROW)) == ["dont_play"]


def test_names_file_that_does_not_read_raises(tmp_path):
    (tmp_path / "bad.names").write_text("yes, no.\nyes: continuous.\n")
    with pytest.raises(LibraryError, match="schema holds errors"):
        RuleClassifier.from_hyp(EXAMPLES / "weather.hyp", tmp_path / "bad.names")
    assert issubclass(LibraryError, ValueError)


def test_messages_name_the_input_the_user_gave(tmp_path, capsys):
    # A names file that from_hyp reads is named by its path; a row of X by its line in X, and
    # the estimator's schema as names_: no message names a file of the library's own.
    (tmp_path / "bad.names").write_text("yes, no.\nyes: continuous.\n")
    with pytest.raises(LibraryError):
        RuleClassifier.from_hyp(EXAMPLES / "weather.hyp", tmp_path / "bad.names")
    err = capsys.readouterr().err
    assert f"{tmp_path / 'bad.names'}:2: attribute 0 also used as class or operator name" in err
    est = RuleClassifier().fit(pd.DataFrame({"c": pd.Categorical(list("pqpq"))}), list("pnpn"))
    with pytest.warns(VintrelDataWarning) as seen:
        est.predict(pd.DataFrame({"c": ["p", "r"]}))
    assert [str(w.message) for w in seen] == [
        "X:2: value 'r' of attribute c is not declared in names_"]
    assert capsys.readouterr().err == ""


def test_bad_predict_input_raises():
    with pytest.raises(NotFittedError):
        RuleClassifier().predict(GOOD_X)
    est = weather()
    with pytest.raises(ValueError, match="features"):
        est.predict(np.ones((2, 3)))
    with pytest.raises(ValueError, match="not a number"):
        est.predict(WEATHER_ROW.assign(temperature=["warm"]))
    with pytest.raises(ValueError, match="feature names"):
        est.predict(WEATHER_ROW.rename(columns={"windy": "wind"}))


def test_grammar_that_does_not_read_raises():
    with pytest.raises(LibraryError):
        RuleClassifier(grammar="body --> x <= .\n").fit(GOOD_X, GOOD_Y)
    assert RuleClassifier().fit(GOOD_X, GOOD_Y).rules_.endswith(".\n")
