"""Datasets between Python and the library: the schema of a frame, its columns as the
library takes them, and the names and data files written from a frame.

The schema of a frame, in a stable order:

- attributes follow the columns; their names are the frame's column names when all of them
  are strings, else a1, a2, ... (as the data reader names an inferred schema);
- numeric columns (integers and floats) are continuous attributes;
- a pandas Categorical is a symbolic attribute whose values are declared in category order;
- an object or string column is symbolic, its values in their order of first appearance in X
  (as the data reader registers them), unless it holds lists, tuples or sets of strings:
  then it is set-valued (a set's members are taken in sorted order, a list's as they stand);
- the classes follow ``np.unique(y)``; for Categorical labels the library's class list (the
  order that ``class_ordering="given"`` keeps, and that breaks ties of the other orderings)
  follows the categories, as a names file's class list does, while ``classes_`` stays sorted.

Missing values are NaN, None and the text "?". A number in a symbolic or set-valued column is
the symbol of the "%g" text that the data reader makes of it; floats of a continuous column
are converted as the data reader converts their shortest text.

Names, values and labels are the user's strings up to the schema; the name map (``_names``)
then gives each a token that the files carry and that clashes with nothing, and the names
file written from the frame records the changed names.
"""

import numbers
import os
import tempfile

import numpy as np
import pandas as pd

from . import _names
from . import vintrel_core as core


def quoted(name):
    """A name as the names and data files write it: in single quotes when it is not a plain
    identifier."""
    return "'" + name + "'" if core.needs_quote(name) else name


def is_missing(v):
    return v is None or v is pd.NA or v is pd.NaT or (isinstance(v, float) and v != v) or (
        isinstance(v, np.floating) and np.isnan(v)) or (isinstance(v, str) and v == "?")


def number_text(v):
    """The text of a number as a data file written from the frame holds it."""
    if isinstance(v, (bool, np.bool_)):
        return "True" if v else "False"
    if isinstance(v, numbers.Integral):
        return str(int(v))
    if isinstance(v, np.float32):
        return str(v)
    return core.repr_text(float(v))


def symbol_name(v, what):
    """The symbol that the value v of a symbolic column or a set stands for."""
    if isinstance(v, str):
        name = v
    elif isinstance(v, (bool, np.bool_)):
        name = "True" if v else "False"
    elif isinstance(v, numbers.Real):
        if not np.isfinite(float(v)):
            raise ValueError(f"{what}: {v!r} is not a value")
        name = core.number_symbol_text(number_text(v))
    else:
        raise TypeError(f"{what}: argument must be a string or a number, not {type(v).__name__!r}")
    return name


def label_name(v):
    """The class name of a label: strings as they stand, numbers by their text."""
    if isinstance(v, str):
        name = v
    elif isinstance(v, (bool, np.bool_, numbers.Real)):
        name = number_text(v)
    else:
        raise ValueError(f"label {v!r}: labels must be strings or numbers")
    return name


SET_TYPES = (list, tuple, set, frozenset, np.ndarray)
# The types of the values a symbolic column may hold: strings, numbers and the missing values.
SYMBOL_TYPES = (str, numbers.Real, np.bool_, type(None), type(pd.NA), type(pd.NaT))


def is_set_like(v):
    return isinstance(v, SET_TYPES)


# ---- the schema of a frame ----


def columns_of(X):
    """The columns of X as a list of 1-D sequences, and their names (None for an array)."""
    if isinstance(X, pd.DataFrame):
        names = list(X.columns)
        cols = [X.iloc[:, j] for j in range(X.shape[1])]
        return cols, names
    cols = [X[:, j] for j in range(X.shape[1])]
    return cols, None


