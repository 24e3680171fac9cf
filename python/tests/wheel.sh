#!/usr/bin/env bash
# Builds the package's wheel from a copy of the sources (python3 -m build, no network) and
# installs it into a fresh virtual environment that sees the system's packages, so that the
# Python tests run against the installed package. Usage: wheel.sh SOURCE_DIR WORK_DIR PYTHON
set -euo pipefail
src=$1 work=$2 python=$3
rm -rf "$work"
mkdir -p "$work/src"
cp -r "$src/pyproject.toml" "$src/setup.py" "$src/README.md" "$src/CMakeLists.txt" "$src/code" \
  "$work/src/"
mkdir -p "$work/src/python"
cp -r "$src/python/vintrel" "$src/python/"*.cpp "$src/python/"*.h "$work/src/python/"
(cd "$work/src" && "$python" -m build --no-isolation --wheel --outdir "$work/dist" >"$work/build.log" 2>&1) ||
  { cat "$work/build.log"; exit 1; }
if grep -E ":[0-9]+:[0-9]+: warning:" "$work/build.log"; then echo "the wheel's build gave warnings"; exit 1; fi
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/pip" install --no-index --quiet "$work"/dist/vintrel-*.whl
# The package the tests import is the installed one.
cd "$work" && "$work/venv/bin/python" - "$work/venv" <<'PY'
import sys, vintrel
assert vintrel.__file__.startswith(sys.argv[1]), vintrel.__file__
print("installed vintrel", vintrel.__version__, "in", sys.argv[1])
PY
