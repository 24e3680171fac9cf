"""The user's own names: frames whose column names, values and labels the files cannot carry
as they stand, or that clash, learn as a renamed copy does and answer in the user's strings;
CSV files learn through csv2stem and vintrel as through pandas and the estimator; stems read
back as the frames they were written from; the library's warnings are Python warnings."""

import warnings

import numpy as np
import pandas as pd
import pytest

import vintrel
from vintrel import RuleClassifier, VintrelDataWarning, read_stem, write_stem
from vintrel import _names

from conftest import SOURCE, run

# The real datasets beside the repository (or beside the directory of its worktrees).
SHARED = next((d / "shared" / "data" for d in (SOURCE.parent, SOURCE.parent.parent)
               if (d / "shared" / "data").exists()), SOURCE.parent / "shared" / "data")
N = 60


def frame(names, values, labels, noise_name="noise"):
    """A frame whose first column (named names[0]) decides the class: its k-th value goes with
    the k-th label; a second symbolic column (names[1]) and a numeric one are noise."""
    rng = np.random.default_rng(3)
    k = np.arange(N) % len(values)
    X = pd.DataFrame({names[0]: np.asarray(values, dtype=object)[k],
                      names[1]: np.asarray(values, dtype=object)[rng.integers(0, len(values), N)],
                      noise_name: rng.normal(size=N).round(2)})
    y = np.asarray(labels)[k]
    return X, y


RENAMED_NAMES, RENAMED_VALUES, RENAMED_LABELS = ["c0", "c1"], ["v0", "v1", "v2"], ["l0", "l1", "l2"]

CASES = [
    # (what, the two column names, the three values, the three labels)
    ("blanks", ["home city", "a b"], ["new york", "san jose", "x"], ["big one", "small", "mid"]),
    ("quotes", ["o'clock", '"q"'], ["it's", "'", '"'], ["l'a", "b", "c"]),
    ("unicode", ["größe", "名前"], ["café", "naïve", "日本"], ["ja", "nein", "vielleicht"]),
    ("punctuation", ["a.b", "x,y:z"], [".", ",", ":"], ["1.5", "a,b", "c:d"]),
    ("labels equal to values", ["smoker", "other"], ["yes", "no", "maybe"], ["yes", "no", "maybe"]),
    ("values equal to column names", ["color", "red"], ["red", "color", "noise"],
     ["p", "q", "r"]),
    ("grammar symbols", ["cond", "body"], ["body", "cond_cond", "body_conds"],
     ["cond", "body", "*"]),
    ("reserved words", ["?", "(null)"], ["=", "~", "(null)"], ["?", ".", "<="]),
    ("names-file words", ["continuous", "set"], ["set", "bag", "ignore"],
     ["symbolic", "continuous", "suppressed"]),
    ("integer labels", ["f", "g"], ["a", "b", "c"], [0, 1, 2]),
    ("boolean labels", ["f", "g"], ["a", "b"], [True, False]),
    ("empty and control", ["", "\t"], ["", "a\nb", "\x01"], ["", " ", "z"]),
]


