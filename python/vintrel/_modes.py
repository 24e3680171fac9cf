"""The learner's two opt-in modes as estimators of their own.

``TunedRuleClassifier`` chooses the class ordering, simplification, != conditions and the
description-length slack by 5-fold cross-validation on the training data and learns one
ruleset with the choice, as ``vintrel -C`` does. ``BoostedRuleClassifier`` learns up to
``n_estimators`` boosted rulesets, as ``vintrel -B N`` does, and predicts by their summed votes.
Both learn what the learner program learns from the same data: ``rules_`` is the file that it
writes (``stem.hyp`` for the tuned estimator, ``stem.ens`` for the boosted one).
"""

import os

import numpy as np
from sklearn.utils.metaestimators import available_if
from sklearn.utils.validation import check_is_fitted

from . import _frame
from . import vintrel_core as core
from ._estimator import RuleClassifier, _count


class TunedRuleClassifier(RuleClassifier):
    """RuleClassifier whose ``class_ordering``, ``simplify``, ``eq_negations`` and
    ``max_decompression`` are chosen on the training data by stratified 5-fold
    cross-validation over the grid freq/given/mdl/unordered x simplification on/off x !=
    conditions off/on x 64/32 bits (ties: the point nearest the given values); the other
    parameters stay as given. With ``verbose=1`` the table of the grid and its errors is
    printed. ``rules_`` is the ruleset learned on all the data with the chosen settings."""

    def _settings(self):
        settings = super()._settings()
        settings["tune"] = 1
        return settings


class BoostedRuleClassifier(RuleClassifier):
    """Up to ``n_estimators`` rulesets, each learned on the training data reweighted after the
    previous ones (multi-class boosting); a row's class is the one of the largest summed vote,
    and ``predict_proba`` gives the votes normalised to sum 1. The other parameters are those
    of RuleClassifier and apply to every member. ``rules_`` is the text of the ensemble file:
    the members in order, each with its vote weight and its ruleset."""

    def __init__(self, n_estimators=20, class_ordering="freq", optimizations=2, simplify=True,
                 max_decompression=64.0, min_coverage=1, max_sample=0, mdl_theory_factor=1.0,
                 loss_ratio=1.0, add_redundancy=False, eq_negations=False, set_negations=False,
                 grammar=None, verbose=0, n_threads=None, fast_searches=True):
        super().__init__(class_ordering=class_ordering, optimizations=optimizations,
                         simplify=simplify, max_decompression=max_decompression,
                         min_coverage=min_coverage, max_sample=max_sample,
                         mdl_theory_factor=mdl_theory_factor, loss_ratio=loss_ratio,
                         add_redundancy=add_redundancy, eq_negations=eq_negations,
                         set_negations=set_negations, grammar=grammar, verbose=verbose,
                         n_threads=n_threads, fast_searches=fast_searches)
        self.n_estimators = n_estimators

    def _settings(self):
        settings = super()._settings()
        settings["n_estimators"] = _count(self.get_params(), "n_estimators", 1)
        return settings

    def _votes(self, X):
        rows, names = self._library_rows(X)
        votes, codes = core.ensemble_votes(self.names_, self.rules_, rows, names)
        return np.asarray(votes), np.asarray(codes)

    def predict(self, X):
        """The class of the largest summed vote for each row of X."""
        codes = self._votes(X)[1]
        return self.classes_[codes]

    def predict_proba(self, X):
        """Each row's votes per class of ``classes_``, normalised to sum 1 (equal shares when
        no member has a vote weight)."""
        votes = self._votes(X)[0]
        total = votes.sum(axis=1, keepdims=True)
        share = np.full_like(votes, 1.0 / votes.shape[1])
        np.divide(votes, total, out=share, where=total > 0)
        return share

    @available_if(RuleClassifier._has_two_classes)
    def decision_function(self, X):
        """For two classes: the share of the votes of ``classes_[1]`` minus that of
        ``classes_[0]`` (from -1 to 1), positive where ``classes_[1]`` has the larger vote. The
        log-odds would be infinite wherever one class has every vote."""
        p = self.predict_proba(X)
        return p[:, 1] - p[:, 0]

    def _no_single_ruleset(self, *args, **kwargs):
        raise AttributeError("a boosted estimator holds an ensemble, not one ruleset")

    apply = export_text = to_json = _no_single_ruleset
    rules_frame_ = property(_no_single_ruleset)

    def _repr_html_(self):
        # No single rules table: scikit-learn's own view of the estimator.
        return super(RuleClassifier, self)._repr_html_()

    def export_ens(self, path):
        """Writes the ensemble to path as an ensemble file (exactly ``rules_``), atomically."""
        check_is_fitted(self, "rules_")
        _frame.write_atomically(path, self.rules_)

    def export_hyp(self, path):
        raise AttributeError("a boosted estimator holds an ensemble: use export_ens")

    @classmethod
    def from_ens(cls, ens_path, names_path, **params):
        """A fitted estimator holding the ensemble file ens_path over the schema of the names
        file names_path (whose classes, sorted, are ``classes_``; the ensemble may name no
        other); X must have one column per attribute of the schema."""
        with open(os.fspath(names_path), encoding="utf-8") as f:
            names = f.read()
        with open(os.fspath(ens_path), encoding="utf-8") as f:
            ensemble = f.read()
        classes = core.schema(names, os.fspath(names_path))[0]
        return cls._fitted_from(names, ensemble, classes, params)

    @classmethod
    def from_hyp(cls, hyp_path, names_path, **params):
        raise AttributeError("a boosted estimator holds an ensemble: use from_ens")
