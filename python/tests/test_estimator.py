"""The estimator against the learner program: the same rulesets on the bundled examples and
on generated data, the same predictions as the predictor program, scikit-learn's estimator
checks, pickling, learning twice in one process, and cross-validation in worker processes."""

import os
import pickle
import subprocess
import sys
import textwrap
from pathlib import Path

import numpy as np
import pandas as pd
import pytest
from sklearn.model_selection import cross_val_score

import vintrel
from vintrel import RuleClassifier, write_stem

from conftest import (DATA, EXAMPLES, HERE, SOURCE, copy_stem, failed_estimator_checks,
                      predicted_classes, read_stem, run)


def learned_by_program(stem, *options):
    run("vintrel", "-v", "0", *options, stem)
    return stem.with_name(stem.name + ".hyp").read_text()


def fit_frame(stem, ext=".data", **params):
    X, y, w = read_stem(stem, ext)
    return RuleClassifier(**params).fit(X, y, sample_weight=None if (w == 1).all() else w)


# soybean: classes of equal frequency, whose order in the class list decides their order.
@pytest.mark.parametrize("stem", [EXAMPLES / "weather", EXAMPLES / "mail", EXAMPLES / "credit",
                                  DATA / "soybean"], ids=lambda p: p.name)
def test_same_rules_as_the_learner_program_on_the_bundled_examples(tmp_path, stem):
    local = copy_stem(stem, tmp_path)
    est = fit_frame(local)
    assert est.rules_ == learned_by_program(local)
    assert list(est.classes_) == sorted(est.classes_)


def test_categorical_labels_give_the_class_list_its_order():
    X = pd.DataFrame({"x": [1.0, 2.0, 3.0, 4.0, 5.0, 6.0]})
    y = ["b", "a", "c", "b", "a", "c"]
    given = RuleClassifier(class_ordering="given", simplify=False)
    # The last class of the list is the default of an ordered ruleset.
    assert given.fit(X, y).rules_.splitlines()[-2].startswith("c ")
    cat = pd.Categorical(y, categories=["c", "a", "b"])
    est = given.fit(X, cat)
    assert est.rules_.splitlines()[-2].startswith("b ")
    assert list(est.classes_) == ["a", "b", "c"]


def generated(n, seed):
    """A frame of every column kind with missing values, and labels that a few rules with
    noise decide."""
    rng = np.random.default_rng(seed)
    # Numbers of 0 to 12 decimals, so that their texts take every length.
    x = np.array([round(v, int(d)) for v, d in zip(rng.normal(50, 20, n), rng.integers(0, 13, n))])
    x[rng.random(n) < 0.05] = np.nan
    color = rng.choice(["red", "green", "blue", "low-fat"], n)
    size = pd.Categorical(rng.choice(["S", "M", "L"], n), categories=["S", "M", "L"])
    count = rng.integers(0, 100, n)
    words = [list(rng.choice(["cheap", "buy", "now", "meet", "noon", "3"], rng.integers(0, 4)))
             for _ in range(n)]
    X = pd.DataFrame({"x": x, "color": color, "size": size, "count": count, "words": words})
    X.loc[rng.random(n) < 0.03, "color"] = None
    y = np.where((np.nan_to_num(x) > 60) & (color != "blue"), "hi",
                 np.where(np.array(["cheap" in w for w in words]) | (count < 10), "spam", "lo"))
    flip = rng.random(n) < 0.05
    y[flip] = rng.choice(["hi", "lo", "spam"], flip.sum())
    return X, y


def test_same_rules_and_predictions_as_the_programs_on_10000_weighted_generated_rows(tmp_path):
    X, y = generated(10000, 1)
    w = np.random.default_rng(9).uniform(0.2, 3, len(y)).round(3)
    Xt, yt = generated(2000, 2)
    stem = tmp_path / "gen"
    write_stem(stem, X, y, sample_weight=w)
    write_stem(tmp_path / "test", Xt, yt)
    (tmp_path / "test.data").rename(tmp_path / "gen.test")
    est = RuleClassifier().fit(X, y, sample_weight=w)
    assert est.rules_ == learned_by_program(stem)
    out = run("hyp-predict", "-v", "0", stem)
    assert list(est.predict(Xt)) == predicted_classes(out)


@pytest.mark.parametrize("params, options", [
    ({"class_ordering": "unordered"}, ["-a", "unordered"]),
    ({"class_ordering": "mdl", "optimizations": 1}, ["-a", "mdl", "-O", "1"]),
    ({"simplify": False, "min_coverage": 3}, ["-S", "-F", "3"]),
    ({"loss_ratio": 2.0, "eq_negations": True, "add_redundancy": True}, ["-L", "2", "-!", "n", "-A"]),
    ({"max_decompression": 8.0, "mdl_theory_factor": 0.5, "max_sample": 600},
     ["-D", "8", "-I", "0.5", "-M", "600"]),
    # The plain paths learn what the fast ones learn.
    ({"fast_searches": False}, []),
])
def test_settings_act_as_the_learner_program_options(tmp_path, params, options):
    X, y = generated(1500, 3)
    write_stem(tmp_path / "gen", X, y)
    assert RuleClassifier(**params).fit(X, y).rules_ == learned_by_program(tmp_path / "gen",
                                                                           *options)


