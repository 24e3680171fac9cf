#!/usr/bin/env bash
# Installs the Debian packages that building and testing the workbench needs, and only those
# that are missing. As root it runs apt-get; otherwise it stops (status 1) with the exact
# command to run, unless --sudo is given, in which case it runs that command through sudo.
# On a machine without dpkg it checks nothing and leaves finding the tools to CMake.
# `make test` and the CI entry point (.ci/run) both run it. `make demo` needs none of these
# beyond a C++ compiler and CMake.
set -euo pipefail

# One Debian package per line; add new ones here.
packages=(
  cmake
  make
  g++
  libgtest-dev
  libbenchmark-dev
  clang
  libclang-rt-dev
  # hyp-show -j (JSON output), and the SQLite database the tests of hyp-show -q run on.
  nlohmann-json3-dev
  sqlite3
  # csv2stem's CSV reader.
  libcsv-dev
  # The Python package, for the system interpreter /usr/bin/python3.
  python3-dev
  pybind11-dev
  python3-pybind11
  python3-numpy
  python3-pandas
  python3-sklearn
  python3-pytest
  python3-dask
  python3-distributed
  # The browser that opens hyp-report's page in a test.
  chromium
  # The wheel, built without network access and installed into a virtual environment.
  python3-build
  python3-venv
  python3-setuptools
  python3-wheel
)

use_sudo=0
[ "${1:-}" = "--sudo" ] && use_sudo=1

command -v dpkg-query >/dev/null || exit 0

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "installing: ${missing[*]}"
  apt-get update -qq && apt-get install -y -qq "${missing[@]}"
elif [ $use_sudo -eq 1 ]; then
  echo "installing: ${missing[*]}"
  sudo apt-get update -qq && sudo apt-get install -y -qq "${missing[@]}"
else
  echo "missing packages: ${missing[*]}" >&2
  echo "install them with: sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
