"""The tuned and the boosted estimator: the same files as the learner program's -C and -B N,
the same predictions as hyp-predict -e, votes as probabilities, the scikit-learn estimator
checks, and bad settings and ensembles refused."""

import numpy as np
import pytest
from sklearn.model_selection import cross_val_score

from vintrel import BoostedRuleClassifier, LibraryError, TunedRuleClassifier

from conftest import EXAMPLES, copy_stem, failed_estimator_checks, predicted_classes, read_stem, run


def fit(est, stem):
    X, y, _ = read_stem(stem)
    return est.fit(X, y)


@pytest.mark.parametrize("stem", [EXAMPLES / "votes", EXAMPLES / "weather"],
                         ids=lambda p: p.name)
def test_the_files_and_predictions_of_the_learner_program(tmp_path, stem):
    local = copy_stem(stem, tmp_path)
    run("vintrel", "-v", "0", "-C", local)
    assert fit(TunedRuleClassifier(), local).rules_ == local.with_suffix(".hyp").read_text()
    run("vintrel", "-v", "0", "-B", "5", local)
    boosted = fit(BoostedRuleClassifier(n_estimators=5), local)
    assert boosted.rules_ == local.with_suffix(".ens").read_text()
    X, _, _ = read_stem(local, ".test")
    by_program = predicted_classes(run("hyp-predict", "-v", "0", "-e", local))
    assert [str(c) for c in boosted.predict(X)] == by_program


def test_tuning_with_a_grammar_text_loads_it_again_as_the_program_loads_its_file(tmp_path):
    # Points with != conditions reload the grammar: from the text, named grammar in messages.
    local = copy_stem(EXAMPLES / "weather", tmp_path)
    grammar = "body --> body_conds.\nbody_conds --> cond, body_conds | .\ncond --> cond_outlook.\n"
    (tmp_path / "w.gram").write_text(grammar)
    run("vintrel", "-v", "0", "-C", "-g", tmp_path / "w.gram", local)
    tuned = fit(TunedRuleClassifier(grammar=grammar), local)
    assert tuned.rules_ == local.with_suffix(".hyp").read_text()


def test_probabilities_are_the_normalised_votes():
    X, y, _ = read_stem(EXAMPLES / "votes")
    est = BoostedRuleClassifier(n_estimators=6).fit(X, y)
    p = est.predict_proba(X)
    assert p.shape == (len(X), len(est.classes_))
    assert np.allclose(p.sum(axis=1), 1)
    decided = np.abs(p[:, 0] - p[:, 1]) > 1e-12
    assert (est.classes_[p.argmax(axis=1)][decided] == est.predict(X)[decided]).all()


def test_the_ensembles_decision_function_is_finite_and_scores_roc_auc():
    # Where one class has every vote its log-odds would be infinite: roc_auc refuses those.
    X, y, _ = read_stem(EXAMPLES / "votes")
    est = BoostedRuleClassifier(n_estimators=6).fit(X, y)
    d = est.decision_function(X)
    assert np.isfinite(d).all()
    assert (est.classes_[(d > 0).astype(int)][d != 0] == est.predict(X)[d != 0]).all()
    scores = cross_val_score(BoostedRuleClassifier(n_estimators=3), X, y, cv=3,
                             scoring="roc_auc", error_score="raise")
    assert np.isfinite(scores).all()


@pytest.mark.parametrize("est", [TunedRuleClassifier(), BoostedRuleClassifier(n_estimators=4)],
                         ids=lambda e: type(e).__name__)
def test_estimator_checks(est):
    assert failed_estimator_checks(est) == []


@pytest.mark.parametrize("n", [0, -1, 2.5, True])
def test_a_bad_number_of_rulesets_is_refused(n):
    X, y, _ = read_stem(EXAMPLES / "weather")
    with pytest.raises(ValueError, match="n_estimators"):
        BoostedRuleClassifier(n_estimators=n).fit(X, y)


def test_an_exported_ensemble_reads_back(tmp_path):
    X, y, _ = read_stem(EXAMPLES / "votes")
    est = BoostedRuleClassifier(n_estimators=4).fit(X, y)
    est.export_ens(tmp_path / "v.ens")
    est.export_names(tmp_path / "v.names")
    back = BoostedRuleClassifier.from_ens(tmp_path / "v.ens", tmp_path / "v.names")
    assert back.rules_ == est.rules_
    assert (back.predict(X) == est.predict(X)).all()
    assert np.array_equal(back.predict_proba(X), est.predict_proba(X))


def test_a_hand_edited_ensemble_is_refused():
    X, y, _ = read_stem(EXAMPLES / "weather")
    est = BoostedRuleClassifier(n_estimators=3).fit(X, y)
    est.rules_ = est.rules_.replace("member 1 weight ", "member 1 weight -", 1)
    with pytest.raises(LibraryError, match="holds errors"):
        est.predict(X)
