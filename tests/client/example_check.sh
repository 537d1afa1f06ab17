#!/usr/bin/env bash
# example_check.sh - a program built against the installed library gives
# what the vorlanx program gives. The build is installed into a folder of
# its own, and examples/decode_memory.c is built against that installation
# four times: by a small CMake project with find_package(vorlanx), with
# BUILD_SHARED_LIBS off (vorlanx::vorlanx is libvorlanx.a) and on
# (libvorlanx.so.1), and by the C compiler alone with the flags pkg-config
# gives from vorlanx.pc, shared and with --static. Each one decodes every
# golden input, the example and the compact files of the corpus, in input
# and output pieces of 1, 7 and 4096 bytes and whole, and must write the
# same standard output, the same standard error and end with the same exit
# status as "vorlanx < input", byte for byte.
#
# usage: example_check.sh CMAKE BUILD_DIR WORK VORLANX CC LIBDIR SOURCE_DIR
#                         [--flags FLAGS] [INPUT_DIR...]
# CC is the C compiler; FLAGS (one word list) are added to its compile and
# link lines (a sanitizer build's options). Every INPUT_DIR that exists
# gives its *.in files that have no .args file beside them (golden cases)
# and its *.??d compact files (the example, corpus pairs). Exits with 77
# (skipped) when the C compiler is missing; without pkg-config (or pkgconf)
# its half is left out with a note.
set -u
cmake=$1
build=$2
work=$3
vorlanx=$4
cc=$5
libdir=$6
source_dir=$7
shift 7
flags=""
if [ "${1:-}" = --flags ]; then
    flags=$2
    shift 2
fi
input_dirs=("$@")

# skip, fail and the count of failures.
. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
command -v "$cc" >/dev/null || skip "no C compiler $cc to build examples/decode_memory.c with"
example=$source_dir/examples/decode_memory.c

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
if ! log=$("$cmake" --install "$build" --prefix "$prefix" 2>&1); then
    echo "$log"
    fail "$cmake --install $build --prefix $prefix"
    exit 1
fi

# needs_shared PROGRAM YES|NO: whether PROGRAM loads libvorlanx.so.1 is as built.
needs_shared() {
    command -v readelf >/dev/null || return 0
    local needed=no
    readelf -d "$1" | grep -q 'NEEDED.*\[libvorlanx\.so\.1\]' && needed=yes
    [ "$needed" = "$2" ] || fail "$1: loads libvorlanx.so.1: $needed, built to: $2"
}

# The programs to compare, as "name:command": a shared one finds the library
# by its run path (CMake) or LD_LIBRARY_PATH (pkg-config).
programs=()

