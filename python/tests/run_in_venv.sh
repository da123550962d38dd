#!/bin/sh
# Installs the module with pip into a virtual environment that sees the
# system's packages, offline, and runs its tests there against the program.
# Exits with 77 (skipped) when the system's Python lacks numpy, pybind11,
# venv or pip.
#
#   run_in_venv.sh BUILD-DIR TRITREE-PROGRAM
set -eu
build=$1
program=$2
here=$(cd "$(dirname "$0")/.." && pwd)
python=/usr/bin/python3
if ! "$python" -c 'import numpy, pybind11, venv, pip, pytest' 2>/dev/null; then
  echo "skipped: $python lacks numpy, pybind11, venv, pip or pytest"
  exit 77
fi
mkdir -p "$build"
[ -x "$build/venv/bin/python" ] || "$python" -m venv --system-site-packages "$build/venv"
TRITREE_CMAKE_BUILD_DIR="$build/cmake" \
  "$build/venv/bin/python" -m pip install --no-build-isolation --no-index --no-deps --quiet "$here"
cd "$build"
TRITREE_PROGRAM=$program exec "$build/venv/bin/python" -m pytest -q -p no:cacheprovider "$here/tests"
