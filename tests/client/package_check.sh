#!/usr/bin/env bash
# package_check.sh - CPack makes the packages of the build, named by the
# project's version, each holding exactly what a user installs.
#
# usage: package_check.sh CPACK BUILD_DIR WORK VERSION SYSTEM LIBDIR CONFIG [EMULATOR...]
# SYSTEM is CMake's name of the system built for, LIBDIR the library folder
# under the prefix (CMAKE_INSTALL_LIBDIR), CONFIG the build type in lower
# case. Linux: three .deb packages, vorlanx (the program), libvorlanx1 (the
# shared library) and libvorlanx-dev (what programs using it build with):
# their fields and content lists from dpkg-deb, the dependencies computed by
# dpkg-shlibdeps, the shlibs and triggers files of the library, no error
# from lintian where it is installed; and the .tar.gz of everything.
# Windows: the .zip, whose vorlanx.exe must run alone, with no DLL but the
# system's, under EMULATOR. Exits with 77 (skipped) when a tool the packages
# need is not installed, naming it.
set -u
cpack=$1
build=$2
work=$3
version=$4
system=$5
libdir=$6
config=$7
shift 7
emulator=("$@")
source_dir=$(dirname "$0")/../..

# skip, fail and the count of failures.
. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
# same_list WHAT EXPECTED ACTUAL: two lists of names, one a line.
same_list() {
    if [ "$2" != "$3" ]; then
        fail "$1 differs from what it must hold:"
        diff -u --label expected --label actual <(echo "$2") <(echo "$3")
    fi
}
# sorted NAME...: the names, one a line, in byte order.
sorted() {
    printf '%s\n' "$@" | LC_ALL=C sort
}

# What a program using the library builds with, under the prefix.
library_files=(include/vorlanx.h "$libdir/cmake/vorlanx/vorlanxConfig.cmake"
               "$libdir/cmake/vorlanx/vorlanxConfigVersion.cmake"
               "$libdir/cmake/vorlanx/vorlanxTargets-$config.cmake"
               "$libdir/cmake/vorlanx/vorlanxTargets.cmake" "$libdir/libvorlanx.a"
               "$libdir/pkgconfig/vorlanx.pc")

if [ "$system" = Windows ]; then
    generators=(ZIP)
else
    for tool in dpkg-deb dpkg-shlibdeps file readelf; do
        command -v "$tool" >/dev/null ||
            skip "$tool is not installed (apt-get install dpkg-dev file binutils)"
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
            "$(sorted README.txt vorlanx.exe vorlanx.txt "${library_files[@]}" | sed "s|^|$top/|")" \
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
        cmp -s "$work/unpacked/$top/include/vorlanx.h" "$source_dir/include/vorlanx.h" ||
            fail "$(basename "$zip"): include/vorlanx.h is not the public header"
    else
        fail "no package $zip"
    fi