# find_package(vorlanx) through CMAKE_PREFIX_PATH, from a C-only project;
# warnings are errors, the header being plain C99.
project=$work/cmake-project
mkdir -p "$project"
cat >"$project/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.16)
project(decode_memory LANGUAGES C)
find_package(vorlanx 1.0 REQUIRED)
add_executable(decode_memory "$example")
set_target_properties(decode_memory PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
if(CMAKE_C_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(decode_memory PRIVATE -Wall -Wextra -Wpedantic -Werror)
endif()
target_link_libraries(decode_memory PRIVATE vorlanx::vorlanx)
EOF
for shared in OFF ON; do
    dir=$work/cmake-$shared
    if ! log=$(CC=$cc "$cmake" -S "$project" -B "$dir" -DCMAKE_PREFIX_PATH="$prefix" \
                   -DBUILD_SHARED_LIBS=$shared -DCMAKE_BUILD_TYPE=Release \
                   "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=$flags" 2>&1) ||
       ! log=$("$cmake" --build "$dir" 2>&1); then
        echo "$log"
        fail "the CMake project with BUILD_SHARED_LIBS=$shared does not build"
        continue
    fi
    found=$(sed -n 's/^vorlanx_DIR:PATH=//p' "$dir/CMakeCache.txt")
    [ "$found" = "$prefix/$libdir/cmake/vorlanx" ] || fail "find_package(vorlanx) found $found"
    if [ $shared = ON ]; then
        needs_shared "$dir/decode_memory" yes
    else
        needs_shared "$dir/decode_memory" no
    fi
    programs+=("cmake-$shared:$dir/decode_memory")
done

# The C compiler alone with what pkg-config says. --static takes the static
# library with the libraries it needs: from a copy of the installation
# without the shared one, as a system without it has.
pkg_config=$(command -v pkg-config || command -v pkgconf)
if [ -z "$pkg_config" ]; then
    echo "note: neither pkg-config nor pkgconf is installed (apt-get install pkgconf);" \
         "the example is not built from vorlanx.pc"
else
    static_prefix=$work/static-prefix
    cp -a "$prefix" "$static_prefix"
    rm -f "$static_prefix/$libdir"/libvorlanx.so*
    for variant in shared static; do
        if [ $variant = shared ]; then
            pc_path=$prefix/$libdir/pkgconfig
            pc_args=()
        else
            pc_path=$static_prefix/$libdir/pkgconfig
            pc_args=(--static)
        fi
        if ! pc_flags=$(PKG_CONFIG_PATH=$pc_path "$pkg_config" "${pc_args[@]}" --cflags --libs vorlanx 2>&1); then
            echo "$pc_flags"
            fail "$pkg_config ${pc_args[*]} --cflags --libs vorlanx"
            continue
        fi
        echo "pkg-config ${pc_args[*]} --cflags --libs vorlanx: $pc_flags"
        program=$work/pc-$variant/decode_memory
        mkdir -p "$(dirname "$program")"
        # shellcheck disable=SC2086
        if ! log=$("$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror $flags "$example" -o "$program" \
                       $pc_flags 2>&1); then
            echo "$log"
            fail "$cc $example $pc_flags does not build"
            continue
        fi
        if [ $variant = shared ]; then
            needs_shared "$program" yes
            programs+=("pc-shared:env LD_LIBRARY_PATH=$prefix/$libdir $program")
        else
            needs_shared "$program" no
            programs+=("pc-static:$program")
        fi
    done
fi

inputs=()
for dir in "${input_dirs[@]}"; do
    [ -d "$dir" ] || continue
    for input in "$dir"/*.in "$dir"/*.[0-9][0-9]d; do
        [ -f "$input" ] || continue
        [[ $input == *.in && -e ${input%.in}.args ]] && continue
        inputs+=("$input")
    done
done
[ ${#inputs[@]} -gt 0 ] || { fail "no input in ${input_dirs[*]}"; exit 1; }
[ ${#programs[@]} -gt 0 ] || exit 1

runs=0
shown=0
out=$work/out
mkdir -p "$out"
for input in "${inputs[@]}"; do
    "$vorlanx" <"$input" >"$out/expected.out" 2>"$out/expected.err"
    expected_status=$?
    for entry in "${programs[@]}"; do
        name=${entry%%:*}
        read -r -a command <<<"${entry#*:}"
        for piece in 1 7 4096 whole; do
            args=("$input")
            [ $piece = whole ] || args+=("$piece")
            "${command[@]}" "${args[@]}" >"$out/actual.out" 2>"$out/actual.err" </dev/null
            status=$?
            runs=$((runs + 1))
            if [ $status -ne $expected_status ] || ! cmp -s "$out/expected.out" "$out/actual.out" ||
               ! cmp -s "$out/expected.err" "$out/actual.err"; then
                fail "$name, pieces of $piece: $(basename "$input"): exit status $status" \
                     "(vorlanx: $expected_status)"
                if [ $shown -lt 3 ]; then
                    shown=$((shown + 1))
                    diff -u --label vorlanx --label "$name" "$out/expected.err" "$out/actual.err" | head -n 10
                    cmp "$out/expected.out" "$out/actual.out"
                fi
            fi
        done
    done
done
[ "$failures" -eq 0 ] || exit 1
names=$(printf '%s\n' "${programs[@]}" | cut -d: -f1 | paste -sd ' ')
echo "PASS: ${#inputs[@]} inputs, $runs runs of decode_memory ($names) alike to vorlanx"
rm -rf "$work"
