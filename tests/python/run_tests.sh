#!/usr/bin/env bash
# run_tests.sh - builds the Python module with Debian's interpreter into a
# virtual environment of the build tree and runs its unittest tests.
#
# usage: run_tests.sh SOURCE_DIR WORK_DIR CORPUS_DIR SIMD
# The module is installed from a copy of the files it is built from (the
# package, the library's sources and headers, setup.py, pyproject.toml)
# under WORK_DIR, so that the build writes nothing into the source tree;
# that copy keeps its build/ folder, and a run with nothing changed compiles
# nothing. SIMD (ON or OFF, CMake's VORLANX_SIMD) builds the vector reader
# or the portable reader alone, as the library under test is built.
# Exits with 77 (skipped) when /usr/bin/python3, its venv module, setuptools
# 61 or later, wheel, its C headers or its C compiler is missing.
set -u
source_dir=$1
work=$2
corpus=$3
simd=$4
python=/usr/bin/python3

skip() {
    echo "SKIPPED: $* (Debian: apt-get install python3-setuptools python3-wheel python3-dev python3-venv)"
    exit 77
}

[ -x "$python" ] || skip "$python is not installed"
"$python" - <<'CHECK' || skip "$python cannot build the module (see above)"
import os, shutil, sys, sysconfig
problems = []
try:
    import setuptools
    if int(setuptools.__version__.split(".")[0]) < 61:
        problems.append("setuptools %s is older than 61" % setuptools.__version__)
except ImportError:
    problems.append("no setuptools")
try:
    import wheel  # noqa: F401  (setuptools before 70.1 builds wheels with it)
except ImportError:
    try:
        import setuptools.command.bdist_wheel  # noqa: F401
    except ImportError:
        problems.append("no wheel")
if not os.path.exists(os.path.join(sysconfig.get_paths()["include"], "Python.h")):
    problems.append("no C headers (Python.h)")
compiler = (sysconfig.get_config_var("CC") or "cc").split()[0]
if shutil.which(compiler) is None:
    problems.append("no C compiler %s" % compiler)
for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
CHECK

venv=$work/venv
if ! "$venv/bin/python" -c "import sys" 2>/dev/null; then
    rm -rf "$venv"
    "$python" -m venv --system-site-packages "$venv" || skip "$python -m venv cannot make a virtual environment"
fi

# The copy to build from: files removed from the source tree go, the
# others keep their times, which tells setup.py what is to be compiled.
copy=$work/source
mkdir -p "$copy"
rm -rf "$copy/python" "$copy/lib" "$copy/include"
cp -p "$source_dir/pyproject.toml" "$source_dir/setup.py" "$copy/" &&
    cp -Rp "$source_dir/python" "$source_dir/lib" "$source_dir/include" "$copy/" || exit 1

echo "installing the module into $venv"
if ! VORLANX_SIMD=$simd "$venv/bin/python" -m pip install --quiet --no-build-isolation --no-deps --no-index \
        --no-cache-dir --disable-pip-version-check --force-reinstall "$copy"; then
    echo "FAIL: pip install of the module"
    exit 1
fi

cd "$source_dir/tests/python" || exit 1
PYTHONDONTWRITEBYTECODE=1 VORLANX_CORPUS_DIR=$corpus exec "$venv/bin/python" -m unittest -v