else
    # Each package: its files (a link with its target) and its own documents.
    program_files=(bin/vorlanx share/man/man1/vorlanx.1.gz)
    library_so=("$libdir/libvorlanx.so.1 -> libvorlanx.so.1.0.0" "$libdir/libvorlanx.so.1.0.0")
    dev_files=("${library_files[@]}" "$libdir/libvorlanx.so -> libvorlanx.so.1")
    docs() {
        echo "share/doc/$1/changelog.gz" "share/doc/$1/copyright"
    }
    # dpkg-deb's list of one package: every folder, file and link under ./usr/
    # (the root folder ./ is left out, which not every package names).
    deb_list() {
        dpkg-deb -c "$1" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' |
            grep -vx '\./' | LC_ALL=C sort
    }
    # expected_deb FILE...: the list dpkg-deb gives of a package of these
    # files under /usr, with the folders that hold them.
    expected_deb() {
        local f dir
        for f in "$@"; do
            echo "./usr/$f"
            dir=${f%% -> *}
            while [[ $dir == */* ]]; do
                dir=${dir%/*}
                echo "./usr/$dir/"
            done
        done
        echo ./usr/
    }
    field() {
        dpkg-deb -f "$1" "$2"
    }
    declare -A section=([vorlanx]=science [libvorlanx1]=libs [libvorlanx-dev]=libdevel)
    declare -A contents
    # shellcheck disable=SC2207
    contents[vorlanx]=$(expected_deb "${program_files[@]}" $(docs vorlanx) | LC_ALL=C sort -u)
    contents[libvorlanx1]=$(expected_deb "${library_so[@]}" $(docs libvorlanx1) | LC_ALL=C sort -u)
    contents[libvorlanx-dev]=$(expected_deb "${dev_files[@]}" $(docs libvorlanx-dev) | LC_ALL=C sort -u)
    summaries=()
    for package in vorlanx libvorlanx1 libvorlanx-dev; do
        deb=$(cd "$work" && echo "$package"_"$version"_*.deb)
        if [ ! -f "$work/$deb" ]; then
            fail "no package ${package}_${version}_*.deb in $work"
            continue
        fi
        same_list "$deb" "${contents[$package]}" "$(deb_list "$work/$deb")"
        [ "$(field "$work/$deb" Package)" = "$package" ] || fail "$deb: Package is not $package"
        [ "$(field "$work/$deb" Version)" = "$version" ] || fail "$deb: Version is not $version"
        [ "$(field "$work/$deb" Source)" = vorlanx ] || fail "$deb: Source is not vorlanx"
        [ "$(field "$work/$deb" Section)" = "${section[$package]}" ] ||
            fail "$deb: Section is '$(field "$work/$deb" Section)', not ${section[$package]}"
        [ -n "$(field "$work/$deb" Maintainer)" ] || fail "$deb has no Maintainer"
        description=$(field "$work/$deb" Description)
        [[ $description == *"Compact RINEX"* ]] ||
            fail "$deb: the Description does not say what the package is for"
        summaries+=("${description%%$'\n'*}")
        depends=$(field "$work/$deb" Depends)
        case $package in
        vorlanx | libvorlanx1)
            # What the program and the library link is computed, not
            # written down: libc at least.
            [[ $depends == *libc6* ]] || fail "$deb: Depends is '$depends', without libc6" ;;
        libvorlanx-dev)
            # libvorlanx.so points into the library of the very same build.
            [[ ", $depends," == *", libvorlanx1 (= $version),"* ]] ||
                fail "$deb: Depends is '$depends', without libvorlanx1 (= $version)" ;;
        esac
    done
    [ "$(sorted "${summaries[@]}" | uniq -d)" = "" ] ||
        fail "two packages have the same summary: $(sorted "${summaries[@]}" | uniq -d)"

    deb=$(cd "$work" && echo libvorlanx1_"$version"_*.deb)
    if [ -f "$work/$deb" ]; then
        # A program built against libvorlanx.so.1 depends on this version or
        # a later one; dpkg remakes the linker cache by its trigger.
        mkdir "$work/control"
        dpkg-deb -e "$work/$deb" "$work/control"
        [ "$(cat "$work/control/shlibs" 2>/dev/null)" = "libvorlanx 1 libvorlanx1 (>= $version)" ] ||
            fail "$deb: the shlibs file is '$(cat "$work/control/shlibs" 2>/dev/null)'"
        grep -qx 'activate-noawait ldconfig' "$work/control/triggers" 2>/dev/null ||
            fail "$deb has no ldconfig trigger"
        for script in preinst postinst prerm postrm; do
            [ ! -e "$work/control/$script" ] || fail "$deb has a $script script"
        done
        mkdir "$work/root"
        dpkg-deb -x "$work/$deb" "$work/root"
        soname=$(readelf -d "$work/root/usr/$libdir/libvorlanx.so.1.0.0" 2>/dev/null |
                 sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
        [ "$soname" = libvorlanx.so.1 ] || fail "$deb: the library's soname is '$soname'"
    fi

    if command -v lintian >/dev/null; then
        # Warnings and notes are shown; an error fails the package.
        for deb in "$work"/*.deb; do
            lint=$(lintian --fail-on error "$deb" 2>&1)
            lint_status=$?
            grep -v '^running with root privileges' <<<"$lint" | sed 's/^/    lintian: /'
            [ "$lint_status" -eq 0 ] || fail "lintian found errors in $(basename "$deb")"
        done
    else
        echo "note: lintian is not installed; the .deb packages are not checked against Debian's policy"
    fi
    deb=$(cd "$work" && echo vorlanx_"$version"_*.deb)
    if [ -f "$work/$deb" ]; then
        [ "$(dpkg-deb --fsys-tarfile "$work/$deb" | tar -xOf - ./usr/share/man/man1/vorlanx.1.gz |
            gzip -dc | head -n 1)" = "$(head -n 1 "$source_dir/man/vorlanx.1")" ] ||
            fail "$deb: the manual page is not man/vorlanx.1"
    fi

    tgz=$work/vorlanx-$version-Linux.tar.gz
    if [ -f "$tgz" ]; then
        top=vorlanx-$version-Linux
        # shellcheck disable=SC2046
        same_list "$(basename "$tgz")" \
            "$(sorted "${program_files[@]}" "${library_so[@]}" "${dev_files[@]}" \
                $(docs vorlanx) $(docs libvorlanx1) $(docs libvorlanx-dev) | sed "s|^|$top/|")" \
            "$(tar -tvzf "$tgz" | grep -v '^d' |
               awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' | LC_ALL=C sort)"
    else
        fail "no package $tgz"
    fi
fi
[ "$failures" -eq 0 ] || exit 1
echo "PASS: $(cd "$work" && ls ./*"$version"*.* | sed 's|^\./||' | tr '\n' ' ')"
rm -rf "$work"