@pytest.mark.parametrize("what, names, values, labels", CASES, ids=[c[0] for c in CASES])
def test_frames_fit_and_score_as_a_renamed_copy(what, names, values, labels):
    X, y = frame(names, values, labels)
    Xr, yr = frame(RENAMED_NAMES, RENAMED_VALUES[:len(values)], RENAMED_LABELS[:len(labels)])
    est = RuleClassifier().fit(X, y)
    renamed = RuleClassifier().fit(Xr, yr)
    assert est.score(X, y) == renamed.score(Xr, yr) == 1.0
    assert len(est.rules_.splitlines()) == len(renamed.rules_.splitlines())
    # The user's values and labels come back as they were given.
    assert list(est.classes_) == sorted(set(labels), key=lambda v: (str(type(v)), v))
    assert list(est.predict(X)) == list(y)
    assert est.predict(X).dtype == np.asarray(y).dtype
    # The rules as data show the user's strings, and the probabilities decide as predict does.
    rules = est.rules_frame_
    assert set(rules["class"]) <= set(est.classes_)
    shown = [(a, v) for conds in rules["conditions"] for a, _, v in conds]
    assert shown and all(a in X.columns for a, _ in shown)
    assert all(v in values for _, v in shown if isinstance(v, str))
    assert list(est.classes_[est.predict_proba(X).argmax(axis=1)]) == list(y)
    # New data may hold values never seen, whatever their text.
    unseen = X.assign(**{names[0]: ["yes", "l0", "body"] * (N // 3)})
    assert len(est.predict(unseen)) == N


def test_smoker_keeps_its_use_when_labels_are_its_values():
    rng = np.random.default_rng(0)
    smoker = rng.choice(["yes", "no"], 200)
    X = pd.DataFrame({"smoker": smoker, "age": rng.integers(20, 80, 200)})
    est = RuleClassifier().fit(X, smoker)
    assert est.score(X, smoker) == 1.0
    assert "% name value yes_2 \"yes\"" in est.names_.splitlines()


def test_ordinary_frames_need_no_map():
    X, y = frame(["outlook", "windy"], ["sunny", "rain", "overcast"], ["play", "stay", "go"])
    est = RuleClassifier().fit(X, y)
    assert "%" not in est.names_
    assert _names.read(est.names_) == _names.empty()


def test_a_mapped_stem_from_the_programs_answers_in_the_users_strings(tmp_path):
    X, y = frame(["home city", "a b"], ["new york", "san jose", "yes"], ["yes", "no", "big one"])
    write_stem(tmp_path / "m", X, y)
    run("vintrel", "-v", "0", tmp_path / "m")
    shown = run("hyp-show", tmp_path / "m")
    assert "home city='new york'" in shown or "home city='san jose'" in shown
    est = RuleClassifier.from_hyp(tmp_path / "m.hyp", tmp_path / "m.names")
    assert list(est.classes_) == ["big one", "no", "yes"]
    assert list(est.feature_names_in_) == ["home city", "a b", "noise"]
    assert list(est.predict(X)) == list(y)
    assert est.rules_ == RuleClassifier().fit(X, y).rules_


def test_read_stem_returns_the_frame_write_stem_wrote(tmp_path):
    X = pd.DataFrame({
        "size cm": [0.5, np.nan, 1.25, -3.0],
        "color": pd.Categorical(["red", None, "it's", "red"], categories=["red", "blue", "it's"]),
        "tags": [["a b", "c"], [], None, ["c"]],
    })
    y = ["yes", "no", "yes", "new york"]
    write_stem(tmp_path / "r", X, y, sample_weight=[1.0, 2.5, 1.0, 0.5])
    X2, y2, w2 = read_stem(tmp_path / "r")
    pd.testing.assert_frame_equal(X2, X)
    assert list(y2) == y
    assert list(w2) == [1.0, 2.5, 1.0, 0.5]
    # What the estimator learns from either is the same ruleset.
    assert RuleClassifier().fit(X2, y2).rules_ == RuleClassifier().fit(X, pd.Categorical(
        y, categories=list(y2.categories))).rules_


def test_read_stem_of_a_data_file_with_errors_raises(tmp_path):
    (tmp_path / "e.names").write_text("yes, no.\nx: continuous.\n")
    (tmp_path / "e.data").write_text("1, yes.\nred, no.\n")
    with pytest.raises(vintrel.LibraryError, match="data file holds errors"):
        read_stem(tmp_path / "e")


def test_library_warnings_are_python_warnings():
    X, y = frame(["f", "g"], ["a", "b", "c"], ["p", "q", "r"])
    with pytest.warns(VintrelDataWarning, match="only supported for 2-class problems"):
        RuleClassifier(loss_ratio=2.0).fit(X, y)
    with warnings.catch_warnings():
        warnings.simplefilter("error", VintrelDataWarning)
        with pytest.raises(VintrelDataWarning):
            RuleClassifier(loss_ratio=2.0).fit(X, y)
    assert issubclass(VintrelDataWarning, UserWarning)


def user_rules(hyp_text, names_text):
    """The rules of a hypothesis file with every token put back into the user's string."""
    m = _names.read(names_text)
    return [[_names.user_name(m, w) for w in line.split()] for line in hyp_text.splitlines()]


@pytest.mark.parametrize("stem", ["breast_w", "votes", "soybean", "credit", "ionosphere"])
def test_csv_through_csv2stem_learns_what_the_estimator_learns_from_read_csv(tmp_path, stem):
    if not (SHARED / stem).exists():
        pytest.skip(f"{SHARED / stem} is not there")
    X, y, _ = read_stem(SHARED / stem / stem)
    csv = tmp_path / f"{stem}.csv"
    X.assign(**{"class": y}).to_csv(csv, index=False, na_rep="?")
    run("csv2stem", "-v0", csv, tmp_path / stem)
    run("vintrel", "-v", "0", tmp_path / stem)
    hyp = (tmp_path / f"{stem}.hyp").read_text()
    frame_ = pd.read_csv(csv, na_values=["?"], keep_default_na=False, float_precision="round_trip")
    labels = frame_.pop("class")
    # The class list in the file's order of first appearance, as csv2stem makes it.
    labels = pd.Categorical(labels, categories=list(pd.unique(labels)))
    est = RuleClassifier().fit(frame_, labels)
    assert user_rules(hyp, (tmp_path / f"{stem}.names").read_text()) == user_rules(est.rules_,
                                                                                   est.names_)