def column_kind(col, what):
    """continuous, symbolic (with its declared values, or None) or set, by the column's type."""
    dtype = getattr(col, "dtype", None)
    if isinstance(dtype, pd.CategoricalDtype):
        return "symbolic", list(dtype.categories)
    if dtype is not None and dtype.kind in "iuf":
        return "continuous", None
    if dtype is not None and dtype.kind == "b":
        return "symbolic", None
    if dtype is not None and dtype.kind not in "OUS":
        raise ValueError(f"{what}: columns of type {dtype} are not supported")
    if isinstance(col, pd.Series) and not any(issubclass(t, SET_TYPES) for t in set(map(type, col))):
        # A series without sets is symbolic whatever its values: no need to look at each one.
        return "symbolic", None
    present = [v for v in col if not (not is_set_like(v) and is_missing(v))]
    if present and all(is_set_like(v) for v in present):
        return "set", None
    if any(is_set_like(v) for v in present):
        raise ValueError(f"{what} mixes sets of words with single values")
    if dtype is not None and dtype.kind == "O" and not isinstance(col, pd.Series) and present and all(
            isinstance(v, numbers.Real) and not isinstance(v, (bool, np.bool_)) for v in present):
        return "continuous", None
    return "symbolic", None


def class_order(y, classes):
    """The library's class list as positions in classes (np.unique of the labels): the order
    of classes itself, or for Categorical labels the order of their categories."""
    dtype = getattr(y, "dtype", None)
    if not isinstance(dtype, pd.CategoricalDtype):
        return list(range(len(classes)))
    rank = {c: k for k, c in enumerate(dtype.categories)}
    return sorted(range(len(classes)), key=lambda k: rank[classes[k]])


def library_labels(y):
    """classes_ (np.unique of y), the library's class list (positions in classes_) and each
    label's position in that list."""
    classes, codes = np.unique(np.asarray(y), return_inverse=True)
    order = class_order(y, classes)
    position = np.empty(len(classes), dtype=np.int32)
    position[order] = np.arange(len(classes), dtype=np.int32)
    return classes, order, position[codes]


def frame_schema(X, classes):
    """The class names and the attributes (name, kind, declared values) of the frame X, in the
    user's strings."""
    cols, names = columns_of(X)
    class_names = [label_name(c) for c in classes]
    if len(set(class_names)) != len(class_names):
        raise ValueError(f"labels {list(classes)!r} do not have distinct names")
    if names is None or not all(isinstance(n, str) for n in names):
        names = [f"a{j + 1}" for j in range(len(cols))]
    attrs = []
    for name, col in zip(names, cols):
        what = f"column {name!r}"
        kind, declared = column_kind(col, what)
        values = []
        if declared is not None:
            for v in declared:
                if is_missing(v):
                    continue
                s = symbol_name(v, what)
                if s not in values:
                    values.append(s)
        attrs.append((name, kind, values))
    if len({a[0] for a in attrs}) != len(attrs):
        raise ValueError("column names are not distinct")
    return class_names, attrs


class ColumnList(list):
    """Library columns kept as tuples (for writing a data file), taken as a core.Columns takes
    them."""

    add = list.append

    def set_table(self, k, table):
        self[k] = self[k][:-1] + (table,)


def add_columns(rows, X, attrs):
    """Makes the library column of each column of X, by the kinds of the schema's attributes,
    and adds it to rows at once (a core.Columns converts it as it comes, so that no more than
    one column of the conversion lives in Python at a time); the tables of the symbolic and
    set-valued columns (None for the continuous ones). Ignored attributes have no column."""
    cols, _ = columns_of(X)
    if len(cols) != len(attrs):
        raise ValueError(f"X has {len(cols)} features, but the schema has {len(attrs)} attributes")
    tables = []
    for col, (name, kind, _values) in zip(cols, attrs):
        if kind == "ignore":
            continue
        c = library_column(col, kind, f"column {name!r}")
        tables.append(c[-1] if c[0] in "st" else None)
        rows.add(c)
        del c
    return tables


def translate_tables(rows, tables, value_token):
    """Gives the symbolic and set-valued columns of rows their tables in tokens."""
    for k, table in enumerate(tables):
        if table is not None:
            rows.set_table(k, [value_token(v) for v in table])


