"""vintrel: a rule learner with readable rulesets, as a scikit-learn classifier.

``RuleClassifier`` learns with the same library as the command-line programs and gives the
same rulesets: ``RuleClassifier().fit(X, y).rules_`` is the hypothesis file that the learner
program writes for the same data. ``write_stem`` writes a frame as a names and a data file
for the programs and ``read_stem`` reads them back; ``RuleClassifier.from_hyp`` takes a
ruleset back from them. ``TunedRuleClassifier`` and ``BoostedRuleClassifier`` learn as the
learner program's -C and -B N do. The library's warnings about the data are Python warnings of
the category ``VintrelDataWarning``.
"""

import numpy as np
import pandas as pd

from . import _frame
from . import _names
from ._estimator import CLASS_ORDERINGS, RuleClassifier
from ._modes import BoostedRuleClassifier, TunedRuleClassifier
from .vintrel_core import LibraryError, VintrelDataWarning, __version__
from . import vintrel_core as core

__all__ = ["RuleClassifier", "TunedRuleClassifier", "BoostedRuleClassifier", "LibraryError",
           "VintrelDataWarning", "write_stem", "read_stem", "CLASS_ORDERINGS", "__version__"]


def write_stem(stem, X, y, sample_weight=None):
    """Writes the frame X with the labels y as stem.names and stem.data (each atomically), in
    the schema that ``RuleClassifier.fit`` gives the same frame, with every number written as
    the shortest text that the estimator converts, and every name, value and label that the
    files cannot carry as is by its token (the names file records the map)."""
    classes, order, labels = _frame.library_labels(y)
    columns = _frame.ColumnList()
    names, class_tokens, attrs = _frame.mapped_schema(X, classes[order], columns)
    y_names = [class_tokens[k] for k in labels]
    _frame.write_atomically(f"{stem}.names", names)
    _frame.write_atomically(f"{stem}.data",
                            _frame.data_text(columns, y_names, attrs, sample_weight))


def _numbers(values):
    """Single-precision numbers as float64 by their shortest text (NaN stays NaN)."""
    texts = core.repr_texts(np.asarray(values, dtype=np.float32))
    return np.array([np.nan if t is None else float(t) for t in texts], dtype=np.float64)


def read_stem(stem, ext=".data"):
    """The examples of stem.data (or of the stem followed by ext) as ``(X, y, sample_weight)``,
    read by the library against stem.names: continuous attributes as float64, symbolic ones
    as Categoricals whose categories are the attribute's values in names-file order (declared
    values first, then those met in the data), set-valued ones as columns of lists, missing
    values as NaN or None; y as a Categorical in the order of the class list (None for an
    unlabelled example); the weights as float64. Names, values and labels are the user's
    strings of the names file's map."""
    with open(f"{stem}.names", encoding="utf-8") as f:
        names = f.read()
    m = _names.read(names)
    cols, values, labels, classes, weights = core.read_data(names, f"{stem}{ext}", f"{stem}.names")
    _, attrs = core.schema(names)
    user = lambda t: _names.user_name(m, t)  # noqa: E731
    n = len(labels)
    data = {}
    for (name, _, _), col, vals in zip(attrs, cols, values):
        cats = [user(v) for v in vals]
        if col[0] == "c":
            data[user(name)] = _numbers(col[1])
        elif col[0] == "s":
            data[user(name)] = pd.Categorical.from_codes(np.asarray(col[1]), categories=cats)
        elif col[0] == "t":
            data[user(name)] = pd.Series([None if r is None else [cats[k] for k in r]
                                          for r in col[1]], dtype=object)
    X = pd.DataFrame(data, index=pd.RangeIndex(n))
    y = pd.Categorical([None if c is None else user(c) for c in labels],
                       categories=[user(c) for c in classes])
    return X, y, _numbers(weights)
