#!/bin/sh
# wine_run.sh - runs a Windows program under wine for the tests of the
# windows preset (its CMAKE_CROSSCOMPILING_EMULATOR).
#
#   wine_run.sh PREFIX [PROGRAM.exe [ARGUMENT...]]
#
# PREFIX is the wine prefix (the Windows folder tree wine keeps), a folder in
# the build tree. It is made once, with wineboot, under a lock, so that runs
# started together wait for one another instead of each making it half; its
# notes go to PREFIX.log. Without PROGRAM that is all: the build does it
# first, so that no test with a time limit waits for it. Wine's own messages
# are switched off, so that the program's standard error holds only what the
# program wrote. Standard input and output, the arguments and the exit status
# pass through.
set -eu
if [ $# -lt 1 ]; then
    echo "usage: $0 PREFIX [PROGRAM [ARGUMENT...]]" >&2
    exit 2
fi
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64
# No Mono and no Gecko: nothing here needs them, and wineboot would try to
# fetch them.
export WINEDLLOVERRIDES="mscoree=;mshtml="
if [ ! -e "$prefix/.vorlanx-ready" ]; then
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        if [ ! -e "$prefix/.vorlanx-ready" ]; then
            rm -rf "$prefix"
            wineboot -i >"$prefix.log" 2>&1 </dev/null
            touch "$prefix/.vorlanx-ready"
        fi
    ) 9>"$prefix.lock"
fi
[ $# -eq 0 ] || exec wine "$@"
