"""hyp-show -q against hyp-predict: every example of every dataset (the shared sets and the
bundled examples) loaded into SQLite, the query's predicted column compared with the
predictor's class on every row, for ordered, unordered and redundant (-A, merged with -m)
rulesets; and a ruleset whose names are made to break out of the query."""

import csv
import os
import re
import shutil
import sqlite3
import subprocess
from pathlib import Path

import pytest

from vintrel import vintrel_core as core
from vintrel import _names, write_stem

from conftest import EXAMPLES, SOURCE, program, run
from test_estimator import generated

# The shared datasets beside the repository (../shared/data, or two levels up from a worktree
# under wt/), or where VINTREL_SHARED_DATA names them.
SHARED = next((p for p in [Path(os.environ.get("VINTREL_SHARED_DATA", SOURCE / "nowhere")),
                           SOURCE.parent / "shared" / "data",
                           SOURCE.parent.parent / "shared" / "data"] if p.is_dir()), None)
STEMS = (sorted(SHARED.glob("*/*.names")) if SHARED else []) + sorted(EXAMPLES.glob("*.names"))

TOKEN = re.compile(r"'[^'\n]*'|,|:|[^\s,:']+")


def unquoted(word):
    return word[1:-1] if len(word) > 1 and word[0] == word[-1] == "'" else word


def examples(path):
    """The examples of a data file that holds one example per line: the fields of each (each
    a list of words, quotes taken off) and its label."""
    rows = []
    for line in Path(path).read_text().splitlines():
        line = line.split("%", 1)[0].rstrip()
        if not line:
            continue
        assert line.endswith("."), line
        fields, field = [], []
        for t in TOKEN.findall(line[:-1]):
            if t == ",":
                fields.append(field)
                field = []
            else:
                field.append(unquoted(t))
        label = field[: field.index(":")] if ":" in field else field
        rows.append((fields, label[0]))
    return rows


def load_table(con, table, attrs, rows):
    """A table of the examples: a row number, then one column per attribute (not ignored)
    named as the attribute; NULL for "?", numbers as the data reader reads them, sets as
    their members separated by blanks."""
    q = lambda name: '"' + name.replace('"', '""') + '"'  # noqa: E731
    kept = [(k, a) for k, a in enumerate(attrs) if a[1] != "ignore"]
    con.execute(f"CREATE TABLE {q(table)} (row_number INTEGER, " +
                ", ".join(q(a[0]) for _, a in kept) + ")")

    def value(kind, words):
        if words == ["?"]:
            return None
        if kind == "continuous":
            return core.number_of_text(words[0])
        return " ".join(words)

    con.executemany(
        f"INSERT INTO {q(table)} VALUES (?, " + ", ".join("?" for _ in kept) + ")",
        [[i] + [value(a[1], fields[k]) for k, a in kept] for i, (fields, _) in enumerate(rows)])


def sql_predictions(con, query, n):
    got = {r[0]: r[-1] for r in con.execute(query)}
    assert len(got) == n
    return [got[i] for i in range(n)]


def hyp_predict(stem, data_text):
    p = subprocess.run([str(program("hyp-predict")), "-v0", "-s", str(stem)], input=data_text,
                       capture_output=True, text=True, check=True)
    return [unquoted(line.split()[0]) for line in p.stdout.splitlines()
            if line and not line.startswith("//")]


def check_queries(stem, runs):
    """Learns a ruleset from stem.data for each (learner options, hyp-show options) of runs
    and compares the query's predictions with hyp-predict's on every example of stem.data and
    stem.test."""
    exts = [ext for ext in (".data", ".test") if stem.with_suffix(ext).exists()]
    data_text = "".join(stem.with_suffix(ext).read_text() for ext in exts)
    _, attrs = core.schema(stem.with_suffix(".names").read_text())
    rows = [r for ext in exts for r in examples(stem.with_suffix(ext))]
    con = sqlite3.connect(":memory:")
    load_table(con, "examples", attrs, rows)
    for options, show in runs:
        run("vintrel", "-v0", *options, stem)
        query = run("hyp-show", *show, "-q", "examples", stem)
        assert query.startswith("SELECT *,\n") and query.endswith('FROM "examples";\n')
        expected = hyp_predict(stem, data_text)
        assert len(expected) == len(rows)
        assert sql_predictions(con, query, len(rows)) == expected, options


@pytest.mark.parametrize("names", STEMS, ids=lambda p: p.stem)
def test_query_classifies_every_example_as_the_predictor_does(tmp_path, names):
    stem = tmp_path / names.stem
    for ext in (".names", ".data", ".test"):
        src = names.with_suffix(ext)
        if src.exists():
            shutil.copy(src, stem.with_suffix(ext))
    check_queries(stem, [([], []), (["-a", "unordered"], []), (["-A"], ["-m"]),
                         (["-a", "unordered", "-A"], ["-m"])])


