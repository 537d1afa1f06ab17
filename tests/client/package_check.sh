#!/usr/bin/env bash
# package_check.sh - CPack makes the packages of the build, named by the
# project's version, each holding exactly what a user installs.
#
# usage: package_check.sh CPACK BUILD_DIR WORK VERSION SYSTEM [EMULATOR...]
# SYSTEM is CMake's name of the system built for. Linux: the .deb (its
# fields and its content list from dpkg-deb, the dependencies computed by
# dpkg-shlibdeps, no error from lintian where it is installed) and the
# .tar.gz. Windows: the .zip, whose vorlanx.exe must
# run alone, with no DLL but the system's, under EMULATOR. Exits with 77
# (skipped) when a tool the packages need is not installed, naming it.
set -u
cpack=$1
build=$2
work=$3
version=$4
system=$5
shift 5
emulator=("$@")

skip() {
    echo "SKIPPED: $*"
    exit 77
}
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# same_list WHAT EXPECTED ACTUAL: two lists of names, one a line.
same_list() {
    if [ "$2" != "$3" ]; then
        fail "$1 differs from what it must hold:"
        diff -u --label expected --label actual <(echo "$2") <(echo "$3")
    fi
}

if [ "$system" = Windows ]; then
    generators=(ZIP)
else
    for tool in dpkg-deb dpkg-shlibdeps file; do
        command -v "$tool" >/dev/null ||
            skip "$tool is not installed (apt-get install dpkg-dev file)"
    done
    generators=(DEB TGZ)
fi

rm -rf "$work"
mkdir -p "$work"
for generator in "${generators[@]}"; do
    if ! log=$("$cpack" --config "$build/CPackConfig.cmake" -G "$generator" -B "$work" 2>&1); then
        echo "$log"
        fail "cpack -G $generator"
    fi
done

if [ "$system" = Windows ]; then
    zip=$work/vorlanx-$version-win64.zip
    if [ -f "$zip" ]; then
        top=vorlanx-$version-win64
        same_list "$(basename "$zip")" \
            "$(printf '%s\n' "$top/README.txt" "$top/vorlanx.exe" "$top/vorlanx.txt")" \
            "$(cd "$work" && cmake -E tar tf "$zip" | grep -v '/$' | LC_ALL=C sort)"
        mkdir "$work/unpacked"
        (cd "$work/unpacked" && cmake -E tar xf "$zip")
        exe=$work/unpacked/$top/vorlanx.exe
        # Statically linked: the system's own DLLs and nothing of the toolchain.
        if command -v x86_64-w64-mingw32-objdump >/dev/null; then
            dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | LC_ALL=C sort)
            same_list "the DLLs vorlanx.exe needs" "$(printf '%s\n' KERNEL32.dll msvcrt.dll)" "$dlls"
        else
            echo "note: x86_64-w64-mingw32-objdump is missing; the DLL list is not checked"
        fi
        help=$("${emulator[@]}" "$exe" -h 2>&1 >/dev/null)
        status=$?
        [ "$status" -eq 1 ] && [[ $help == Usage:* ]] ||
            fail "the packed vorlanx.exe -h gave status $status and: ${help%%$'\n'*}"
    else
        fail "no package $zip"
    fi
else
    deb=$(cd "$work" && echo vorlanx_"$version"_*.deb)
    if [ -f "$work/$deb" ]; then
        same_list "$deb" "$(printf '%s\n' ./usr/ ./usr/bin/ ./usr/bin/vorlanx ./usr/share/ \
            ./usr/share/doc/ ./usr/share/doc/vorlanx/ ./usr/share/doc/vorlanx/changelog.gz \
            ./usr/share/doc/vorlanx/copyright ./usr/share/man/ ./usr/share/man/man1/ \
            ./usr/share/man/man1/vorlanx.1.gz)" \
            "$(dpkg-deb -c "$work/$deb" | awk '{print $6}' | LC_ALL=C sort)"
        [ "$(dpkg-deb -f "$work/$deb" Package)" = vorlanx ] || fail "$deb: Package is not vorlanx"
        [ "$(dpkg-deb -f "$work/$deb" Version)" = "$version" ] || fail "$deb: Version is not $version"
        [ -n "$(dpkg-deb -f "$work/$deb" Maintainer)" ] || fail "$deb has no Maintainer"
        [[ $(dpkg-deb -f "$work/$deb" Description) == *"Compact RINEX"* ]] ||
            fail "$deb: the Description does not say what the program does"
        # What the program links is computed, not written down: libc at least.
        [[ $(dpkg-deb -f "$work/$deb" Depends) == *libc6* ]] ||
            fail "$deb: Depends is '$(dpkg-deb -f "$work/$deb" Depends)', without libc6"
        if command -v lintian >/dev/null; then
            # Warnings and notes are shown; an error fails the package.
            lint=$(lintian --fail-on error "$work/$deb" 2>&1)
            lint_status=$?
            grep -v '^running with root privileges' <<<"$lint" | sed 's/^/    lintian: /'
            [ "$lint_status" -eq 0 ] || fail "lintian found errors in $deb"
        else
            echo "note: lintian is not installed; the .deb is not checked against Debian's policy"
        fi
        [ "$(dpkg-deb --fsys-tarfile "$work/$deb" | tar -xOf - ./usr/share/man/man1/vorlanx.1.gz |
            gzip -dc | head -n 1)" = "$(head -n 1 "$(dirname "$0")/../../man/vorlanx.1")" ] ||
            fail "$deb: the manual page is not man/vorlanx.1"
    else
        fail "no package vorlanx_${version}_*.deb in $work"
    fi
    tgz=$work/vorlanx-$version-Linux.tar.gz
    if [ -f "$tgz" ]; then
        top=vorlanx-$version-Linux
        same_list "$(basename "$tgz")" "$(printf '%s\n' "$top/bin/vorlanx" \
            "$top/share/doc/vorlanx/changelog.gz" "$top/share/doc/vorlanx/copyright" \
            "$top/share/man/man1/vorlanx.1.gz")" \
            "$(tar -tzf "$tgz" | grep -v '/$' | LC_ALL=C sort)"
    else
        fail "no package $tgz"
    fi
fi
[ "$failures" -eq 0 ] || exit 1
echo "PASS: $(cd "$work" && ls vorlanx[-_]"$version"* | tr '\n' ' ')"
rm -rf "$work"
