#!/usr/bin/env bash
# build_without_gtest.sh - the program builds, installs and converts on a
# machine without GoogleTest and Google Benchmark; the test presets refuse
# to configure there.
#
# Usage: build_without_gtest.sh CMAKE SOURCE_DIR
#
# The release preset is configured into a temporary build directory with both
# packages hidden from find_package, built whole, installed into a temporary
# prefix, and the program converts the bundled example byte for byte. The
# debug preset configures there too; the test, clang and sanitize presets
# fail with the message that says what to install.
set -eu -o pipefail
cmake=$1
src=$2
cd "$src"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorlanx-no-gtest.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
show() { sed 's/^/    /' "$1"; }

note="GoogleTest not found: the tests are left out. To build them, install GoogleTest (apt-get install libgtest-dev) and configure again."
for preset in release debug; do
    if ! "$cmake" --preset "$preset" -B "$tmp/$preset" "${hidden[@]}" >"$tmp/$preset.log" 2>&1; then
        fail "cmake --preset $preset without GoogleTest:"
        show "$tmp/$preset.log"
        continue
    fi
    [[ $(grep -cF -- "-- $note" "$tmp/$preset.log") == 1 ]] ||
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

for preset in test clang sanitize; do
    if "$cmake" --preset "$preset" -B "$tmp/$preset" "${hidden[@]}" >"$tmp/$preset.log" 2>&1; then
        fail "cmake --preset $preset configured without GoogleTest"
    elif ! grep -qF "VORLANX_TESTS is ON but GoogleTest was not found: install it" "$tmp/$preset.log"; then
        fail "cmake --preset $preset failed without saying that GoogleTest is missing:"
        show "$tmp/$preset.log"
    fi
done

[[ $failures -eq 0 ]] || exit 1
echo "PASS: release and debug build without GoogleTest, the test presets require it"