def test_query_of_a_mapped_stem_runs_on_the_users_own_table(tmp_path):
    # The CSV as the user has it, with csv2stem's stem of it: the query names the user's
    # columns, values and classes, and classifies the rows of the CSV as hyp-predict does.
    header = ["home city", "smoker", "age (y)", "buys it"]
    rows = [["new york" if i % 3 else "body", "yes" if i % 2 else "no", str(20 + i % 50),
             "not yet" if i % 3 == 0 or (i % 2 and i % 50 > 30) else "yes"] for i in range(90)]
    with open(tmp_path / "m.csv", "w", newline="") as f:
        csv.writer(f).writerows([header] + rows)
    stem = tmp_path / "m"
    run("csv2stem", tmp_path / "m.csv", stem)
    run("vintrel", "-v0", stem)
    query = run("hyp-show", "-q", "examples", stem)
    con = sqlite3.connect(":memory:")
    q = lambda name: '"' + name + '"'  # noqa: E731
    con.execute("CREATE TABLE examples (row_number INTEGER, " +
                ", ".join(q(h) for h in header[:3]) + ")")
    con.executemany("INSERT INTO examples VALUES (?, ?, ?, ?)",
                    [[i, r[0], r[1], float(r[2])] for i, r in enumerate(rows)])
    got = sql_predictions(con, query, len(rows))
    mapped = _names.read(stem.with_suffix(".names").read_text())
    expected = [_names.user_name(mapped, c) for c in
                hyp_predict(stem, stem.with_suffix(".data").read_text())]
    assert got == expected
    assert set(got) == {"not yet", "yes"}


def test_query_on_sets_symbols_numbers_and_missing_values_with_negations(tmp_path):
    X, y = generated(3000, 21)
    write_stem(tmp_path / "gen", X, y)
    write_stem(tmp_path / "t", *generated(1000, 22))
    (tmp_path / "t.data").rename(tmp_path / "gen.test")
    check_queries(tmp_path / "gen", [(["-!", "ns"], []), (["-a", "unordered", "-!", "ns"], []),
                                     (["-a", "unordered", "-A"], [])])


HOSTILE_NAMES = """\
'c;1', 'SELECT', 'x--'.
'a";DROP/**/TABLE/**/t;--': continuous.
'b"\\': 'x;y', 'DROP', '"q"', 'NULL'.
'w)--': set.
"""

HOSTILE_DATA = """\
1, 'x;y', 'a;b' 'c"d', 'c;1'.
7, 'DROP', 'c"d', 'SELECT'.
?, 'NULL', ?, 'x--'.
3, ?, 'a;b', 'SELECT'.
9, '"q"', , 'c;1'.
"""

# Classes, values and members that close a string or an identifier, end the statement, open
# a comment or are keywords; a value with a single quote (which no data file can hold).
HOSTILE_HYP = """\
c;1 2 1 IF a";DROP/**/TABLE/**/t;-- <= 5 b"\\ = x;y .
SELECT 1 0 IF w)-- ~ c"d .
x' 1 0 IF b"\\ = NULL .
c;1 4 0 IF b"\\ != it's');DELETE/**/FROM/**/t;-- a";DROP/**/TABLE/**/t;-- >= 8 .
c;1 0 0 IF b"\\ = ? .
SELECT 3 1 IF .
.
"""


@pytest.mark.parametrize("best", [False, True], ids=["ordered", "unordered"])
def test_hostile_names_give_one_prediction_per_row_and_change_nothing(tmp_path, best):
    stem = tmp_path / "h"
    stem.with_suffix(".names").write_text(HOSTILE_NAMES)
    stem.with_suffix(".test").write_text(HOSTILE_DATA)
    stem.with_suffix(".hyp").write_text(HOSTILE_HYP + ("use_best_rule\n" if best else ""))
    table = 't"; DROP TABLE t; --'
    _, attrs = core.schema(HOSTILE_NAMES)
    db = tmp_path / "h.db"
    con = sqlite3.connect(db)
    rows = examples(stem.with_suffix(".test"))
    load_table(con, table, attrs, rows)
    con.execute("CREATE TABLE t (keep INTEGER)")
    con.execute("INSERT INTO t VALUES (1)")
    con.commit()
    before = list(con.iterdump())
    query = run("hyp-show", "-q", table, stem)
    expected = hyp_predict(stem, HOSTILE_DATA)
    assert sql_predictions(con, query, len(rows)) == expected
    # The command-line shell runs every statement it is given: an escaped name would show.
    shell = shutil.which("sqlite3")
    if shell:
        out = subprocess.run([shell, "-separator", "|", str(db)], input=query,
                             capture_output=True, text=True, check=True).stdout
        assert [line.rsplit("|", 1)[1] for line in out.splitlines()] == expected
    con.executescript(query)
    assert list(con.iterdump()) == before
    con.close()
    assert list(sqlite3.connect(db).iterdump()) == before
