"""The schema of a frame (its documented order, quoting, numbers), rulesets moving between
files and estimators, and classification by a ruleset from a file."""

import os
import pickle

import numpy as np
import pandas as pd
import pytest
from sklearn.base import clone

from vintrel import RuleClassifier, write_stem
from vintrel import vintrel_core as core
from vintrel import _frame

from conftest import EXAMPLES, copy_stem, read_stem


def schema_of(X, y):
    classes = np.unique(y)
    return _frame.frame_schema(X, classes)


def test_schema_order_follows_columns_categories_first_appearance_and_sorted_classes():
    X = pd.DataFrame({
        "size": [3.5, 1.0, 2.0, 4.0],
        "color": pd.Categorical(["red", "blue", "red", None], categories=["red", "green", "blue"]),
        "shape": ["square", "round", None, "oval"],
        "tags": [["b", "a"], {"z", "y"}, [], None],
        "count": np.array([1, 2, 3, 4], dtype=np.int64),
    })
    class_names, attrs = schema_of(X, ["yes", "no", "maybe", "no"])
    assert class_names == ["maybe", "no", "yes"]
    assert attrs == [("size", "continuous", []), ("color", "symbolic", ["red", "green", "blue"]),
                     ("shape", "symbolic", []), ("tags", "set", []), ("count", "continuous", [])]
    names = _frame.names_text(class_names, attrs)
    assert names == ("maybe, no, yes.\nsize: continuous.\ncolor: red, green, blue.\n"
                     "shape: symbolic.\ntags: set.\ncount: continuous.\n")
    # The library reads the schema back as written; object columns and sets get their values
    # from the data, in order of first appearance (a set's members sorted, a list's kept).
    assert core.schema(names) == (class_names, attrs)


def test_names_that_are_not_identifiers_are_quoted_and_read_back():
    X = pd.DataFrame({"low-fat": pd.Categorical(["3com", "a.b"]), "2nd": [1.0, 2.0]})
    class_names, attrs = schema_of(X, [1, 2])
    names = _frame.names_text(class_names, attrs)
    assert names == "'1', '2'.\n'low-fat': '3com', 'a.b'.\n'2nd': continuous.\n"
    assert core.schema(names) == (["1", "2"], attrs)


def test_array_columns_are_named_as_an_inferred_schema_and_object_arrays_by_their_values():
    X = np.array([[1.5, "red", ["w"]], [2.0, "blue", ["v", "w"]]], dtype=object)
    _, attrs = schema_of(X, ["a", "b"])
    assert [(a[0], a[1]) for a in attrs] == [("a1", "continuous"), ("a2", "symbolic"),
                                            ("a3", "set")]


@pytest.mark.parametrize("value, symbol", [
    (2.50, "2.5"), (1234567, "1.23457e+06"), (3, "3"), (True, "True"), ("x y"[0], "x"),
    (np.float32(0.1), "0.1"), (1e-05, "1e-05"),
])
def test_numbers_in_symbolic_columns_become_the_symbol_of_their_g_text(value, symbol):
    assert _frame.symbol_name(value, "column") == symbol


def test_float_texts_are_the_shortest_repr():
    rng = np.random.default_rng(7)
    values = np.concatenate([rng.normal(0, 1e3, 2000), rng.uniform(-1e-6, 1e-6, 200),
                             10.0 ** rng.integers(-30, 30, 200), [0.0, -0.0, 1e16, 1e15, 1e-4]])
    assert core.repr_texts(values) == [repr(float(v)) for v in values]
    assert core.repr_texts(np.array([np.nan, 2.0])) == [None, "2.0"]
    assert core.repr_texts(np.array([np.float32(0.1)], dtype=np.float32)) == ["0.1"]


@pytest.mark.parametrize("text, value", [
    ("85.0", 85.0), ("0.1", np.float32(0.1)), ("-2.5", -2.5), ("1e+16", np.float32(1e16)),
    ("16777217", 16777216.0),
])
def test_number_texts_convert_in_single_precision(text, value):
    assert core.number_of_text(text) == value


def test_from_hyp_predicts_like_the_ruleset_and_pickles_as_text(tmp_path):
    est = RuleClassifier.from_hyp(EXAMPLES / "weather.hyp", EXAMPLES / "weather.names")
    assert est.rules_ == (EXAMPLES / "weather.hyp").read_text()
    assert list(est.classes_) == ["dont_play", "play"]
    X, y, _ = read_stem(EXAMPLES / "weather", ".test")
    pred = est.predict(X)
    # The ruleset: sunny and humid, or rain and windy, is dont_play; else play.
    expect = ["dont_play" if (o == "sunny" and h >= 77.5) or (o == "rain" and w == "true")
              else "play" for o, h, w in zip(X.outlook, X.humidity, X.windy)]
    assert list(pred) == expect
    back = pickle.loads(pickle.dumps(est))
    assert back.rules_ == est.rules_ and back.names_ == est.names_
    assert list(back.predict(X)) == expect
    assert "vintrel_core" not in pickle.dumps(est).decode("latin-1")
    assert clone(est).get_params() == est.get_params()
    est.export_hyp(tmp_path / "w.hyp")
    assert (tmp_path / "w.hyp").read_text() == est.rules_
    with pytest.raises(OSError):
        est.export_hyp(tmp_path / "no-such-dir" / "w.hyp")
    (tmp_path / "ro").mkdir()
    (tmp_path / "ro" / "w.hyp").write_text("old")
    (tmp_path / "ro").chmod(0o500)
    try:
        if not os.access(tmp_path / "ro", os.W_OK):  # root may write anyway
            with pytest.raises(OSError):
                est.export_hyp(tmp_path / "ro" / "w.hyp")
            assert (tmp_path / "ro" / "w.hyp").read_text() == "old"
    finally:
        (tmp_path / "ro").chmod(0o700)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["ro", "w.hyp"]
    assert sorted(p.name for p in (tmp_path / "ro").iterdir()) == ["w.hyp"]


def test_predict_equals_hyp_predict(tmp_path):
    from conftest import predicted_classes, run
    stem = copy_stem(EXAMPLES / "weather", tmp_path)
    (tmp_path / "weather.hyp").write_text((EXAMPLES / "weather.hyp").read_text())
    out = run("hyp-predict", "-v", "0", stem)
    X, _, _ = read_stem(stem, ".test")
    est = RuleClassifier.from_hyp(tmp_path / "weather.hyp", tmp_path / "weather.names")
    assert list(est.predict(X)) == predicted_classes(out)


def test_write_stem_writes_what_the_library_reads_back(tmp_path):
    X = pd.DataFrame({"w": [0.1, np.nan, 1e-05], "c": pd.Categorical(["low-fat", "b", None]),
                      "s": [["x", "3"], [], None]})
    write_stem(tmp_path / "f", X, [1, 2, 1], sample_weight=[1.0, 2.5, 1.0])
    assert (tmp_path / "f.names").read_text() == (
        "'1', '2'.\nw: continuous.\nc: b, 'low-fat'.\ns: set.\n")
    assert (tmp_path / "f.data").read_text() == (
        "0.1, 'low-fat', x '3', '1' : 1.0.\n?, b, , '2' : 2.5.\n1e-05, ?, ?, '1' : 1.0.\n")
