"""The ruleset as data: probabilities from the class counts each rule decided in training,
the deciding rule (apply, hyp-predict -r), the rules as a frame, as hyp-show's text (merged
with -m) and as the JSON of hyp-show -j, checked against the programs and the files."""

import json
import pickle
import re
import shutil
from collections import Counter

import numpy as np
import pandas as pd
import pytest
from sklearn.datasets import load_wine
from sklearn.model_selection import cross_val_score

from vintrel import RuleClassifier

from conftest import EXAMPLES, copy_stem, read_stem, run
from test_estimator import generated
from test_sql import SHARED, unquoted

# Without the shared datasets beside the repository, their test is skipped (and says why).
SHARED_STEMS = (sorted(SHARED.glob("*/*.names")) if SHARED else []) or [
    pytest.param(None, marks=pytest.mark.skip(reason="no shared datasets beside the repository"))]
ORDERINGS = ["freq", "unordered"]


def hyp_words(path):
    """The rules of a hypothesis file as (class, p, n, [(attribute, operator, value)]), the
    default rule last."""
    rules = []
    for line in path.read_text().split("\n"):
        w = re.findall(r"[^ \t\n\v\f\r]+", line)  # the C locale's white space only
        if len(w) >= 4 and w[3] == "IF":
            rules.append((w[0], float(w[1]), float(w[2]),
                          [tuple(w[i:i + 3]) for i in range(4, len(w) - 1, 3)]))
    return rules


def same_conditions(got, hyp):
    """Conditions as JSON or the frame gives them against the words of the hypothesis file:
    a number is the single-precision value of its word."""
    return len(got) == len(hyp) and all(
        (a, op) == (ha, hop) and (v == hv if isinstance(v, str) else
                                  np.float32(v) == np.float32(float(hv)))
        for (a, op, v), (ha, hop, hv) in zip(got, hyp))


def exported(est, tmp_path, name="r"):
    stem = tmp_path / name
    est.export_hyp(stem.with_suffix(".hyp"))
    est.export_names(stem.with_suffix(".names"))
    return stem


@pytest.mark.parametrize("ordering", ORDERINGS)
def test_probabilities_sum_to_one_follow_classes_and_agree_with_predict(ordering):
    X, y = generated(3000, 11)
    Xt, _ = generated(1000, 12)
    est = RuleClassifier(class_ordering=ordering).fit(X, y)
    proba = est.predict_proba(Xt)
    assert proba.shape == (len(Xt), 3) and list(est.classes_) == ["hi", "lo", "spam"]
    np.testing.assert_allclose(proba.sum(axis=1), 1, rtol=0, atol=1e-12)
    np.testing.assert_allclose(np.exp(est.predict_log_proba(Xt)), proba, rtol=1e-15)
    positions = est.apply(Xt)
    counts = est.class_counts_[positions]
    pred = est.predict(Xt)
    own = np.searchsorted(est.classes_, pred)
    own_count = counts[np.arange(len(pred)), own]
    largest = own_count > np.where(np.eye(3, dtype=bool)[own], -1, counts).max(axis=1)
    assert largest.mean() > 0.5
    np.testing.assert_array_equal(est.classes_[proba.argmax(axis=1)][largest], pred[largest])
    # Laplace: (count + 1) / (total + K) of the deciding rule.
    np.testing.assert_allclose(proba, (counts + 1) / (counts.sum(axis=1, keepdims=True) + 3))


@pytest.mark.parametrize("ordering", ORDERINGS)
def test_class_counts_are_what_each_rule_decided_in_training(tmp_path, ordering):
    X, y = generated(2000, 13)
    est = RuleClassifier(class_ordering=ordering).fit(X, y)
    stem = exported(est, tmp_path)
    rules = hyp_words(stem.with_suffix(".hyp"))
    counts = est.class_counts_
    assert counts.shape == (len(rules), 3)
    # The training rows as the test examples of the exported ruleset.
    from vintrel import write_stem
    write_stem(tmp_path / "train", X, y)
    (tmp_path / "train.data").rename(stem.with_suffix(".test"))
    out = run("hyp-predict", "-v0", "-r", stem)
    numbers = [int(line.split()[-1]) for line in out.splitlines() if not line.startswith("//")]
    if ordering == "freq":
        # hyp-eval -u counts a decision list on the test examples: each rule's counts become
        # those of the examples it decides.
        run("hyp-eval", "-v0", "-u", stem)
        for k, (cl, p, n, _) in enumerate(hyp_words(stem.with_suffix(".hyp"))):
            own = list(est.classes_).index(cl)
            assert (counts[k, own], counts[k].sum() - counts[k, own]) == (p, n)
    decided = Counter(zip(numbers, y))
    for k in range(len(rules)):
        for j, cl in enumerate(est.classes_):
            assert counts[k, j] == decided[(k + 1, cl)]


