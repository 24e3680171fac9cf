"""The check of a fitted estimator's state when a pickle restores it: the texts must be texts,
and every class the ruleset names must be one of ``classes_`` (under the names that ``predict``
gives them), so that a tampered pickle cannot make ``predict`` answer a class the estimator
does not have."""

from . import _frame
from . import vintrel_core as core


def check_fitted_state(est):
    """Raises ValueError when the restored state of a fitted estimator does not hold
    together; an unfitted estimator (no ``rules_``) passes."""
    if not hasattr(est, "rules_"):
        return
    rules, names = est.rules_, getattr(est, "names_", None)
    classes = getattr(est, "classes_", None)
    if not isinstance(rules, str) or not isinstance(names, str) or classes is None:
        raise ValueError("the pickled estimator lacks its ruleset text, schema text or classes_")
    if rules.startswith("ensemble "):
        # An ensemble's reader refuses every class that its schema does not hold.
        return
    known = set(_frame.class_tokens(names, classes))
    for c in core.ruleset_classes(names, rules):
        if c not in known:
            raise ValueError(f"the pickled ruleset names the class {c!r}, which is not one of "
                             f"classes_ {list(classes)!r}")
