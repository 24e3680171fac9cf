"""hyp-report's page read back with html.parser and set against the programs: one row per rule
with the conditions hyp-show prints, each rule's counts on the training and the test data equal
to hyp-eval's, the confusion matrix equal to hyp-eval's rows summed by class, names escaped,
and the same bytes on a second run.
usage: report_page.py BIN_DIR SOURCE_DIR"""

import html.parser
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

BIN = Path(sys.argv[1] if len(sys.argv) > 1 else "build/bin").resolve()
SOURCE = Path(sys.argv[2] if len(sys.argv) > 2 else ".").resolve()


def run(prog, *args, cwd, stdin=None, status=0):
    with open(stdin, "rb") if stdin else open(os.devnull, "rb") as f:
        p = subprocess.run([str(BIN / prog), *map(str, args)], cwd=cwd, stdin=f,
                           capture_output=True)
    assert p.returncode == status, f"{prog} {args}: status {p.returncode}: {p.stderr!r}"
    return p


class Page(html.parser.HTMLParser):
    """The tables of a page by their class, each a list of rows (the row's class and its cells:
    tag, class, text, and the texts of the cell's condition spans); the start tags seen; the text
    of elements by class."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.tables, self.tags, self.texts, self.refs = {}, [], {}, []
        self.table = self.row = self.cell = None
        self.span = None
        self.open_classes = []
        self.feed(text)
        self.close()

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        self.tags.append(tag)
        self.refs += [v for k, v in attrs if k in ("src", "href", "srcset", "action")]
        cls = a.get("class", "")
        if tag not in ("br", "meta", "rect"):
            self.open_classes.append(cls)
        if tag == "table":
            self.table = self.tables.setdefault(cls, [])
        elif tag == "tr" and self.table is not None:
            self.row = (cls, [])
            self.table.append(self.row)
        elif tag in ("td", "th") and self.row is not None:
            self.cell = {"tag": tag, "class": cls, "text": "", "conds": []}
            self.row[1].append(self.cell)
        elif tag == "span" and cls == "cond" and self.cell is not None:
            self.span = ""

    def handle_endtag(self, tag):
        if tag not in ("br", "meta", "rect") and self.open_classes:
            self.open_classes.pop()
        if tag == "table":
            self.table = None
        elif tag == "tr":
            self.row = None
        elif tag in ("td", "th"):
            self.cell = None
        elif tag == "span" and self.span is not None:
            self.cell["conds"].append(self.span)
            self.span = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell["text"] += data
        if self.span is not None:
            self.span += data
        for cls in self.open_classes:
            if cls:
                self.texts[cls] = self.texts.get(cls, "") + data


def hyp_eval_rows(stem, cwd, data_file):
    """hyp-eval's confusion matrix on data_file: per row its class and its cells, with the
    class names of the header (cut to seven characters, as hyp-eval prints them)."""
    out = run("hyp-eval", "-s", stem, cwd=cwd, stdin=Path(cwd) / data_file).stdout.decode()
    lines = out.splitlines()
    head = lines.index(next(l for l in lines if l.startswith("rule ")))
    classes = lines[head].split()[2:-1]
    rows = [l.split() for l in lines[head + 1:] if l.strip()]
    return classes, [(r[1], [float(x) for x in r[2:-1]]) for r in rows]


def hyp_show_clauses(stem, cwd):
    """hyp-show's clauses: (class, conditions), the default clause last."""
    out = run("hyp-show", stem, cwd=cwd).stdout.decode()
    clauses = []
    for block in out.split("[covers ")[1:]:
        lines = block.splitlines()[1:]
        head, _, rest = lines[0].partition(" :-")
        conds = [l.strip().rstrip(",.") for l in lines[1:] if l.strip()]
        if rest.strip() == "true." or conds == ["true"]:
            conds = []
        clauses.append((head, conds))
    return clauses


def short(class_text):
    """A class as the page shows it (quoted where it needs quotes) as hyp-eval's matrix
    names it: unquoted and cut to seven characters."""
    if len(class_text) > 1 and class_text[0] == class_text[-1] == "'":
        class_text = class_text[1:-1]
    return class_text[:7]


def numbers(cells, cls):
    return [float(c["text"]) for c in cells if cls in c["class"].split()]


class ReportTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="hyp-report-")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def stem_from(self, src):
        for ext in (".names", ".data", ".test"):
            f = Path(f"{src}{ext}")
            if f.exists():
                shutil.copy(f, self.dir)
        return Path(src).name

    def report(self, stem, *args):
        run("hyp-report", "-o", f"{stem}.html", *args, stem, cwd=self.dir)
        return (Path(self.dir) / f"{stem}.html").read_text(encoding="utf-8")

    def check_against_programs(self, stem, with_test=True):
        """The rules table and the matrix of stem's page against hyp-show and hyp-eval."""
        page = Page(self.report(stem))
        rules = page.tables["rules"]
        rows = [r for r in rules if r[0] in ("rule", "default")]
        clauses = hyp_show_clauses(stem, self.dir)
        self.assertEqual(len([r for r in rows if r[0] == "rule"]), len(clauses) - 1)
        self.assertEqual([r[0] for r in rows][-1], "default")
        for (_, cells), (cls, conds) in zip(rows, clauses):
            self.assertEqual(cells[1]["text"], cls)
            self.assertEqual(cells[2]["conds"], conds or ["true"])
        groups = [("training", f"{stem}.data")] + ([("test", f"{stem}.test")] if with_test else [])
        for g, (_, data_file) in enumerate(groups):
            eval_classes, eval_rows = hyp_eval_rows(stem, self.dir, data_file)
            for (_, cells), (row_class, counts) in zip(rows, eval_rows):
                col = eval_classes.index(row_class)
                pos, neg = numbers(cells, "pos")[g], numbers(cells, "neg")[g]
                self.assertEqual((pos, neg), (counts[col], sum(counts) - counts[col]))
        # The matrix: hyp-eval's rows summed by the class of their rule, on the data judged.
        eval_classes, eval_rows = hyp_eval_rows(stem, self.dir, groups[-1][1])
        want = {(a, p): 0.0 for a in eval_classes for p in eval_classes}
        for row_class, counts in eval_rows:
            for a, x in zip(eval_classes, counts):
                want[(a, row_class)] += x
        matrix = page.tables["confusion"]
        predicted = [short(c["text"]) for c in matrix[0][1][1:-1]]
        got = {}
        for _, cells in matrix[1:]:
            for p, c in zip(predicted, cells[1:-1]):
                got[(short(cells[0]["text"]), p)] = float(c["text"])
        self.assertEqual(got, want)
        right = sum(want[(c, c)] for c in eval_classes)
        total = sum(want.values())
        self.assertIn(f"accuracy {100 * right / total:.2f}%", page.texts["accuracy"])
        return page

    def test_votes_page_against_the_programs_and_its_bytes(self):
        stem = self.stem_from(SOURCE / "examples" / "votes")
        run("vintrel", "-v0", stem, cwd=self.dir)
        page = self.check_against_programs(stem)
        self.assertIn("16 symbolic", page.texts["attributes"])
        # Self-contained: nothing to fetch, nothing to run.
        self.assertNotIn("script", page.tags)
        self.assertEqual(page.refs, [])
        self.assertFalse({"link", "img", "iframe", "object"} & set(page.tags))
        first = (Path(self.dir) / f"{stem}.html").read_bytes()
        self.assertNotIn(b"url(", first)
        self.assertNotIn(b"@import", first)
        self.assertEqual(self.report(stem).encode(), first)
        # Standard output carries the same page.
        self.assertEqual(run("hyp-report", stem, cwd=self.dir).stdout, first)

    def test_three_classes_of_the_generated_problem_without_test_data(self):
        run("gen_learn", "g", 3000, 7, cwd=self.dir)
        os.remove(Path(self.dir) / "g.test")
        run("vintrel", "-v0", "g", cwd=self.dir)
        page = self.check_against_programs("g", with_test=False)
        self.assertIn("Confusion matrix on the training data", page.texts.get("vintrel-report"))
        self.assertEqual(len(page.tables["confusion"]), 4)

    def test_hostile_names_show_as_text(self):
        d = Path(self.dir)
        (d / "h.names").write_text("'<script>', '&amp;'.\na: '<b>', 'x\"y'.\nn: continuous.\n")
        lines = [f"'<b>', {i % 10}, '<script>'." if i % 3 else f"'x\"y', {i % 10}, '&amp;'."
                 for i in range(40)]
        (d / "h.data").write_text("\n".join(lines) + "\n")
        (d / "h.test").write_text("\n".join(lines[:12]) + "\n")
        run("vintrel", "-v0", "h", cwd=self.dir)
        page = self.check_against_programs("h")
        self.assertNotIn("script", page.tags)
        self.assertNotIn("b", page.tags)
        texts = [c["text"] for r in page.tables["data"] for c in r[1]]
        self.assertIn("'<script>'", texts)
        self.assertIn("'&amp;'", texts)
        conds = [c for r in page.tables["rules"] for cell in r[1] for c in cell["conds"]]
        self.assertIn("a='x\"y'", conds)

    def test_mapped_names_show_as_the_user_wrote_them(self):
        # A stem of csv2stem whose column names and values needed tokens: the page shows the
        # user's strings, as hyp-show does.
        d = Path(self.dir)
        rows = [f"{i % 7},{'new york' if i % 3 else 'body'},{'yes' if i % 3 else 'no'}"
                for i in range(60)]
        (d / "m.csv").write_text("age (y),lives in,buys\n" + "\n".join(rows) + "\n")
        run("csv2stem", "m.csv", "m", cwd=self.dir)
        run("vintrel", "-v0", "m", cwd=self.dir)
        page = self.check_against_programs("m", with_test=False)
        conds = [c for r in page.tables["rules"] for cell in r[1] for c in cell["conds"]]
        self.assertIn("lives in=body", conds)

    def test_unordered_ruleset_states_its_strategy(self):
        stem = self.stem_from(SOURCE / "examples" / "votes")
        run("vintrel", "-v0", "-a", "unordered", stem, cwd=self.dir)
        page = Page(self.report(stem))
        self.assertIn("use_best_rule", page.texts["strategy"])

    def test_failures_leave_no_page(self):
        stem = self.stem_from(SOURCE / "examples" / "votes")
        p = run("hyp-report", "-o", "votes.html", stem, cwd=self.dir, status=1)
        self.assertIn(b"can't open concept file", p.stderr)
        run("vintrel", "-v0", stem, cwd=self.dir)
        os.remove(Path(self.dir) / "votes.data")
        p = run("hyp-report", "-o", "votes.html", stem, cwd=self.dir, status=1)
        self.assertIn(b"votes.data", p.stderr)
        p = run("hyp-report", "-o", "no/such/dir/votes.html", stem, cwd=self.dir, status=1)
        self.assertEqual(sorted(os.listdir(self.dir)), ["votes.hyp", "votes.names", "votes.test"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