def test_defaults_are_the_library_settings_tables():
    table = vintrel.vintrel_core.default_settings()
    params = RuleClassifier().get_params()
    shared = [k for k in params if k in table]
    assert len(shared) == 11
    for k in shared:
        given = params[k]
        assert (vintrel.CLASS_ORDERINGS[given] if k == "class_ordering" else given) == table[k], k


def test_threads_learn_what_one_thread_learns(tmp_path):
    X, y = generated(7000, 5)
    write_stem(tmp_path / "gen", X, y)
    assert RuleClassifier(n_threads=8).fit(X, y).rules_ == learned_by_program(tmp_path / "gen",
                                                                              "-T", "1")
    with pytest.raises(ValueError, match="n_threads must be a whole number of 1 or more"):
        RuleClassifier(n_threads=0).fit(X, y)


def test_estimator_checks():
    assert failed_estimator_checks(RuleClassifier()) == []


def test_pickled_estimator_holds_texts_and_predicts_the_same(tmp_path):
    X, y = generated(800, 4)
    est = RuleClassifier().fit(X, y)
    back = pickle.loads(pickle.dumps(est))
    assert back.rules_ == est.rules_ and back.names_ == est.names_
    np.testing.assert_array_equal(back.predict(X), est.predict(X))
    est.export_hyp(tmp_path / "g.hyp")
    est.export_names(tmp_path / "g.names")
    again = RuleClassifier.from_hyp(tmp_path / "g.hyp", tmp_path / "g.names")
    np.testing.assert_array_equal(again.predict(X.to_numpy(dtype=object)), est.predict(X))


FRESH = textwrap.dedent("""
    import pickle, sys
    from test_estimator import generated
    from vintrel import RuleClassifier
    X, y = generated(600, int(sys.argv[1]))
    sys.stdout.write(RuleClassifier(class_ordering=sys.argv[2]).fit(X, y).rules_)
""")


def test_learning_twice_in_one_process_equals_fresh_processes():
    first = RuleClassifier(class_ordering="mdl").fit(*generated(600, 5))
    second = RuleClassifier().fit(*generated(600, 6))
    package = Path(vintrel.__file__).resolve().parent.parent
    env = dict(os.environ, PYTHONPATH=str(package))
    fresh = [subprocess.run([sys.executable, "-c", FRESH, str(seed), order], check=True,
                            capture_output=True, text=True, cwd=str(HERE), env=env).stdout
             for seed, order in ((5, "mdl"), (6, "freq"))]
    assert [first.rules_, second.rules_] == fresh


def test_cross_validation_in_worker_processes_equals_serial():
    X, y = generated(1200, 7)
    serial = cross_val_score(RuleClassifier(), X, y, cv=4)
    parallel = cross_val_score(RuleClassifier(), X, y, cv=4, n_jobs=4)
    np.testing.assert_array_equal(serial, parallel)


def test_cross_validation_on_a_dask_cluster_equals_serial():
    distributed = pytest.importorskip("distributed")
    import joblib
    X, y = generated(1200, 7)
    serial = cross_val_score(RuleClassifier(), X, y, cv=4)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster):
        with joblib.parallel_backend("dask"):
            on_cluster = cross_val_score(RuleClassifier(), X, y, cv=4, n_jobs=-1)
    np.testing.assert_array_equal(serial, on_cluster)


def test_threads_share_the_library_under_its_lock():
    import joblib
    X, y = generated(1200, 8)
    serial = cross_val_score(RuleClassifier(), X, y, cv=4)
    with joblib.parallel_backend("threading"):
        threaded = cross_val_score(RuleClassifier(), X, y, cv=4, n_jobs=4)
    np.testing.assert_array_equal(serial, threaded)


def test_trace_lines_and_diagnostics_reach_pythons_streams(capsys):
    X = pd.DataFrame({"c": ["p", "q", "p", "q"]})
    RuleClassifier(verbose=1).fit(X, ["p", "n", "p", "n"])
    captured = capsys.readouterr()
    assert "// classes in increasing frequency order:\n" in captured.out
    RuleClassifier().fit(X, ["p", "n", "p", "n"])
    assert "// " not in capsys.readouterr().out
    # The library's located reports, as the programs give them.
    with pytest.raises(vintrel.LibraryError):
        RuleClassifier(grammar="body --> x <= .\n").fit(X, ["p", "n", "p", "n"])
    assert "\ngrammar:1: expected the token '.' but saw '<='" in "\n" + capsys.readouterr().err


WEATHER_GRAMMAR = """\
body --> body_conds.
body_conds --> cond, body_conds | .
cond --> cond_outlook | cond_humidity.
! cond --> windy = true.
"""


def test_grammar_text_acts_as_the_learner_programs_grammar_file(tmp_path):
    local = copy_stem(EXAMPLES / "weather", tmp_path)
    (tmp_path / "w.gram").write_text(WEATHER_GRAMMAR)
    est = fit_frame(local, grammar=WEATHER_GRAMMAR)
    assert est.rules_ == learned_by_program(local, "-g", tmp_path / "w.gram")
    assert "humidity >= 85" in est.rules_
