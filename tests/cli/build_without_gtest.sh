#!/usr/bin/env bash
# build_without_gtest.sh - what a machine without the installed GoogleTest
# and Google Benchmark builds: the program always; the tests with GoogleTest
# compiled from its sources where those are; and where neither is, the
# program alone, the test presets refusing with a message that names both
# ways to get GoogleTest.
#
# Usage: build_without_gtest.sh CMAKE SOURCE_DIR GTEST_SOURCE_DIR
#
# Every configure here hides both packages from find_package. With
# GoogleTest's sources hidden too (VORLANX_GTEST_SOURCE_DIR naming a folder
# that does not exist), the release preset is configured into a temporary
# build directory, built whole, installed into a temporary prefix, and the
# program converts the bundled example byte for byte; the debug preset
# configures there too, both saying once that the tests are left out; the
# test, clang and sanitize presets fail with the message that says what to
# install. With the sources in GTEST_SOURCE_DIR the debug preset and the
# test, clang and sanitize presets configure the tests with GoogleTest
# compiled from them (configured only, not built); where that folder holds
# no sources, those checks are skipped with a note.
set -eu -o pipefail
cmake=$1
src=$2
gtest_src=$3
cd "$src"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorlanx-no-gtest.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
no_sources=$tmp/no-googletest
# skip, fail and the count of failures.
. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
show() { sed 's/^/    /' "$1"; }

# says LOG TEXT: the configure log LOG holds TEXT, its lines joined and its
# runs of blanks made one (CMake wraps the lines of an error message).
says() { tr -s ' \n' '  ' <"$1" | grep -qF -- "$2"; }

missing="no installed package, no sources in $no_sources"
install="its sources (apt-get install googletest) or the library (apt-get install libgtest-dev)"
note="GoogleTest not found ($missing): the tests are left out. To build them, install $install and configure again."
for preset in release debug; do
    if ! "$cmake" --preset "$preset" -B "$tmp/$preset" "${hidden[@]}" -DVORLANX_GTEST_SOURCE_DIR="$no_sources" \
        >"$tmp/$preset.log" 2>&1; then
        fail "cmake --preset $preset without GoogleTest:"
        show "$tmp/$preset.log"
        continue
    fi
    [[ $(grep -cxF -- "-- $note" "$tmp/$preset.log") == 1 ]] ||
        fail "cmake --preset $preset does not say once that the tests are left out"
    [[ ! -e $tmp/$preset/tests/unit ]] || fail "cmake --preset $preset configured the unit tests"
done

b=$tmp/release
if [[ -f $b/CMakeCache.txt ]]; then
    if ! "$cmake" --build "$b" -j 4 >"$tmp/build.log" 2>&1; then
        fail "cmake --build of the release preset without GoogleTest:"
        tail -n 40 "$tmp/build.log" | sed 's/^/    /'
    else
        # The benchmark's generator needs only the test-side writer.
        [[ -x $b/bench/bench_gen ]] || fail "bench_gen was not built"
        [[ ! -e $b/bench/bench_decode ]] || fail "bench_decode was built without Google Benchmark"
        if ! "$b/vorlanx" - examples/demo0010.24d >"$tmp/demo.out" 2>"$tmp/demo.err"; then
            fail "vorlanx - examples/demo0010.24d failed:"
            show "$tmp/demo.err"
        fi
        cmp "$tmp/demo.out" examples/demo0010.24o || fail "the example's output differs from examples/demo0010.24o"
        [[ ! -s $tmp/demo.err ]] || fail "the example's conversion wrote to standard error"
        if "$cmake" --install "$b" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1; then
            [[ -x $tmp/prefix/bin/vorlanx && -f $tmp/prefix/share/man/man1/vorlanx.1.gz ]] ||
                fail "cmake --install did not put bin/vorlanx and share/man/man1/vorlanx.1.gz in place"
        else
            fail "cmake --install of the release build:"
            show "$tmp/install.log"
        fi
    fi
fi

refusal="VORLANX_TESTS is ON but GoogleTest was not found ($missing): install $install, or configure with -DVORLANX_TESTS=OFF."
for preset in test clang sanitize; do
    log=$tmp/$preset-none.log
    if "$cmake" --preset "$preset" -B "$tmp/$preset-none" "${hidden[@]}" \
        -DVORLANX_GTEST_SOURCE_DIR="$no_sources" >"$log" 2>&1; then
        fail "cmake --preset $preset configured without GoogleTest and its sources"
    elif ! says "$log" "$refusal"; then
        fail "cmake --preset $preset failed without saying that GoogleTest and its sources are missing:"
        show "$log"
    fi
done

# GoogleTest compiled from its sources: by the test presets, which require
# it, and by the debug preset, whose tests are built when GoogleTest is there
# in either way.
if [[ -f $gtest_src/CMakeLists.txt ]]; then
    for preset in debug test clang sanitize; do
        b=$tmp/$preset-sources
        if ! "$cmake" --preset "$preset" -B "$b" "${hidden[@]}" -DVORLANX_GTEST_SOURCE_DIR="$gtest_src" \
            >"$b.log" 2>&1; then
            fail "cmake --preset $preset with GoogleTest's sources in $gtest_src alone:"
            show "$b.log"
            continue
        fi
        [[ $(grep -cxF -- "-- GoogleTest: compiled from the sources in $gtest_src" "$b.log") == 1 ]] ||
            fail "cmake --preset $preset does not say once that GoogleTest is compiled from $gtest_src"
        [[ -d $b/googletest && -d $b/tests/unit ]] ||
            fail "cmake --preset $preset did not configure GoogleTest in googletest/ and the unit tests"
    done
    sources_checked="the test presets and debug compile GoogleTest from $gtest_src"
else
    echo "note: no GoogleTest sources in $gtest_src: configuring the presets with them is not checked"
    sources_checked="GoogleTest's sources not checked"
fi

[[ $failures -eq 0 ]] || exit 1
echo "PASS: release and debug build without GoogleTest, the test presets require it or its sources;" \
     "$sources_checked"
