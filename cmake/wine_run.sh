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
# pass through (see below for runs that wine itself fails).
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
[ $# -eq 0 ] && exit 0

# Wine itself now and then fails a run that the program got right: a client
# that meets the wine server as it shuts down ("wine client error: ...
# Connection reset by peer"), or glibc's loader asserting as a wine process
# exits ("Inconsistency detected by ld.so"). Such a run is made again, up to
# twice, when standard input can be read again from its start (a file or a
# device, not a pipe or a terminal). Standard error is held in a file until
# the run is known to be the program's own, and so is standard output when it
# goes to a file; output to a pipe or a device goes straight on, so that the program sees
# a reader that stops early as it would without wine (a retried run may then
# repeat it). A run that fails in any other way is passed on as it is.
kind() { stat -L -c %F "/proc/self/fd/$1" 2>/dev/null || echo unknown; }
[ -t 0 ] && exec wine "$@"
case $(kind 0) in
    "regular file"|"regular empty file"|"character special file") ;;
    *) exec wine "$@" ;;
esac
case $(kind 1) in
    "regular file"|"regular empty file") hold_output=yes ;;
    *) hold_output=no ;;
esac
held=$(mktemp -d "${TMPDIR:-/tmp}/vorlanx-wine.XXXXXX")
trap 'rm -rf "$held"' EXIT
exec 3<&0
attempt=1
while :; do
    status=0
    # Opening /proc/self/fd/3 opens the input file afresh, at its start.
    if [ "$hold_output" = yes ]; then
        wine "$@" </proc/self/fd/3 3<&- >"$held/out" 2>"$held/err" || status=$?
    else
        wine "$@" </proc/self/fd/3 3<&- 2>"$held/err" || status=$?
    fi
    if [ "$status" -ne 0 ] && [ "$attempt" -lt 3 ] &&
       grep -q -e '^wine client error' -e '^Inconsistency detected by ld\.so' "$held/err"; then
        echo "wine_run.sh: wine failed (attempt $attempt), running again: $(head -c 200 "$held/err")" >>"$prefix.log"
        attempt=$((attempt + 1))
        continue
    fi
    break
done
[ "$hold_output" = no ] || cat "$held/out"
cat "$held/err" >&2
exit "$status"
