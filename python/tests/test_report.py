"""The notebook view of a fitted estimator, drawn by the same generator as hyp-report's page,
and the learner's progress through logging with verbose=1."""

import logging
import re

import pandas as pd

from vintrel import RuleClassifier, write_stem

from conftest import EXAMPLES, copy_stem, read_stem, run

ROW = re.compile(r'<tr class="(?:rule|default)">(.*?)</tr>')
RULE = re.compile(r'<td class="class">.*?</td><td class="conds">.*?</td>')
POS_NEG = re.compile(r'<td class="n pos">(.*?)</td><td class="n neg">(.*?)</td>')


def rows(html):
    """Per row of the rules table: its class and conditions (as HTML) and its count pairs."""
    return [(RULE.search(r).group(0), POS_NEG.findall(r)) for r in ROW.findall(html)]


def test_notebook_rules_table_is_the_pages_with_the_training_counts(tmp_path):
    stem = copy_stem(EXAMPLES / "votes", tmp_path)
    X, y, _ = read_stem(stem)
    est = RuleClassifier().fit(X, y)
    est.export_hyp(f"{stem}.hyp")
    page = run("hyp-report", stem)
    view = est._repr_html_()
    assert view.startswith('<div class="vintrel-report"><style>')
    assert "<script" not in view
    got, want = rows(view), rows(page)
    assert len(got) == est.rules_.count(" IF ") == len(want)
    # The ruleset's own counts are those of its recount on the training data.
    assert [(r, counts[0]) for r, counts in got] == [(r, counts[0]) for r, counts in want]


def test_unfitted_estimator_keeps_scikit_learns_view_and_names_are_escaped():
    assert "sk-" in RuleClassifier()._repr_html_()
    X = pd.DataFrame({"a": ["<b>", "<b>", "&amp;", "&amp;"] * 3})
    est = RuleClassifier().fit(X, ["<script>", "<script>", "x&y", "x&y"] * 3)
    view = est._repr_html_()
    assert "<script" not in view and "<b>" not in view
    assert "&#39;&lt;script&gt;&#39;" in view and "&#39;x&amp;y&#39;" in view


def test_notebook_view_of_a_mapped_frame_shows_the_users_names_as_hyp_report(tmp_path):
    X = pd.DataFrame({"home city": ["new york", "body", "new york"] * 8,
                      "smoker": ["yes", "no", "no"] * 8})
    y = ["yes", "no", "yes"] * 8
    est = RuleClassifier().fit(X, y)
    assert "home_city" in est.rules_
    stem = tmp_path / "m"
    write_stem(stem, X, y)
    est.export_hyp(f"{stem}.hyp")
    view, page = est._repr_html_(), run("hyp-report", stem)
    assert "home city=body" in view and "home_city" not in view and "body_2" not in view
    assert [r for r, _ in rows(view)] == [r for r, _ in rows(page)]


def test_verbose_fit_logs_progress(caplog):
    X, y, _ = read_stem(EXAMPLES / "votes")
    with caplog.at_level(logging.INFO, logger="vintrel"):
        RuleClassifier().fit(X, y)
        assert caplog.records == []
        RuleClassifier(verbose=1).fit(X, y)
    texts = [r.getMessage() for r in caplog.records if r.name == "vintrel"]
    assert texts[0].startswith("class 1 of 1 (republican), covering pass: 0 rules, 112 to cover")
    assert re.fullmatch(r"learned 1 rule in \d+\.\d s", texts[-1])