def test_class_counts_follow_classes_when_the_library_orders_the_classes_otherwise():
    X, y = generated(1500, 15)
    labels = pd.Categorical(y, categories=["spam", "lo", "hi"])
    est = RuleClassifier(class_ordering="given").fit(X, labels)
    decided = Counter(zip(est.apply(X), y))
    expected = [[decided[(k, c)] for c in est.classes_] for k in range(len(est.class_counts_))]
    np.testing.assert_array_equal(est.class_counts_, expected)


def test_weighted_counts_and_the_pickle():
    X, y = generated(1500, 14)
    w = np.random.default_rng(3).uniform(0.5, 2, len(y)).round(2)
    est = RuleClassifier().fit(X, y, sample_weight=w)
    np.testing.assert_allclose(est.class_counts_.sum(), np.float32(w).astype(float).sum())
    back = pickle.loads(pickle.dumps(est))
    np.testing.assert_array_equal(back.class_counts_, est.class_counts_)
    np.testing.assert_array_equal(back.predict_proba(X), est.predict_proba(X))


def test_roc_auc_on_the_wine_data_is_finite_and_high():
    X, y = load_wine(return_X_y=True)
    auc = cross_val_score(RuleClassifier(), X, y, cv=5, scoring="roc_auc_ovr")
    assert np.all(np.isfinite(auc)) and auc.mean() > 0.9, auc


def test_decision_function_for_two_classes_only():
    X, y = generated(1000, 15)
    two = np.where(y == "hi", "hi", "other")
    est = RuleClassifier().fit(X, two)
    proba = est.predict_proba(X)
    np.testing.assert_allclose(est.decision_function(X), np.log(proba[:, 1] / proba[:, 0]))
    assert not hasattr(RuleClassifier().fit(X, y), "decision_function")


def test_from_hyp_probabilities_come_from_each_rules_own_counts(tmp_path):
    X, y = generated(1500, 16)
    est = RuleClassifier(class_ordering="unordered").fit(X, y)
    stem = exported(est, tmp_path)
    back = RuleClassifier.from_hyp(stem.with_suffix(".hyp"), stem.with_suffix(".names"))
    assert back.class_counts_ is None and back.rules_frame_["class_counts"].isna().all()
    rules = hyp_words(stem.with_suffix(".hyp"))
    proba = back.predict_proba(X)
    for row, k in zip(proba[:50], back.apply(X)[:50]):
        cl, p, n, _ = rules[k]
        own = list(back.classes_).index(cl)
        assert row[own] == pytest.approx((p + 1) / (p + n + 3), rel=1e-12)
        others = np.delete(row, own)
        np.testing.assert_allclose(others, (1 - row[own]) / 2, rtol=1e-12)


@pytest.mark.parametrize("ordering", ORDERINGS)
@pytest.mark.parametrize("names", SHARED_STEMS, ids=lambda p: p.stem if p else "none")
def test_apply_and_hyp_predict_r_agree_with_predict_on_the_shared_sets(tmp_path, names, ordering):
    local = copy_stem(names.with_suffix(""), tmp_path)
    # Every row of the set: stem.all.data as the test examples.
    shutil.copy(names.with_suffix(".all.data"), local.with_suffix(".test"))
    X, y, _ = read_stem(local)
    Xt, _, _ = read_stem(local, ".test")
    est = RuleClassifier(class_ordering=ordering).fit(X, y)
    est.export_hyp(local.with_suffix(".hyp"))
    lines = [line.split() for line in run("hyp-predict", "-v0", "-r", local).splitlines()
             if not line.startswith("//")]
    positions = est.apply(Xt)
    assert [int(w[-1]) for w in lines] == list(positions + 1)
    assert [unquoted(w[0]) for w in lines] == list(est.predict(Xt))
    frame = est.rules_frame_
    assert list(frame["class"].iloc[positions]) == list(est.predict(Xt))


