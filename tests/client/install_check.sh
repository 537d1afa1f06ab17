#!/usr/bin/env bash
# install_check.sh - "cmake --install" must put the program and its manual
# page where users look for them, and the installed program must run.
#
# usage: install_check.sh CMAKE BUILD_DIR PREFIX [EMULATOR...]
# EMULATOR, with its options, runs the installed program of a cross build.
set -u
cmake=$1
build=$2
prefix=$3
shift 3
emulator=("$@")

rm -rf "$prefix"
if ! log=$("$cmake" --install "$build" --prefix "$prefix" 2>&1); then
    echo "FAIL: $cmake --install $build --prefix $prefix"
    echo "$log"
    exit 1
fi
failures=0
for f in bin/vorlanx share/man/man1/vorlanx.1; do
    if [ ! -f "$prefix/$f" ]; then
        echo "FAIL: $prefix/$f was not installed"
        failures=$((failures + 1))
    fi
done
if [ -f "$prefix/bin/vorlanx" ]; then
    [ -x "$prefix/bin/vorlanx" ] || { echo "FAIL: $prefix/bin/vorlanx is not executable"; failures=$((failures + 1)); }
    # The help text names the program as it was started and ends with status 1.
    help=$("${emulator[@]}" "$prefix/bin/vorlanx" -h 2>&1 >/dev/null)
    status=$?
    if [ "$status" -ne 1 ] || [ "${help%%$'\n'*}" != "Usage: $prefix/bin/vorlanx [file] [-] [-f] [-h]" ]; then
        echo "FAIL: the installed vorlanx -h gave status $status and:"
        echo "$help"
        failures=$((failures + 1))
    fi
fi
[ "$failures" -eq 0 ] || exit 1
echo "PASS: installed $prefix/bin/vorlanx and $prefix/share/man/man1/vorlanx.1"
rm -rf "$prefix"
