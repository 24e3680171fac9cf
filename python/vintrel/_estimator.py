"""RuleClassifier: the library's rule learner as a scikit-learn classifier.

A fitted estimator holds two texts and no pointers: ``rules_``, the ruleset in the
hypothesis-file form, and ``names_``, the schema in the names-file form. Every call into the
library starts from the library's start-up state, so estimators fitted one after the other in
one process behave as if each had been fitted in a fresh process.
"""

import os

import numpy as np
import pandas as pd
from sklearn.base import BaseEstimator, ClassifierMixin
from sklearn.utils.multiclass import check_classification_targets
from sklearn.utils.validation import _check_sample_weight, check_array, check_is_fitted
from sklearn.utils.validation import column_or_1d
from sklearn.utils.metaestimators import available_if

from . import _frame
from . import _progress  # noqa: F401 (installs the progress reports of verbose fits)
from . import _names
from . import _rules
from . import _state
from . import vintrel_core as core

# The class orderings by the words of the learner program's -a option, from the library's table.
CLASS_ORDERINGS = core.class_orderings()


def _check_table(X):
    """X as a DataFrame or a 2-D array with at least one row and one column."""
    if isinstance(X, pd.DataFrame):
        if X.ndim != 2 or X.shape[0] < 1 or X.shape[1] < 1:
            raise ValueError(f"Found array with shape {X.shape}; a table of at least one row "
                             "and one column is expected")
        return X
    arr = np.asarray(X) if not hasattr(X, "toarray") else X
    if getattr(arr, "dtype", None) is not None and arr.dtype.kind in "OUS":
        return check_array(X, dtype=object, force_all_finite=False)
    return check_array(X, dtype=None, force_all_finite="allow-nan")


def _count(params, name, low):
    v = params[name]
    if isinstance(v, (bool, np.bool_)) or not isinstance(v, (int, np.integer)) or v < low:
        raise ValueError(f"{name} must be a whole number of {low} or more, not {v!r}")
    return int(v)


def _passes(params):
    """The optimization passes, bounded as the learner program's -O is: each pass draws new
    random splits, so passes cannot stop early without changing results."""
    v = _count(params, "optimizations", 0)
    if v > 1000:
        raise ValueError(f"optimizations must be at most 1000, not {v!r}")
    return v


def _number(params, name, positive):
    v = params[name]
    if isinstance(v, (bool, np.bool_)) or not isinstance(v, (int, float, np.integer, np.floating)):
        raise ValueError(f"{name} must be a number, not {v!r}")
    v = float(v)
    if not np.isfinite(v) or v < 0 or (positive and v == 0):
        raise ValueError(f"{name} must be a finite number {'above' if positive else 'of'} 0"
                         f"{'' if positive else ' or more'}, not {v!r}")
    return v


def _flag(params, name):
    v = params[name]
    if not isinstance(v, (bool, np.bool_, int, np.integer)) or v not in (0, 1):
        raise ValueError(f"{name} must be True or False, not {v!r}")
    return int(bool(v))


