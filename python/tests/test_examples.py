"""The walk-through in examples/ and the Python examples of the README run as they stand."""

import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

import vintrel

from conftest import EXAMPLES, SOURCE

PACKAGE = Path(vintrel.__file__).resolve().parent.parent
README_BLOCKS = re.findall(r"```python\n(.*?)```", (SOURCE / "README.md").read_text(), re.S)


def run_python(args, cwd):
    env = dict(os.environ, PYTHONPATH=str(PACKAGE))
    p = subprocess.run([sys.executable, *args], capture_output=True, text=True, cwd=cwd, env=env,
                       timeout=240)
    assert p.returncode == 0, p.stderr
    return p.stdout


def test_credit_walk_through_learns_tests_and_cross_validates(tmp_path):
    out = run_python([str(EXAMPLES / "credit.py")], tmp_path)
    assert "good " in out and "\n.\n" in out
    assert re.search(r"accuracy on credit.test: 0\.\d+", out)
    assert re.search(r"5-fold accuracies:( 0\.\d+){5}", out)


@pytest.mark.parametrize("block", README_BLOCKS, ids=[f"readme{k}" for k in range(len(README_BLOCKS))])
def test_readme_python_examples_run(tmp_path, block):
    run_python(["-c", block], tmp_path)