def test_rules_frame_holds_the_files_rules(tmp_path):
    X, y = generated(2000, 17)
    est = RuleClassifier(add_redundancy=True).fit(X, y)
    frame = est.rules_frame_
    rules = hyp_words(exported(est, tmp_path).with_suffix(".hyp"))
    assert len(frame) == len(rules) and list(frame["default"]) == [False] * (len(rules) - 1) + [True]
    for (_, row), (cl, p, n, conds) in zip(frame.iterrows(), rules):
        assert (row["class"], row["positives"], row["negatives"]) == (cl, p, n)
        assert same_conditions(row["conditions"], conds)
        assert row["confidence"] == pytest.approx((p + 1) / (p + n + 2), rel=1e-15)
        assert list(row["class_counts"]) == list(est.classes_)


@pytest.mark.parametrize("params", [{}, {"class_ordering": "unordered", "add_redundancy": True},
                                    {"add_redundancy": True}])
def test_text_and_json_are_hyp_shows(tmp_path, params):
    X, y = generated(2000, 18)
    est = RuleClassifier(**params).fit(X, y)
    stem = exported(est, tmp_path)
    rules_before = est.rules_
    for merge, flags in ((False, []), (True, ["-m"])):
        assert est.export_text(merge=merge) == run("hyp-show", *flags, stem)
        assert est.to_json(merge=merge) == run("hyp-show", "-j", *flags, stem)
    assert est.rules_ == rules_before


def test_merged_display_keeps_the_tightest_condition(tmp_path):
    stem = tmp_path / "m"
    stem.with_suffix(".names").write_text("a, b.\nx: continuous.\nc: red, blue.\nw: set.\n")
    stem.with_suffix(".hyp").write_text(
        "a 3 1 IF x <= 104 c = red x >= 2 x <= 32 c = red w ~ k x >= 5 x <= 40 w ~ k .\n"
        "b 2 0 IF x <= 7 .\nb 5 5 IF .\n.\n")
    assert run("hyp-show", "-m", stem) == (
        "[covers 3 pos, 1 neg examples]\na :-\n\tx<=32,\n\tc=red,\n\tx>=5,\n\tw ~ k.\n\n"
        "[covers 2 pos, 0 neg examples]\nb :-\n\tx<=7.\n\n"
        "[covers 5 pos, 5 neg examples]\nb :-\ttrue.\n")
    assert run("hyp-show", stem).count("x<=") == 4
    doc = json.loads(run("hyp-show", "-j", "-m", stem))
    assert [c["value"] for c in doc["rules"][0]["conditions"]] == [32.0, "red", 5.0, "k"]


# Names that JSON must escape: quotes, backslashes, control characters (no white space, which
# the hypothesis file cannot hold in a word).
ODD_NAMES = "'cl\"1', 'c\\\\2'.\n'x\"\\\\\x01': continuous.\n's\x1f': 'v\"', 'u'.\nw: set.\n"
ODD_HYP = ("cl\"1 3 1 IF x\"\\\\\x01 <= 2.5 s\x1f = v\"\\\x7f .\n"
           "c\\\\2 2 0.5 IF w ~ it's\x02 s\x1f != u .\nquo\"te\\ 1e+06 0 IF .\n.\nuse_best_rule\n")


def test_json_round_trips_the_hypothesis_file_and_odd_names(tmp_path):
    cases = [("odd", ODD_NAMES, ODD_HYP)]
    for ordering in ORDERINGS:
        local = copy_stem(EXAMPLES / "credit", tmp_path)
        run("vintrel", "-v0", "-a", ordering, "-A", local)
        cases.append((ordering, local.with_suffix(".names").read_text(),
                      local.with_suffix(".hyp").read_text()))
    for name, names, hyp in cases:
        stem = tmp_path / name
        stem.with_suffix(".names").write_text(names)
        stem.with_suffix(".hyp").write_text(hyp)
        doc = json.loads(run("hyp-show", "-j", stem))
        rules = hyp_words(stem.with_suffix(".hyp"))
        got = [(r["class"], r["positives"], r["negatives"],
                [(c["attribute"], c["operator"], c["value"]) for c in r["conditions"]])
               for r in doc["rules"]]
        d = doc["default"]
        got.append((d["class"], d["positives"], d["negatives"], []))
        assert len(got) == len(rules)
        for g, (cl, p, n, conds) in zip(got, rules):
            assert g[:3] == (cl, np.float32(p), np.float32(n))
            assert same_conditions(g[3], conds), (g[3], conds)
        assert doc["strategy"] == ("best" if "use_best_rule" in hyp else "first")