class RuleClassifier(ClassifierMixin, BaseEstimator):
    """Learns an ordered list of readable rules (or, with ``class_ordering="unordered"``, a
    set of rules of which the most confident covering one decides).

    Parameters are the learner's settings, with the learner program's defaults:

    class_ordering : "freq" (increasing frequency, the default), "decfreq", "given" (the
        order of ``classes_``), "mdl" (increasing description length) or "unordered".
    optimizations : optimization passes after the first covering pass (2).
    simplify : grow and prune and run the optimization passes (True).
    max_decompression : bits the description length may rise above its best (64).
    min_coverage : fewest positive examples a rule must cover (1).
    max_sample : when positive, candidates are scored on a sample of this many examples (0).
    mdl_theory_factor : factor on the description length of the rules (1).
    loss_ratio : cost of a false positive against a false negative (1).
    add_redundancy : add redundant conditions to the rules (False).
    eq_negations : also form != conditions on symbolic attributes (False).
    set_negations : also form !~ conditions on set-valued attributes (False).
    grammar : the text of a grammar file, or None for the grammar completed from the schema.
    verbose : the library's trace level (0: quiet); its lines go to ``sys.stdout``, and from 1
        on the learner's progress goes to the logger ``vintrel`` (INFO) while it learns.
    n_threads : threads that search the candidates of each refinement step (None: one per
        core); every result is that of 1.
    fast_searches : search and count through the learner's table of the data and its sorted
        orders (True); False takes the plain paths over the examples, which learn the same
        ruleset more slowly and without the table's memory.

    Fitted attributes: ``rules_`` (the hypothesis-file text, final "." line included, in the
    tokens of the name map), ``names_`` (the names-file text of the schema, the map's "% name"
    lines first), ``classes_`` (the labels as given), ``n_features_in_``, for a DataFrame with
    string column names, ``feature_names_in_``, and ``class_counts_``: for each rule, the
    default rule last, the weighted class counts (columns in ``classes_`` order) of the
    training examples it decided, from which ``predict_proba`` estimates.
    """

    def __init__(self, class_ordering="freq", optimizations=2, simplify=True,
                 max_decompression=64.0, min_coverage=1, max_sample=0, mdl_theory_factor=1.0,
                 loss_ratio=1.0, add_redundancy=False, eq_negations=False, set_negations=False,
                 grammar=None, verbose=0, n_threads=None, fast_searches=True):
        self.class_ordering = class_ordering
        self.optimizations = optimizations
        self.simplify = simplify
        self.max_decompression = max_decompression
        self.min_coverage = min_coverage
        self.max_sample = max_sample
        self.mdl_theory_factor = mdl_theory_factor
        self.loss_ratio = loss_ratio
        self.add_redundancy = add_redundancy
        self.eq_negations = eq_negations
        self.set_negations = set_negations
        self.grammar = grammar
        self.verbose = verbose
        self.n_threads = n_threads
        self.fast_searches = fast_searches

    def _settings(self):
        p = self.get_params()
        if p["class_ordering"] not in CLASS_ORDERINGS:
            raise ValueError(f"class_ordering must be one of {', '.join(CLASS_ORDERINGS)}, "
                             f"not {p['class_ordering']!r}")
        if p["grammar"] is not None and not isinstance(p["grammar"], str):
            raise ValueError(f"grammar must be the text of a grammar file or None, not "
                             f"{type(p['grammar']).__name__}")
        return {
            "class_ordering": CLASS_ORDERINGS[p["class_ordering"]],
            "optimizations": _passes(p),
            "simplify": _flag(p, "simplify"),
            "max_decompression": _number(p, "max_decompression", False),
            "min_coverage": _count(p, "min_coverage", 0),
            "max_sample": _count(p, "max_sample", 0),
            "mdl_theory_factor": _number(p, "mdl_theory_factor", False),
            "loss_ratio": _number(p, "loss_ratio", True),
            "add_redundancy": _flag(p, "add_redundancy"),
            "eq_negations": _flag(p, "eq_negations"),
            "set_negations": _flag(p, "set_negations"),
            "trace_level": _count(p, "verbose", 0),
            "n_threads": 0 if p["n_threads"] is None else _count(p, "n_threads", 1),
            "fast_searches": _flag(p, "fast_searches"),
        }

    def fit(self, X, y, sample_weight=None):
        """Learns a ruleset from X (a DataFrame or a 2-D array) and the labels y."""
        settings = self._settings()
        if y is None:
            raise ValueError("requires y to be passed, but the target y is None")
        X = _check_table(X)
        y_given = y
        y = column_or_1d(y, warn=True)
        if len(y) != X.shape[0]:
            raise ValueError(f"X has {X.shape[0]} rows but y has {len(y)} labels")
        if pd.isna(y).any():
            raise ValueError("y holds missing labels (NaN or None)")
        check_classification_targets(y)
        weights = None
        if sample_weight is not None:
            weights = _check_sample_weight(sample_weight, X, dtype=np.float64)
            if not np.all(np.isfinite(weights)) or np.any(weights < 0):
                raise ValueError("sample weights must be finite and not negative")
        self._check_feature_names(X, reset=True)
        self._check_n_features(X, reset=True)
        classes, order, labels = _frame.library_labels(
            y_given if isinstance(getattr(y_given, "dtype", None), pd.CategoricalDtype) else y)
        # The rows go to the library column by column, the labels and weights with them; the
        # library's copies are then the only ones the fit holds while it learns.
        rows = core.Columns(X.shape[0])
        rows.set_labels(labels)
        del labels
        if weights is not None:
            rows.set_weights(weights)
            del weights
        names, class_names, _ = _frame.mapped_schema(X, classes[order], rows)
        rules, counts = core.fit(names, rows, class_names, self.grammar, settings)
        del rows
        self.classes_ = classes
        self.names_ = names
        self.rules_ = rules
        self.class_counts_ = None if counts is None else _rules.in_classes_order(counts, order)
        return self

    def _library_rows(self, X):
        """The rows of X, checked against the fit, in the fitted schema (a core.Columns), and
        the library's names of ``classes_``."""
        X = self._checked_table(X)
        return _frame.schema_columns(X, self.names_), _frame.class_tokens(self.names_,
                                                                          self.classes_)

    def predict(self, X):
        """The class of each row of X by the ruleset."""
        rows, names = self._library_rows(X)
        codes = np.asarray(core.predict(self.names_, self.rules_, rows, names))
        return self.classes_[codes]

    def export_hyp(self, path):
        """Writes the ruleset to path as a hypothesis file (exactly ``rules_``), atomically."""
        check_is_fitted(self, "rules_")
        _frame.write_atomically(path, self.rules_)

    def export_names(self, path):
        """Writes the schema to path as a names file (exactly ``names_``), atomically."""
        check_is_fitted(self, "rules_")
        _frame.write_atomically(path, self.names_)

    @classmethod
    def from_hyp(cls, hyp_path, names_path, **params):
        """A fitted estimator holding the ruleset of the hypothesis file hyp_path over the
        schema of the names file names_path. Its classes are those of the names file and of
        the rules, sorted; X must have one column per attribute of the schema."""
        with open(os.fspath(names_path), encoding="utf-8") as f:
            names = f.read()
        with open(os.fspath(hyp_path), encoding="utf-8") as f:
            rules = f.read()
        class_names, _ = core.schema(names, os.fspath(names_path))
        seen = list(class_names)
        for c in core.ruleset_classes(names, rules):
            if c not in seen:
                seen.append(c)
        return cls._fitted_from(names, rules, seen, params)

    @classmethod
    def _fitted_from(cls, names, rules, classes, params):
        """An estimator with the given parameters, fitted with the texts of a names file and of
        what it learned, whose classes are the given ones (their tokens, by the names file's
        map), sorted."""
        _, attrs = core.schema(names)
        m = _names.read(names)
        est = cls(**params)
        est.classes_ = np.unique(np.asarray([_names.user_name(m, c) for c in classes],
                                            dtype=object))
        est.names_ = names
        est.rules_ = rules
        est.n_features_in_ = len(attrs)
        est.feature_names_in_ = np.asarray([_names.user_name(m, a[0]) for a in attrs],
                                           dtype=object)
        est.class_counts_ = None
        return est

    def _repr_html_(self):
        """In a notebook, a fitted estimator shows its rules table (drawn as hyp-report draws
        it, with the counts the ruleset holds); an unfitted one scikit-learn's own view."""
        if not hasattr(self, "rules_"):
            return super()._repr_html_()
        return core.rules_html(self.names_, self.rules_)

    def _checked_table(self, X):
        """X checked against the fit (fitted, a table, the fitted columns)."""
        check_is_fitted(self, "rules_")
        X = _check_table(X)
        self._check_feature_names(X, reset=False)
        self._check_n_features(X, reset=False)
        return X

    def apply(self, X):
        """The position of the rule that decides each row of X: 0 for the first rule, the
        number of rules for the default rule (the rows of ``rules_frame_``)."""
        return _rules.deciding_rules(self, self._checked_table(X))

    def predict_proba(self, X):
        """Class probabilities of each row of X (columns in ``classes_`` order): those of the
        rule that decides the row, the Laplace-smoothed class counts (count + 1) / (total + K)
        of the training examples that rule decided (``class_counts_``). A ruleset read with
        ``from_hyp`` has only each rule's own counts p and n: its class gets
        (p + 1) / (p + n + K) and the other classes share the rest evenly."""
        positions = self.apply(X)
        return _rules.probability_table(self)[positions]

    def predict_log_proba(self, X):
        """The logarithms of ``predict_proba``."""
        return np.log(self.predict_proba(X))

    def _has_two_classes(self):
        check_is_fitted(self, "rules_")
        return len(self.classes_) == 2

    @available_if(_has_two_classes)
    def decision_function(self, X):
        """For two classes: the log-odds of ``classes_[1]``, positive where it is the more
        probable class."""
        log_p = self.predict_log_proba(X)
        return log_p[:, 1] - log_p[:, 0]

    @property
    def rules_frame_(self):
        """The rules as a DataFrame, one row per rule and the default rule last (the index is
        the position that ``apply`` gives): class, conditions as (attribute, operator, value)
        tuples, the positive and negative counts of the ruleset, the class counts of the
        training examples the rule decided (``class_counts_``; None for ``from_hyp``), the
        Laplace confidence (p + 1) / (p + n + 2) and whether it is the default rule."""
        check_is_fitted(self, "rules_")
        return _rules.rules_frame(self)

    def export_text(self, merge=False):
        """The ruleset laid out as ``hyp-show`` prints it; with merge, each rule's conditions
        on one attribute merged into their tightest form, as ``hyp-show -m`` (display only)."""
        check_is_fitted(self, "rules_")
        return _rules.export_text(self, merge)

    def to_json(self, merge=False):
        """The ruleset as the JSON document that ``hyp-show -j`` writes (``-j -m`` with
        merge); the README gives its schema. Its names are those of ``rules_`` (the tokens of
        the name map, which ``names_`` records), not the user's strings of ``rules_frame_``."""
        check_is_fitted(self, "rules_")
        return core.ruleset_json(self.names_, self.rules_, bool(merge))
    def __setstate__(self, state):
        """Unpickling: the state, checked against itself (a ValueError when the ruleset names
        a class outside ``classes_``)."""
        super().__setstate__(state)
        _state.check_fitted_state(self)

    def _more_tags(self):
        return {"allow_nan": True, "requires_y": True}
