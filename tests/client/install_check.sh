#!/usr/bin/env bash
# install_check.sh - "cmake --install" must put the program, its documents
# and the library where users look for them, nothing else, and the
# installed program must run.
#
# usage: install_check.sh CMAKE BUILD_DIR PREFIX SYSTEM LIBDIR CONFIG [EMULATOR...]
# SYSTEM is CMake's name of the system built for, LIBDIR the library folder
# under the prefix (CMAKE_INSTALL_LIBDIR), CONFIG the build type in lower
# case (it names one file of the CMake package). Linux (and every other
# POSIX system): bin/vorlanx, the manual page compressed in share/man/man1,
# the copyright note and the changelog in share/doc/ of each of the three
# packages (vorlanx, libvorlanx1, libvorlanx-dev); include/vorlanx.h; in
# LIBDIR libvorlanx.a, libvorlanx.so.1.0.0 with its links libvorlanx.so.1 and
# libvorlanx.so, the CMake package and the pkg-config file. Windows:
# vorlanx.exe, README.txt and vorlanx.txt (the manual) side by side, the two
# texts with CR LF line ends, and include/ and lib/ with the static library
# alone. EMULATOR, with its options, runs the installed program of a cross
# build.
set -u
cmake=$1
build=$2
prefix=$3
system=$4
libdir=$5
config=$6
shift 6
emulator=("$@")
source_dir=$(dirname "$0")/../..

rm -rf "$prefix"
if ! log=$("$cmake" --install "$build" --prefix "$prefix" 2>&1); then
    echo "FAIL: $cmake --install $build --prefix $prefix"
    echo "$log"
    exit 1
fi
# skip, fail and the count of failures.
. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

# What a program using the library builds with, on every system.
library_files=(include/vorlanx.h "$libdir/cmake/vorlanx/vorlanxConfig.cmake"
               "$libdir/cmake/vorlanx/vorlanxConfigVersion.cmake"
               "$libdir/cmake/vorlanx/vorlanxTargets-$config.cmake"
               "$libdir/cmake/vorlanx/vorlanxTargets.cmake" "$libdir/libvorlanx.a"
               "$libdir/pkgconfig/vorlanx.pc")
if [ "$system" = Windows ]; then
    program=vorlanx.exe
    files=(README.txt vorlanx.exe vorlanx.txt "${library_files[@]}")
    # Wine gives the program its Windows path as argv[0].
    invoked=$("${emulator[@]}" winepath -w "$prefix/$program" </dev/null | tr -d '\r')
else
    program=bin/vorlanx
    files=(bin/vorlanx share/man/man1/vorlanx.1.gz "${library_files[@]}"
           "$libdir/libvorlanx.so -> libvorlanx.so.1" "$libdir/libvorlanx.so.1 -> libvorlanx.so.1.0.0"
           "$libdir/libvorlanx.so.1.0.0")
    for package in vorlanx libvorlanx1 libvorlanx-dev; do
        files+=("share/doc/$package/changelog.gz" "share/doc/$package/copyright")
    done
    invoked=$prefix/$program
fi

# Exactly these files and links (with their targets), nothing more.
installed=$(cd "$prefix" && find . -type f -printf '%P\n' -o -type l -printf '%P -> %l\n' |
            LC_ALL=C sort)
expected=$(printf '%s\n' "${files[@]}" | LC_ALL=C sort)
if [ "$installed" != "$expected" ]; then
    fail "the installed files differ from what must be there:"
    diff -u --label expected --label installed <(echo "$expected") <(echo "$installed")
fi
cmp -s "$prefix/include/vorlanx.h" "$source_dir/include/vorlanx.h" ||
    fail "include/vorlanx.h is not the public header"
# The header declares the functions dllimport on Windows unless
# VORLANX_STATIC_DEFINE is set, and there is no DLL: every user of the
# pkg-config file must compile with it (elsewhere only users of the static
# library, which pkg-config --static gives them).
if [ -f "$prefix/$libdir/pkgconfig/vorlanx.pc" ]; then
    if [ "$system" = Windows ]; then
        define_line=Cflags
    else
        define_line=Cflags.private
    fi
    grep -q "^$define_line: .*-DVORLANX_STATIC_DEFINE" "$prefix/$libdir/pkgconfig/vorlanx.pc" ||
        fail "vorlanx.pc has no -DVORLANX_STATIC_DEFINE in $define_line"
fi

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
    tr -d '\r' <"$prefix/README.txt" | cmp -s - "$source_dir/README.md" ||
        fail "README.txt is not README.md"
else
    for f in share/man/man1/vorlanx.1.gz share/doc/*/changelog.gz; do
        [ -f "$prefix/$f" ] && { gzip -t "$prefix/$f" || fail "$f is no gzip file"; }
    done
    if [ -f "$prefix/share/man/man1/vorlanx.1.gz" ]; then
        gzip -dc "$prefix/share/man/man1/vorlanx.1.gz" | cmp -s - "$source_dir/man/vorlanx.1" ||
            fail "the compressed page is not man/vorlanx.1"
    fi
fi
[ "$failures" -eq 0 ] || exit 1
echo "PASS: installed ${#files[@]} files under $prefix: ${files[*]}"
rm -rf "$prefix"
