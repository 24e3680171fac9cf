"""vintrel: a rule learner with readable rulesets, as a scikit-learn classifier.

``RuleClassifier`` learns with the same library as the command-line programs and gives the
same rulesets: ``RuleClassifier().fit(X, y).rules_`` is the hypothesis file that the learner
program writes for the same data. ``write_stem`` writes a frame as a names and a data file
for the programs; ``RuleClassifier.from_hyp`` takes a ruleset back from them. ``TunedRuleClassifier`` and
``BoostedRuleClassifier`` learn as the learner program's -C and -B N do.
"""

from . import _frame
from ._estimator import CLASS_ORDERINGS, RuleClassifier
from ._modes import BoostedRuleClassifier, TunedRuleClassifier
from .vintrel_core import LibraryError

__all__ = ["RuleClassifier", "TunedRuleClassifier", "BoostedRuleClassifier", "LibraryError",
           "write_stem", "CLASS_ORDERINGS"]


def write_stem(stem, X, y, sample_weight=None):
    """Writes the frame X with the labels y as stem.names and stem.data (each atomically), in
    the schema that ``RuleClassifier.fit`` gives the same frame, with every number written as
    the shortest text that the estimator converts."""
    classes, order, labels = _frame.library_labels(y)
    class_names, attrs = _frame.frame_schema(X, classes[order])
    y_names = [class_names[k] for k in labels]
    _frame.write_atomically(f"{stem}.names", _frame.names_text(class_names, attrs))
    _frame.write_atomically(f"{stem}.data", _frame.data_text(X, y_names, attrs, sample_weight))
