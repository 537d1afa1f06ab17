#!/usr/bin/env bash
# install_check.sh - "cmake --install" must put the program and its
# documents where users look for them, nothing else, and the installed
# program must run.
#
# usage: install_check.sh CMAKE BUILD_DIR PREFIX SYSTEM [EMULATOR...]
# SYSTEM is CMake's name of the system built for. Linux (and every other
# POSIX system): bin/vorlanx, the manual page compressed in share/man/man1,
# the copyright note and the changelog in share/doc/vorlanx. Windows:
# vorlanx.exe, README.txt and vorlanx.txt (the manual) side by side, the two
# texts with CR LF line ends. EMULATOR, with its options, runs the installed
# program of a cross build.
set -u
cmake=$1
build=$2
prefix=$3
system=$4
shift 4
emulator=("$@")

rm -rf "$prefix"
if ! log=$("$cmake" --install "$build" --prefix "$prefix" 2>&1); then
    echo "FAIL: $cmake --install $build --prefix $prefix"
    echo "$log"
    exit 1
fi
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

if [ "$system" = Windows ]; then
    program=vorlanx.exe
    files=(README.txt vorlanx.exe vorlanx.txt)
    # Wine gives the program its Windows path as argv[0].
    invoked=$("${emulator[@]}" winepath -w "$prefix/$program" </dev/null | tr -d '\r')
else
    program=bin/vorlanx
    files=(bin/vorlanx share/doc/vorlanx/changelog.gz share/doc/vorlanx/copyright
           share/man/man1/vorlanx.1.gz)
    invoked=$prefix/$program
fi

# Exactly these files, nothing more.
installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
expected=$(printf '%s\n' "${files[@]}")
[ "$installed" = "$expected" ] || fail "installed [$(echo $installed)], expected [$(echo $expected)]"

if [ -f "$prefix/$program" ]; then
    [ -x "$prefix/$program" ] || fail "$prefix/$program is not executable"
    # The help text names the program as it was started and ends with status 1.
    help=$("${emulator[@]}" "$prefix/$program" -h 2>&1 >/dev/null)
    status=$?
    help=${help%%$'\n'*}
    if [ "$status" -ne 1 ] || [ "${help%$'\r'}" != "Usage: $invoked [file] [-] [-f] [-h]" ]; then
        fail "the installed $program -h gave status $status and: $help"
    fi
fi

if [ "$system" = Windows ]; then
    for f in README.txt vorlanx.txt; do
        [ -f "$prefix/$f" ] || continue
        lines=$(tr -cd '\n' <"$prefix/$f" | wc -c)
        crlf=$(grep -c $'\r$' "$prefix/$f")
        [ "$lines" -gt 0 ] && [ "$crlf" -eq "$lines" ] || fail "$f: $crlf of $lines lines end in CR LF"
        ! grep -q $'[\b\033]' "$prefix/$f" || fail "$f holds backspaces or escape sequences"
    done
    grep -q $'^NAME\r$' "$prefix/vorlanx.txt" || fail "vorlanx.txt has no NAME section"
    tr -d '\r' <"$prefix/README.txt" | cmp -s - "$(dirname "$0")/../../README.md" ||
        fail "README.txt is not README.md"
else
    for f in share/man/man1/vorlanx.1.gz share/doc/vorlanx/changelog.gz; do
        [ -f "$prefix/$f" ] && { gzip -t "$prefix/$f" || fail "$f is no gzip file"; }
    done
    if [ -f "$prefix/share/man/man1/vorlanx.1.gz" ]; then
        gzip -dc "$prefix/share/man/man1/vorlanx.1.gz" | cmp -s - "$(dirname "$0")/../../man/vorlanx.1" ||
            fail "the compressed page is not man/vorlanx.1"
    fi
fi
[ "$failures" -eq 0 ] || exit 1
echo "PASS: installed ${files[*]} under $prefix"
rm -rf "$prefix"