def mapped_schema(X, classes, rows):
    """The names-file text of the frame X (the name map's lines first), the class tokens and
    the attributes in tokens; the library columns of X, their tables in tokens, go to rows (a
    core.Columns or a ColumnList)."""
    class_names, attrs = frame_schema(X, classes)
    tables = add_columns(rows, X, attrs)
    entries = []
    for (name, kind, declared), table in zip(attrs, tables):
        met = list(declared)
        if table is not None:
            known = set(met)
            met += [v for v in table if v not in known]
        entries.append((name, kind, met, kind == "symbolic" and bool(declared)))
    m = _names.build(class_names, entries)
    class_tokens = [_names.token(m, "class", c) for c in class_names]
    attrs = [(_names.token(m, "attribute", name), kind, [_names.token(m, "value", v) for v in vals])
             for name, kind, vals in attrs]
    translate_tables(rows, tables, lambda v: _names.token(m, "value", v))
    names = _names.comment_lines(m) + names_text(class_tokens, attrs)
    return names, class_tokens, attrs


def schema_columns(X, names_text):
    """The library columns of X in the tokens of a names file's schema and map (values the
    schema does not know cannot clash with its names), as a core.Columns."""
    m = _names.read(names_text)
    class_names, attrs = core.schema(names_text)
    others = _names.schema_words(class_names, [a[0] for a in attrs])
    rows = core.Columns(X.shape[0])
    tables = add_columns(rows, X, attrs)
    translate_tables(rows, tables, lambda v: _names.token(m, "value", v, others))
    return rows


def class_tokens(names_text, classes):
    """The tokens of the labels in classes by a names file's map."""
    m = _names.read(names_text)
    return [_names.token(m, "class", label_name(c)) for c in classes]


def names_text(class_names, attrs):
    """The names file of a schema."""
    lines = [", ".join(quoted(c) for c in class_names) + "."]
    for name, kind, values in attrs:
        if kind == "symbolic" and values:
            lines.append(f"{quoted(name)}: " + ", ".join(quoted(v) for v in values) + ".")
        else:
            lines.append(f"{quoted(name)}: {kind}.")
    return "\n".join(lines) + "\n"


# ---- columns for the library ----


def numeric_column(col, what):
    """A numeric column as an array of float64, float32 or int64 (NaN missing)."""
    dtype = getattr(col, "dtype", None)
    if isinstance(col, pd.Series):
        if isinstance(dtype, pd.CategoricalDtype) or dtype.kind not in "iufb":
            col = col.astype(object)
        elif dtype.kind in "iu" and not isinstance(dtype, np.dtype):
            col = col.to_numpy(dtype=np.float64, na_value=np.nan)
        else:
            col = col.to_numpy()
    a = np.asarray(col)
    if a.dtype.kind == "O":
        out = np.empty(len(a), dtype=np.float64)
        for i, v in enumerate(a):
            if is_missing(v) and not isinstance(v, str):
                out[i] = np.nan
            elif isinstance(v, numbers.Real) and not isinstance(v, (bool, np.bool_)):
                out[i] = float(v)
            else:
                raise ValueError(f"{what}: {v!r} is not a number")
        a = out
    elif a.dtype.kind == "b":
        raise ValueError(f"{what}: a continuous attribute cannot take True and False")
    elif a.dtype.kind in "iu":
        a = a.astype(np.int64, copy=False)
    elif a.dtype == np.float16 or a.dtype.kind == "f" and a.dtype.itemsize > 8:
        a = a.astype(np.float64)
    if a.dtype.kind == "f" and np.isinf(a).any():
        raise ValueError(f"{what} holds an infinite value")
    return np.ascontiguousarray(a)


def check_symbols(values, what):
    """Raises for a value that a symbolic column cannot hold (a set, or neither a string nor a
    number), naming the first; the types of the values are looked at before any value is."""
    if all(issubclass(t, SYMBOL_TYPES) for t in set(map(type, values))):
        return
    for v in values:
        if is_set_like(v):
            raise ValueError(f"{what}: a set of words in a symbolic column")
        if not (isinstance(v, (str, numbers.Real, np.bool_)) or is_missing(v)):
            raise TypeError(
                f"{what}: argument must be a string or a number, not {type(v).__name__!r}")


