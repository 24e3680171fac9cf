"""A fitted ruleset as data: which rule decides each row, class probabilities from the
examples each rule decided in training, the rules as a frame, as text laid out as
``hyp-show`` lays out a ruleset, and as the JSON document of ``hyp-show -j``.

Rows of every table here are rule positions: the rules in order, the default rule last, as
``RuleClassifier.apply`` answers them. The names of the hypothesis file (classes, attributes,
values) reach the displays through ``display_token`` only.
"""

import functools
import json

import numpy as np
import pandas as pd

from . import _frame
from . import _names
from . import vintrel_core as core


def display_token(est, role, token):
    """The text that shows a name of the hypothesis file: role is "class", "attribute" or
    "value". Every display of the rules (``export_text``, ``rules_frame_``) goes through this
    one function: the user's own string by the name map of ``names_``."""
    return _names.user_name(_name_map(est.names_), token)


@functools.lru_cache(maxsize=8)
def _name_map(names_text):
    return _names.read(names_text)


def deciding_rules(est, X):
    """The position of the rule that decides each row of X (the default rule last)."""
    rows = _frame.schema_columns(X, est.names_)
    return np.asarray(core.deciding_rules(est.names_, est.rules_, rows), dtype=np.intp)


def in_classes_order(counts, order):
    """The class counts of the training rows that each rule decides, as the fit gives them (a
    column per class of the library's class list), with their columns in ``classes_`` order:
    order maps the library's class list to positions in ``classes_``."""
    out = np.zeros_like(counts)
    out[:, np.asarray(order, dtype=np.intp)] = counts
    return out


def document(names, rules, merge=False):
    """The JSON document of a ruleset, parsed."""
    return json.loads(core.ruleset_json(names, rules, bool(merge)))


def _heads(doc):
    """Every rule of the document, the default rule last, as (class, positives, negatives,
    confidence, conditions)."""
    out = [(r["class"], r["positives"], r["negatives"], r["confidence"],
            [(c["attribute"], c["operator"], c["value"]) for c in r["conditions"]])
           for r in doc["rules"]]
    d = doc["default"]
    out.append((d["class"], d["positives"], d["negatives"], d["confidence"], []))
    return out


def _class_positions(est):
    """The position in ``classes_`` of each class token of the ruleset."""
    return {t: k for k, t in enumerate(_frame.class_tokens(est.names_, est.classes_))}


def class_count_table(est):
    """The class counts behind the probabilities, one row per rule position. Recorded at fit
    time; for a ruleset read with ``from_hyp`` made from each rule's own counts: p for its
    class and n shared evenly among the others."""
    if getattr(est, "class_counts_", None) is not None:
        return est.class_counts_
    position = _class_positions(est)
    heads = _heads(document(est.names_, est.rules_))
    k = len(est.classes_)
    table = np.zeros((len(heads), k))
    for i, (cl, p, n, _, _) in enumerate(heads):
        if k > 1:
            table[i, :] = n / (k - 1)
        table[i, position[cl]] = p
    return table


def probability_table(est):
    """Laplace-smoothed probabilities of each rule position: (count + 1) / (total + K)."""
    counts = class_count_table(est) + 1.0
    return counts / counts.sum(axis=1, keepdims=True)


def rules_frame(est):
    """One row per rule, the default rule last (index: the rule positions of ``apply``)."""
    doc = document(est.names_, est.rules_)
    heads = _heads(doc)
    recorded = getattr(est, "class_counts_", None)
    position = _class_positions(est)
    rows = []
    for i, (cl, p, n, conf, conds) in enumerate(heads):
        rows.append({
            "class": est.classes_[position[cl]],
            "conditions": [(display_token(est, "attribute", a), op,
                            display_token(est, "value", v) if isinstance(v, str) else v)
                           for a, op, v in conds],
            "positives": p,
            "negatives": n,
            "class_counts": None if recorded is None else dict(zip(est.classes_, recorded[i])),
            "confidence": conf,
            "default": i == len(heads) - 1,
        })
    frame = pd.DataFrame(rows)
    frame.index.name = "rule"
    return frame


def _g(x):
    return "nan" if x is None else "%g" % x


def _symbol(text):
    return "'" + text + "'" if core.needs_quote(text) else text


# The operators as the readable listing writes them: the set tests with a blank on each side.
_SHOWN_OPERATOR = {"~": " ~ ", "!~": " !~ "}


def export_text(est, merge=False):
    """The ruleset as ``hyp-show`` prints it (``hyp-show -m`` with merge)."""
    doc = document(est.names_, est.rules_, merge)
    heads = _heads(doc)
    lines = []
    for cl, p, n, _, conds in heads[:-1]:
        lines.append(f"[covers {_g(p)} pos, {_g(n)} neg examples]\n")
        lines.append(_symbol(display_token(est, "class", cl)) + " :-\n")
        if not conds:
            lines.append("\ttrue.\n\n")
        for k, (a, op, v) in enumerate(conds):
            value = _g(v) if not isinstance(v, str) else _symbol(display_token(est, "value", v))
            lines.append("\t" + display_token(est, "attribute", a) + _SHOWN_OPERATOR.get(op, op) +
                         value + (",\n" if k < len(conds) - 1 else ".\n\n"))
    cl, p, n, _, _ = heads[-1]
    lines.append(f"[covers {_g(p)} pos, {_g(n)} neg examples]\n")
    lines.append(_symbol(display_token(est, "class", cl)) + " :-\ttrue.\n")
    if doc["strategy"] != "first":
        lines.append("resolution=best.\n")
    return "".join(lines)