def symbolic_column(col, what):
    """Codes into a table of symbol names (-1 missing): a Categorical's own codes into the
    categories that occur, another column's codes of its distinct values in order of first
    appearance. The column itself is not copied."""
    used = None
    if isinstance(getattr(col, "dtype", None), pd.CategoricalDtype):
        codes, uniques = col.cat.codes.to_numpy(), col.cat.categories
        used = np.bincount(codes[codes >= 0], minlength=len(uniques)) > 0
    else:
        values = col if isinstance(col, pd.Series) else np.asarray(col, dtype=object)
        check_symbols(values, what)
        codes, uniques = pd.factorize(values, use_na_sentinel=True)
    names, remap = [], np.empty(len(uniques) + 1, dtype=np.int32)
    remap[-1] = -1
    for k, u in enumerate(uniques):
        if (used is not None and not used[k]) or is_missing(u):
            remap[k] = -1
        else:
            remap[k] = len(names)
            names.append(symbol_name(u, what))
    return ("s", remap[codes], names)


def set_column(col, what):
    """Sets as runs of codes into a table of member names, with a missing flag per row."""
    offsets, members, missing, table = [0], [], [], {}
    for v in col:
        if not is_set_like(v):
            if not is_missing(v) or isinstance(v, str):
                raise ValueError(f"{what}: {v!r} where a list or set of words is expected")
            missing.append(1)
            offsets.append(len(members))
            continue
        names = [symbol_name(m, what) for m in v]
        if "?" in names:
            raise ValueError(f"{what}: '?' cannot be a member of a set")
        if isinstance(v, (set, frozenset)):
            names.sort()
        for s in names:
            members.append(table.setdefault(s, len(table)))
        missing.append(0)
        offsets.append(len(members))
    return ("t", np.asarray(offsets, dtype=np.int64), np.asarray(members, dtype=np.int32),
            np.asarray(missing, dtype=np.uint8), list(table))


def library_column(col, kind, what):
    """The column col for the library, by the kind of its attribute."""
    if kind == "continuous":
        return ("c", numeric_column(col, what))
    if kind == "symbolic":
        return symbolic_column(col, what)
    return set_column(col, what)


# ---- files ----


def write_atomically(path, text):
    """Writes text to path through a temporary file in the same directory and a rename, so
    that path holds either its old contents or all of the new ones."""
    path = os.fspath(path)
    directory = os.path.dirname(os.path.abspath(path))
    fd, tmp = tempfile.mkstemp(prefix=".vintrel-", dir=directory)
    try:
        with os.fdopen(fd, "w", encoding="utf-8", newline="") as f:
            f.write(text)
            f.flush()
            os.fsync(f.fileno())
        os.replace(tmp, path)
    except BaseException:
        try:
            os.unlink(tmp)
        except OSError:
            pass
        raise


def data_text(cols, y_names, attrs, sample_weight=None):
    """The data file of the library columns cols with the class names y_names: every field as
    the library takes it (numbers by the same shortest text), quoted where needed."""
    n = len(y_names)
    fields = []
    for col in cols:
        if col[0] == "c":
            texts = core.repr_texts(col[1])
            fields.append(["?" if t is None else t for t in texts])
        elif col[0] == "s":
            table = [quoted(s) for s in col[2]]
            fields.append(["?" if c < 0 else table[c] for c in col[1]])
        else:
            offsets, members, missing, table = col[1], col[2], col[3], [quoted(s) for s in col[4]]
            fields.append(["?" if missing[i] else " ".join(
                table[m] for m in members[offsets[i]:offsets[i + 1]]) for i in range(n)])
    weights = None if sample_weight is None else core.repr_texts(
        np.asarray(sample_weight, dtype=np.float64))
    lines = []
    for i in range(n):
        row = "".join(f[i] + ", " for f in fields) + quoted(y_names[i])
        if weights is not None:
            row += " : " + weights[i]
        lines.append(row + ".\n")
    return "".join(lines)
