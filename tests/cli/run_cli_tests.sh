#!/usr/bin/env bash
# run_cli_tests.sh - the converter's command line and file set-up, end to end.
#
# Usage: run_cli_tests.sh VORLANX [CASE...]
#
# Every function case_<name> below is one case (CTest registers each one as
# cli.<name>); without a case name all of them run. A case runs in its own
# fresh temporary directory, removed afterwards, and checks standard output,
# standard error and the exit status byte for byte against texts written
# here, and the set of files left in the directory. Cases that hold a table
# run each row in a fresh directory and name the row in every failure.
#
# A case runs with errexit on: a command that fails where no check expects it
# ends the case as failed, naming the command. A run of the program that may
# fail keeps its status in $status for the checks.
#
# The system the program was built for comes from CMake in
# VORLANX_TARGET_SYSTEM (Linux when unset). A Windows build runs under wine
# (VORLANX is then the launcher of the .exe), and every newline it writes to
# standard output, standard error and the output file is CR LF: the expected
# texts here are written with LF and take the program's line ends where they
# are compared (as_written). Checks that only hold on one system are skipped
# on the others with the reason printed, a whole case with status 77.
set -eu -o pipefail
export LC_ALL=C

if [[ $# -lt 1 ]]; then
    echo "usage: $0 VORLANX [CASE...]" >&2
    exit 2
fi
BIN=$1
shift
# The cases run in other directories: a relative program path is made absolute.
[[ $BIN == /* ]] || BIN=$(cd "$(dirname "$BIN")" && pwd)/$(basename "$BIN")
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=fixture.sh
source "$HERE/fixture.sh"

# CR: what the program writes before each newline.
CR=""
# INVOKED: the name the program gets as argv[0] when the cases start $BIN.
INVOKED=$BIN
if on_windows; then
    CR=$'\r'
    # The .exe itself (VORLANX_EXE) and the emulator that runs it
    # (VORLANX_EMULATOR, CMake's list: wine and its options), for the
    # cases that start Windows programs themselves.
    : "${VORLANX_EXE:?a Windows build needs VORLANX_EXE, the .exe itself}"
    : "${VORLANX_EMULATOR:?a Windows build needs VORLANX_EMULATOR, the command that runs wine}"
    IFS=';' read -r -a EMULATOR <<<"$VORLANX_EMULATOR"
    # windows_path PATH: the name by which Windows programs see PATH.
    windows_path() { "${EMULATOR[@]}" winepath -w "$1" </dev/null | tr -d '\r'; }
    # Wine starts the .exe by its Windows path, whatever started the launcher.
    INVOKED=$(windows_path "$VORLANX_EXE")
fi

# skip_case REASON: the whole case holds on another system only.
skip_case() {
    echo "SKIPPED on $TARGET_SYSTEM: $*"
    exit 77
}

# skip_rows REASON: the rows that follow hold on another system only.
skip_rows() {
    echo "note: skipped on $TARGET_SYSTEM: $*" >&2
}

# Every case's temporary directory lies under ROOT, which goes at the exit
# whatever ends the script.
ROOT=$(mktemp -d "${TMPDIR:-/tmp}/vorlanx-cli.XXXXXX")
cleanup() {
    cd /
    rm -rf "$ROOT"
}
trap cleanup EXIT

# ---------------------------------------------------------------------------
# Expected message texts.

usage_text() {  # $1: the name the program was invoked by
    printf 'Usage: %s [file] [-] [-f] [-h]\n' "$1"
    printf '    stdin and stdout are used if input file name is not given.\n'
    printf '    -  : output to stdout\n'
    printf '    -f : force overwrite of output file\n'
    printf '    -h : display help message\n'
    printf '    exit code = 0 (success)\n'
    printf '              = 1 (error)\n'
    printf '    [version : ver.d.2.4.0]\n'
}

bad_name_text() {  # $1: the file name as typed
    printf 'ERROR : invalid file name  %s\n' "$1"
    printf 'The file name should be such as [xxxxxxxx.xxd].\n'
    printf "If the file name doesn't obey this naming convention, use this program as a filter. \\n"
    printf '    for example)  cat file.in | VORLANX - > file.out\n'
}

cannot_open_text() { printf "ERROR : can't open %s\\n" "$1"; }
cannot_create_text() { printf "ERROR : can't create %s : %s\\n" "$1" "$2"; }
cannot_write_text() { printf "ERROR : can't write the output : %s\\n" "$1"; }
question_then_cannot_create() { question_text "$1"; cannot_create_text "$1" "$2"; }
question_then_cannot_write() { question_text "$1"; cannot_write_text "$2"; }

# ---------------------------------------------------------------------------
# Running the program and checking what it did.
#
# T is the case's temporary directory; W=$T/w is the directory the program
# runs in, so that only the files the program makes appear there. $T/compact
# and $T/rinex hold the fixture, $T/stdout and $T/stderr what a run printed.

errors=0
trace=""

fail() {
    echo "FAIL${trace:+ [$trace]}: $*" >&2
    errors=$((errors + 1))
}

# Empties the working directory for the next row of a table.
fresh() {
    cd "$T" && rm -rf "$W" && mkdir "$W" && cd "$W" || exit 1
}

# run STDIN-FILE ARG... : runs the program in the current directory.
run() {
    local input=$1
    shift
    status=0
    "$BIN" "$@" <"$input" >"$T/stdout" 2>"$T/stderr" || status=$?
}

# answer TEXT: a file holding TEXT, to be fed as standard input.
answer() {
    printf '%s' "$1" >"$T/answer"
    echo "$T/answer"
}

same_bytes() {  # WHAT EXPECTED-FILE ACTUAL-FILE
    if ! cmp -s "$2" "$3"; then
        fail "$1 differs from the expected bytes"
        diff -u --label expected --label actual "$2" "$3" | head -n 30 >&2 || true
    fi
}

expect_status() {
    [[ $status == "$1" ]] || fail "exit status $status, expected $1"
}

# The expected texts are written with LF; the program's own line ends are
# compared (as_written). $T/rinex.out is the fixture's RINEX text as written.
expect_stdout() {
    printf '%s' "$1" >"$T/expected"
    as_written "$T/expected"
    same_bytes stdout "$T/expected" "$T/stdout"
}
expect_stderr() {
    printf '%s' "$1" >"$T/expected"
    as_written "$T/expected"
    same_bytes stderr "$T/expected" "$T/stderr"
}
# expect_stderr_of COMMAND...: standard error holds what COMMAND prints.
expect_stderr_of() {
    "$@" >"$T/expected"
    as_written "$T/expected"
    same_bytes stderr "$T/expected" "$T/stderr"
}
# expect_first_stderr_line TEXT: the first line of standard error is TEXT.
expect_first_stderr_line() {
    echo "$1" >"$T/expected"
    as_written "$T/expected"
    head -n 1 "$T/stderr" >"$T/first"
    same_bytes "stderr's first line" "$T/expected" "$T/first"
}
expect_stdout_rinex() { same_bytes stdout "$T/rinex.out" "$T/stdout"; }
expect_file_rinex() {
    if [[ -f $1 ]]; then same_bytes "file $1" "$T/rinex.out" "$1"; else fail "no file $1"; fi
}
expect_file_old() {
    if [[ -f $1 ]]; then same_bytes "file $1" "$T/old" "$1"; else fail "file $1 is gone"; fi
}

# expect_files NAME... : the working directory holds exactly these entries.
expect_files() {
    local want have
    want=$(printf '%s\n' "$@" | sort)
    have=$(cd "$W" && shopt -s dotglob nullglob && for f in *; do printf '%s\n' "$f"; done | sort)
    [[ $have == "$want" ]] || fail "directory holds [${have//$'\n'/ }], expected [${want//$'\n'/ }]"
}

# A compact input, large enough that its RINEX text (about 3 MB) cannot sit
# in a pipe: the fixture's second epoch repeated 45000 times with zero
# differences.
write_big_compact() {
    cp "$T/compact" "$1"
    awk 'BEGIN { for (i = 0; i < 45000; ++i) printf "\n\n0\n0\n" }' >>"$1"
}

# ---------------------------------------------------------------------------
# Help and usage.

case_help_text() {
    # The usage names the program as it was invoked: full path, a relative
    # path through a link, and a bare name found on PATH.
    run /dev/null -h
    expect_status 1
    expect_stdout ""
    expect_stderr_of usage_text "$INVOKED"
    if on_windows; then
        # case_windows_paths starts the .exe by a bare name, through cmd.
        skip_rows "a link and a PATH search are POSIX ways of starting the program; wine" \
            "gives the .exe its Windows path as argv[0] whatever started the launcher"
        return
    fi
    ln -s "$BIN" conv
    trace="./conv -h"
    status=0
    "./conv" -h </dev/null >"$T/stdout" 2>"$T/stderr" || status=$?
    expect_status 1
    expect_stdout ""
    expect_stderr_of usage_text ./conv
    trace="conv -h on PATH"
    status=0
    PATH="$W:$PATH" conv -h </dev/null >"$T/stdout" 2>"$T/stderr" || status=$?
    expect_status 1
    expect_stdout ""
    expect_stderr_of usage_text conv
    expect_files conv
}

case_help_requests() {
    # Any dash argument other than "-" and "-f..." asks for help, before any
    # file is looked at: with a valid existing file nothing is made, with a
    # missing or badly named file there is no error 4 or 3, and an existing
    # output file is neither asked about nor touched.
    local -a rows=(
        "-h"
        "-F"
        "--"
        "-x"
        "-hf"
        "-H x.98d"
        "-h x.98d"
        "x.98d -h"
        "-F x.98d"
        "-- x.98d"
        "-f -h x.98d"
        "- -h x.98d"
        "-h missing.98d"
        "-h bad.name"
        "-h -f"
    )
    local row
    for row in "${rows[@]}"; do
        trace="vorlanx $row"
        fresh
        cp "$T/compact" x.98d
        # shellcheck disable=SC2086
        run "$(answer $'y\n')" $row
        expect_status 1
        expect_stdout ""
        expect_stderr_of usage_text "$INVOKED"
        expect_files x.98d
        trace="vorlanx $row, output exists"
        fresh
        cp "$T/compact" x.98d
        cp "$T/old" x.98o
        # shellcheck disable=SC2086
        run "$(answer $'y\n')" $row
        expect_status 1
        expect_stdout ""
        expect_stderr_of usage_text "$INVOKED"
        expect_file_old x.98o
        expect_files x.98d x.98o
    done
}

case_two_file_names() {
    # More than one file name is a usage error, whatever the names are.
    local -a rows=(
        "a.98d b.98d"
        "a.98d a.98d"
        "- a.98d b.98d"
        "-f a.98d b.98d"
        "a.98d missing.98d"
        "missing.98d a.98d"
        "bad.name a.98d"
        "a.98d bad.name"
    )
    local row
    for row in "${rows[@]}"; do
        trace="vorlanx $row"
        fresh
        cp "$T/compact" a.98d
        cp "$T/compact" b.98d
        cp "$T/compact" bad.name
        # shellcheck disable=SC2086
        run /dev/null $row
        expect_status 1
        expect_stdout ""
        expect_stderr_of usage_text "$INVOKED"
        expect_files a.98d b.98d bad.name
    done
}

# ---------------------------------------------------------------------------
# The naming convention and the output file name.

case_output_name() {
    # input name -> output name made in the current directory
    local -a rows=(
        "abcd0010.98d abcd0010.98o"
        "ABCD0010.98D ABCD0010.98o"
        "x.9.d x.9.o"
        "x.Y2d x.Y2o"
        "x.98D x.98o"
        ".98d .98o"
        "..9d ..9o"
        "a_b-c+0.zzd a_b-c+0.zzo"
    )
    local row input output
    for row in "${rows[@]}"; do
        read -r input output <<<"$row"
        trace="vorlanx $input"
        fresh
        cp "$T/compact" "$input"
        run /dev/null "$input"
        expect_status 0
        expect_stdout ""
        expect_stderr ""
        expect_file_rinex "$output"
        expect_files "$input" "$output"
    done
    # Blanks are characters like any other between the dot and the "d".
    trace="vorlanx 'x.  d'"
    fresh
    cp "$T/compact" "x.  d"
    run /dev/null "x.  d"
    expect_status 0
    expect_stderr ""
    expect_file_rinex "x.  o"
    expect_files "x.  d" "x.  o"
}

case_long_output_name() {
    # A base name of 255 characters, the longest a file can have, gives an
    # output name of the same length, which fits.
    local stem
    stem=$(printf 'a%.0s' {1..251})
    cp "$T/compact" "$stem.98d"
    run /dev/null "$stem.98d"
    expect_status 0
    expect_stdout ""
    expect_stderr ""
    expect_file_rinex "$stem.98o"
    expect_files "$stem.98d" "$stem.98o"
}

case_bad_names() {
    # Names that break the convention are refused with error 3 even though
    # the file exists, with and without "-" and "-f".
    local -a rows=(
        "a.b.98d"
        "abcd0010"
        "abcd0010.98o"
        "abcd0010.98"
        "x.98"
        "x.9d"
        "x.998d"
        "x.98dd"
        "x.d"
        "x."
        "x.98d."
        "x.98d "
        "x.98e"
        ".98"
        ".9d"
        ".998d"
        "d"
        'x.\9d'
        "x./9d"
        "sub.98d/x"
        'sub.98d\x'
    )
    local row args
    for row in "${rows[@]}"; do
        for args in "" "-" "-f" "- -f"; do
            trace="vorlanx $args '$row'"
            fresh
            case $row in
                */*) mkdir -p "${row%/*}" ;;
            esac
            cp "$T/compact" "$row"
            local -a before
            before=()
            mapfile -t before < <(shopt -s dotglob nullglob && for f in *; do printf '%s\n' "$f"; done)
            # shellcheck disable=SC2086
            run /dev/null $args "$row"
            expect_status 1
            expect_stdout ""
            expect_stderr_of bad_name_text "$row"
            expect_files "${before[@]}"
        done
    done
    # An empty argument is a file name without a dot.
    trace="vorlanx ''"
    fresh
    run /dev/null ""
    expect_status 1
    expect_stdout ""
    expect_stderr_of bad_name_text ""
    expect_files
}

# ---------------------------------------------------------------------------
# The input file.

case_missing_input() {
    # A file that cannot be opened is error 4 with the name as typed, before
    # any question about an existing output file, which stays as it was.
    local -a rows=(
        "none.98d"
        "sub/none.98d"
        "nodir/none.98d"
        "- none.98d"
        "-f none.98d"
    )
    local row name
    for row in "${rows[@]}"; do
        name=${row##* }
        trace="vorlanx $row"
        fresh
        mkdir sub
        cp "$T/old" none.98o
        # shellcheck disable=SC2086
        run "$(answer $'y\n')" $row
        expect_status 1
        expect_stdout ""
        expect_stderr_of cannot_open_text "$name"
        expect_file_old none.98o
        expect_files none.98o sub
    done
}

case_directory_input() {
    # A directory with a valid name is not an input file: error 4.
    local args
    for args in "" "-" "-f"; do
        trace="vorlanx $args site0010.98d (a directory)"
        fresh
        mkdir site0010.98d
        # shellcheck disable=SC2086
        run /dev/null $args site0010.98d
        expect_status 1
        expect_stdout ""
        expect_stderr_of cannot_open_text site0010.98d
        expect_files site0010.98d
    done
}

case_input_in_directory() {
    # The input is read where its name points; the output is made in the
    # current directory under the base name. A backslash ends a directory
    # part too: a file literally named 'sub\x.98d' gives x.98o.
    local -a rows=(
        "data/site0010.98d site0010.98o"
        "v1.0/site0010.98d site0010.98o"
        "a/b.c/x.98d x.98o"
        "./x.98d x.98o"
    )
    if on_windows; then
        # case_windows_paths has backslashes as Windows' own separator.
        skip_rows "a backslash inside a file name exists on POSIX systems only"
    else
        rows+=('sub\x.98d x.98o' 'a.b\x.98d x.98o')
    fi
    local row input output
    for row in "${rows[@]}"; do
        read -r input output <<<"$row"
        trace="vorlanx $input"
        fresh
        case $input in
            */*) mkdir -p "${input%/*}" ;;
        esac
        cp "$T/compact" "$input"
        run /dev/null "$input"
        expect_status 0
        expect_stdout ""
        expect_stderr ""
        expect_file_rinex "$output"
        local top=${input%%/*}
        if [[ $top == . ]]; then
            expect_files "${input#./}" "$output"
        else
            expect_files "$top" "$output"
            # nothing was made beside the input
            if [[ $input == */* && $(find "$top" -type f) != "$input" ]]; then
                fail "files under $top: $(find "$top" -type f | tr '\n' ' ')"
            fi
        fi
    done
    # An absolute input name.
    trace="vorlanx \$PWD/data/x.98d"
    fresh
    mkdir data
    cp "$T/compact" data/x.98d
    run /dev/null "$W/data/x.98d"
    expect_status 0
    expect_stderr ""
    expect_file_rinex x.98o
    expect_files data x.98o
}

# ---------------------------------------------------------------------------
# Standard input and standard output.

case_keep_stdout() {
    # With "-" the RINEX text goes to standard output: no output file is
    # formed, tested or asked about.
    local -a rows=(
        "- x.98d"
        "x.98d -"
        "-f - x.98d"
        "- - x.98d"
    )
    local row
    for row in "${rows[@]}"; do
        trace="vorlanx $row"
        fresh
        cp "$T/compact" x.98d
        # shellcheck disable=SC2086
        run "$(answer $'n\n')" $row
        expect_status 0
        expect_stdout_rinex
        expect_stderr ""
        expect_files x.98d
        trace="vorlanx $row, output exists"
        fresh
        cp "$T/compact" x.98d
        cp "$T/old" x.98o
        # shellcheck disable=SC2086
        run "$(answer $'y\n')" $row
        expect_status 0
        expect_stdout_rinex
        expect_stderr ""
        expect_file_old x.98o
        expect_files x.98d x.98o
    done
}

case_filter_mode() {
    # Without a file name standard input goes to standard output, whatever
    # the switches "-" and "-f" say.
    local -a rows=("" "-" "-f" "- -f" "-f -" "-fx" "-force")
    local row
    for row in "${rows[@]}"; do
        trace="vorlanx $row < compact"
        fresh
        # shellcheck disable=SC2086
        run "$T/compact" $row
        expect_status 0
        expect_stdout_rinex
        expect_stderr ""
        expect_files
        trace="cat compact | vorlanx $row"
        # a pipe, not a file, on standard input
        status=0
        # shellcheck disable=SC2086,SC2002
        cat "$T/compact" | "$BIN" $row >"$T/stdout" 2>"$T/stderr" || status=${PIPESTATUS[1]}
        expect_status 0
        expect_stdout_rinex
        expect_stderr ""
        expect_files
    done
}

case_stdin_directory() {
    # Standard input opens, but a directory cannot be read: the read error
    # ends the run with its reason, nothing is written.
    if on_windows; then
        skip_case "a directory cannot be opened as standard input on Windows (cmd refuses it)"
    fi
    local -a rows=("" "-" "-f")
    local row
    mkdir "$T/dir"
    for row in "${rows[@]}"; do
        trace="vorlanx $row < directory"
        fresh
        # shellcheck disable=SC2086
        run "$T/dir" $row
        expect_status 1
        expect_stdout ""
        expect_stderr $'ERROR : can\'t read the input : Is a directory\n'
        expect_files
    done
}

case_closed_standard_streams() {
    # With a file name the program sets up its own standard input (and, but
    # for "-", its own standard output): that they were closed when it was
    # started must not matter.
    trace="vorlanx x.98d <&-"
    cp "$T/compact" x.98d
    status=0
    "$BIN" x.98d <&- >"$T/stdout" 2>"$T/stderr" || status=$?
    expect_status 0
    expect_stdout ""
    expect_stderr ""
    expect_file_rinex x.98o
    expect_files x.98d x.98o

    trace="vorlanx -f x.98d <&-, output exists"
    fresh
    cp "$T/compact" x.98d
    cp "$T/old" x.98o
    status=0
    "$BIN" -f x.98d <&- >"$T/stdout" 2>"$T/stderr" || status=$?
    expect_status 0
    expect_stderr ""
    expect_file_rinex x.98o

    trace="vorlanx - x.98d <&-"
    fresh
    cp "$T/compact" x.98d
    status=0
    "$BIN" - x.98d <&- >"$T/stdout" 2>"$T/stderr" || status=$?
    expect_status 0
    expect_stdout_rinex
    expect_stderr ""
    expect_files x.98d

    trace="vorlanx x.98d >&-"
    fresh
    cp "$T/compact" x.98d
    status=0
    "$BIN" x.98d </dev/null >&- 2>"$T/stderr" || status=$?
    expect_status 0
    expect_stderr ""
    expect_file_rinex x.98o
    expect_files x.98d x.98o

    trace="vorlanx x.98d <&- >&-"
    fresh
    cp "$T/compact" x.98d
    status=0
    "$BIN" x.98d <&- >&- 2>"$T/stderr" || status=$?
    expect_status 0
    expect_stderr ""
    expect_file_rinex x.98o
    expect_files x.98d x.98o
}

# ---------------------------------------------------------------------------
# An existing output file.

case_new_output() {
    # No output file yet: it is made without a question, with or without -f.
    local args
    for args in "" "-f" "-fx"; do
        trace="vorlanx $args x.98d"
        fresh
        cp "$T/compact" x.98d
        # shellcheck disable=SC2086
        run "$(answer $'n\n')" $args x.98d
        expect_status 0
        expect_stdout ""
        expect_stderr ""
        expect_file_rinex x.98o
        expect_files x.98d x.98o
    done
}

case_force_overwrite() {
    # "-f" (and anything that starts with "-f") replaces the file without a
    # question; the answer on standard input is never read.
    local -a rows=("-f x.98d" "x.98d -f" "-fx x.98d" "-f - -f x.98d")
    local row
    for row in "${rows[@]}"; do
        # "-f - -f" keeps standard output
        trace="vorlanx $row"
        fresh
        cp "$T/compact" x.98d
        cp "$T/old" x.98o
        # shellcheck disable=SC2086
        run "$(answer $'n\n')" $row
        expect_status 0
        expect_stderr ""
        if [[ $row == *" - "* ]]; then
            expect_stdout_rinex
            expect_file_old x.98o
        else
            expect_stdout ""
            expect_file_rinex x.98o
        fi
        expect_files x.98d x.98o
    done
}

# overwrite_row OUTCOME INPUT [ANSWER]: the output file of INPUT exists and
# ANSWER is typed (without ANSWER standard input is /dev/null). OUTCOME is
# "replaced" or "unchanged"; either way the question, naming the output file,
# is all that is printed and the exit status is 0.
overwrite_row() {
    local outcome=$1 input=$2 stdin=/dev/null
    local output=${input%?}o
    if [[ $# -ge 3 ]]; then
        trace="vorlanx $input, answer $(printf '%q' "$3")"
        stdin=$(answer "$3")
    else
        trace="vorlanx $input, stdin /dev/null"
    fi
    fresh
    cp "$T/compact" "$input"
    cp "$T/old" "$output"
    run "$stdin" "$input"
    expect_status 0
    expect_stdout ""
    expect_stderr "$(question_text "$output")"
    case $outcome in
        replaced) expect_file_rinex "$output" ;;
        unchanged) expect_file_old "$output" ;;
        *) fail "outcome $outcome is neither replaced nor unchanged" ;;
    esac
    expect_files "$input" "$output"
}

case_overwrite_answer() {
    # Only a first character "y" agrees. What follows it is dropped: the
    # conversion reads the input file, not the rest of standard input.
    overwrite_row replaced x.98d $'y\n'
    overwrite_row replaced x.98d 'y'
    overwrite_row replaced x.98d $'yes\n'
    overwrite_row replaced x.98d $'y\nn\n'
    overwrite_row replaced x.98d $'y\n1.0 junk\n'
    overwrite_row replaced x.98d $'yn'
    # The question names the output file, here an upper-case input's.
    overwrite_row replaced ABCD0010.98D $'y\n'
    # Any other first character, an empty line and the end of standard input
    # refuse: nothing converted, the file untouched.
    overwrite_row unchanged x.98d $'n\n'
    overwrite_row unchanged x.98d $'Y\n'
    overwrite_row unchanged x.98d $'\n'
    overwrite_row unchanged x.98d ''
    overwrite_row unchanged x.98d $' y\n'
    overwrite_row unchanged x.98d $'N\n'
    overwrite_row unchanged x.98d $'ny\n'
    overwrite_row unchanged x.98d $'\ty\n'
    overwrite_row unchanged x.98d
}

# ---------------------------------------------------------------------------
# A run that fails before its first output text.

# write_early_failure KIND PATH: an input that fails before any RINEX text
# is made; prints the first line of its message.
write_early_failure() {
    case $1 in
        empty) : >"$2" ;;
        # still compressed, and a plain RINEX file: no version line
        gzip) gzip -nc "$T/compact" >"$2" ;;
        rinex) cp "$T/rinex" "$2" ;;
        # the input ends after the version line
        version_only) head -n 1 "$T/compact" >"$2" ;;
        # a program line of 300 characters
        long_line) { head -n 1 "$T/compact"; printf '%300s\n' x; tail -n +3 "$T/compact"; } >"$2" ;;
        # reading the own memory at offset 0 fails (EIO)
        read_error) ln -s /proc/self/mem "$2" ;;
        *) fail "no input kind $1"; return ;;
    esac
    case $1 in
        empty | gzip | rinex) echo "ERROR : version of the format is not valid." ;;
        version_only) echo "ERROR : The file seems to be trancated in the middle." ;;
        long_line) echo "ERROR at line 2 : null character is found in the line or the line is too long (>256) at line." ;;
        read_error) echo "ERROR : can't read the input : Input/output error" ;;
    esac
}

case_early_failure_keeps_output() {
    # The output file is emptied only when its first text is written: a run
    # that fails before that leaves an existing file byte for byte as it was
    # (replaced with -f or with the answer "y") and leaves no new file.
    local kind setup first
    local -a kinds=(empty gzip rinex version_only long_line)
    if on_windows; then
        skip_rows "the read error comes from /proc/self/mem, which Linux alone has"
    else
        kinds+=(read_error)
    fi
    for kind in "${kinds[@]}"; do
        for setup in new forced answered; do
            trace="$kind input, $setup output"
            fresh
            first=$(write_early_failure "$kind" x.98d)
            case $setup in
                new) run "$(answer $'y\n')" x.98d ;;
                forced) cp "$T/old" x.98o; run "$(answer $'n\n')" -f x.98d ;;
                answered) cp "$T/old" x.98o; run "$(answer $'y\n')" x.98d ;;
            esac
            expect_status 1
            expect_stdout ""
            if [[ $setup == answered ]]; then
                expect_first_stderr_line "$(question_text x.98o)$first"
            else
                expect_first_stderr_line "$first"
            fi
            if [[ $setup == new ]]; then
                expect_files x.98d
            else
                expect_file_old x.98o
                expect_files x.98d x.98o
            fi
        done
    done
}

case_late_failure_keeps_complete_epochs() {
    # Once text has been written a failure keeps it: the file holds the
    # header and every complete epoch, and nothing of what it held before.
    # The third epoch here ends after its clock line (error 8).
    local setup
    for setup in new forced; do
        trace="cut third epoch, $setup output"
        fresh
        { cat "$T/compact"; printf '%s\n' '                6' ''; } >x.98d
        [[ $setup == new ]] || cp "$T/old" x.98o
        run /dev/null -f x.98d
        expect_status 1
        expect_stdout ""
        expect_first_stderr_line "ERROR : The file seems to be trancated in the middle."
        expect_file_rinex x.98o
        expect_files x.98d x.98o
    done
}

# ---------------------------------------------------------------------------
# The README's recipes for converting a folder, run as written.

# expect_named WHAT FILE: stderr names FILE as failed exactly once.
expect_named() {
    local count
    count=$(grep -cxF "vorlanx: failed: $2" "$T/stderr" || true)
    [[ $count == 1 ]] || fail "$1: stderr names $2 as failed $count times"
}

case_readme_folder_recipes() {
    # The code blocks of "Converting a folder": a loop, a parallel run and a
    # parallel run of compressed files. In data/ lie good files (one with a
    # blank in its name) and one cut in its second epoch (error 8); of the
    # compressed ones also one whose gzip check sum is wrong, which only the
    # decompression notices. Each failure must be named, the good files
    # converted.
    local readme=$HERE/../../README.md n
    awk -v dir="$T" '
        /^### Converting a folder/ { on = 1; next }
        on && /^##/ { exit }
        on && /^```/ { if (block) block = 0; else { block = 1; ++n }; next }
        on && block { print > (dir "/recipe" n ".sh") }
        END { print n + 0 }' "$readme" >"$T/count"
    n=$(cat "$T/count")
    [[ $n == 3 ]] || { fail "README's Converting a folder holds $n code blocks, expected 3"; return; }
    mkdir "$T/bin"
    ln -s "$BIN" "$T/bin/vorlanx"
    head -n -1 "$T/compact" >"$T/cut"

    local recipe kind f
    for recipe in "$T"/recipe*.sh; do
        if grep -q 'gzip -dc' "$recipe"; then kind=compressed
        elif grep -q xargs "$recipe"; then kind=parallel
        elif grep -q 'for f in' "$recipe"; then kind=loop
        else fail "$(basename "$recipe") is no recipe known here"; continue
        fi
        trace="README recipe: $kind"
        fresh
        mkdir data
        for f in good1 "my site" good2; do cp "$T/compact" "data/$f.24d"; done
        cp "$T/cut" data/bad.24d
        for f in data/*.24d; do gzip -nc "$f" >"$f.gz"; done
        gzip -nc "$T/compact" >data/crc.24d.gz
        # the first byte of the CRC-32, eight bytes before the end
        printf '\xff' | dd of=data/crc.24d.gz bs=1 seek=$(($(stat -c %s data/crc.24d.gz) - 8)) \
            conv=notrunc status=none
        status=0
        PATH="$T/bin:$PATH" bash "$recipe" </dev/null >"$T/stdout" 2>"$T/stderr" || status=$?
        expect_stdout ""
        case $kind in
            loop | parallel)
                expect_named "$kind" data/bad.24d
                grep -qxF "ERROR : The file seems to be trancated in the middle.$CR" "$T/stderr" ||
                    fail "$kind: the program's message is missing"
                n=$(grep -c 'failed: ' "$T/stderr" || true)
                [[ $n == 1 ]] || fail "$kind: $n files named as failed, expected 1"
                for f in good1 "my site" good2; do expect_file_rinex "$f.24o"; done
                expect_files data bad.24o good1.24o good2.24o "my site.24o"
                ;;
            compressed)
                expect_named "$kind" data/bad.24d.gz
                expect_named "$kind" data/crc.24d.gz
                n=$(grep -c 'failed: ' "$T/stderr" || true)
                [[ $n == 2 ]] || fail "$kind: $n files named as failed, expected 2"
                for f in good1 "my site" good2; do expect_file_rinex "data/$f.24o"; done
                [[ ! -e data/bad.24o && ! -e data/crc.24o ]] || fail "$kind: a failed output is left"
                expect_files data
                ;;
        esac
        case $kind in
            loop)
                expect_status 0
                printf '%s\n' 'vorlanx: 1 file(s) failed:' '    data/bad.24d' >"$T/expected"
                tail -n 2 "$T/stderr" >"$T/summary"
                same_bytes "the summary" "$T/expected" "$T/summary"
                ;;
            parallel | compressed) expect_status 123 ;;
        esac
    done
}

# ---------------------------------------------------------------------------
# Failures of the output.

case_output_cannot_be_created() {
    # A directory stands where the output file should be made (this fails
    # for root too): asked and answered "y", or forced. The input is still
    # compressed: that it is never read shows in the message. Windows
    # refuses to open a directory as a file with "access denied".
    local is_directory='Is a directory'
    if on_windows; then is_directory='Permission denied'; fi
    trace="directory x.98o, answer y"
    mkdir x.98o
    gzip -nc "$T/compact" >x.98d
    run "$(answer $'y\n')" x.98d
    expect_status 1
    expect_stdout ""
    expect_stderr_of question_then_cannot_create x.98o "$is_directory"
    [[ -d x.98o && -z $(ls -A x.98o) ]] || fail "directory x.98o changed"
    expect_files x.98d x.98o

    trace="directory x.98o, -f"
    run /dev/null -f x.98d
    expect_status 1
    expect_stdout ""
    expect_stderr_of cannot_create_text x.98o "$is_directory"
    expect_files x.98d x.98o

    trace="directory x.98o, answer n"
    run "$(answer $'n\n')" x.98d
    expect_status 0
    expect_stdout ""
    expect_stderr "$(question_text x.98o)"
    expect_files x.98d x.98o

    if on_windows; then
        skip_rows "/proc and permission bits for the user nobody (setpriv) are POSIX things"
        return
    fi
    # No file can be made in /proc, whoever asks.
    trace="current directory /proc"
    fresh
    cp "$T/compact" x.98d
    status=0
    (cd /proc && "$BIN" "$W/x.98d" </dev/null >"$T/stdout" 2>"$T/stderr") || status=$?
    expect_status 1
    expect_stdout ""
    expect_stderr_of cannot_create_text x.98o 'No such file or directory'
    [[ ! -e /proc/x.98o ]] || fail "/proc/x.98o exists"
    expect_files x.98d

    # A folder without write permission, and an existing file without it.
    # Permission bits do not stop root: as root the program runs as the user
    # nobody, and the rows are skipped where that user cannot run it.
    fresh
    local -a as_user=()
    if [[ $EUID -eq 0 ]]; then
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        chmod o+x "$ROOT" "$T" "$W"
        # The usage text proves the program ran: a start that fails (setpriv's
        # own error, an emulator that cannot open the program through a
        # folder closed to that user) also ends with status 1, but silently.
        status=0
        "${as_user[@]}" "$BIN" -h </dev/null >/dev/null 2>"$T/stderr" || status=$?
        if [[ $status != 1 || $(head -c 7 "$T/stderr") != "Usage: " ]]; then
            echo "note: read-only folder rows skipped: root ignores permission bits and" \
                "the user nobody cannot run $BIN" >&2
            return
        fi
    fi
    mkdir ro
    gzip -nc "$T/compact" >x.98d
    chmod 555 ro
    trace="read-only folder"
    status=0
    (cd ro && "${as_user[@]}" "$BIN" -f ../x.98d </dev/null >"$T/stdout" 2>"$T/stderr") || status=$?
    expect_status 1
    expect_stdout ""
    expect_stderr_of cannot_create_text x.98o 'Permission denied'
    [[ -z $(ls -A ro) ]] || fail "files made in the read-only folder: $(ls -A ro)"

    trace="read-only file, answer y"
    chmod 755 ro
    cp "$T/old" ro/x.98o
    chmod 444 ro/x.98o
    status=0
    (cd ro && "${as_user[@]}" "$BIN" ../x.98d <"$(answer $'y\n')" >"$T/stdout" 2>"$T/stderr") || status=$?
    expect_status 1
    expect_stdout ""
    expect_stderr_of question_then_cannot_create x.98o 'Permission denied'
    expect_file_old ro/x.98o
}

case_write_to_full_device() {
    if on_windows; then skip_case "/dev/full, the device that is always full, is Linux's"; fi
    local -a rows=("" "- x.98d")
    local row
    for row in "${rows[@]}"; do
        trace="vorlanx $row > /dev/full"
        fresh
        cp "$T/compact" x.98d
        status=0
        # shellcheck disable=SC2086
        "$BIN" $row <"$T/compact" >/dev/full 2>"$T/stderr" || status=$?
        expect_status 1
        expect_stderr_of cannot_write_text 'No space left on device'
        expect_files x.98d
    done
    # The output file itself is the full device, through a link.
    trace="x.98o -> /dev/full, vorlanx -f x.98d"
    fresh
    cp "$T/compact" x.98d
    ln -s /dev/full x.98o
    run /dev/null -f x.98d
    expect_status 1
    expect_stdout ""
    expect_stderr_of cannot_write_text 'No space left on device'
    [[ -L x.98o ]] || fail "x.98o is no longer a link"
    expect_files x.98d x.98o

    trace="x.98o -> /dev/full, answer y"
    run "$(answer $'y\n')" x.98d
    expect_status 1
    expect_stdout ""
    expect_stderr_of question_then_cannot_write x.98o 'No space left on device'
}

case_write_to_closed_pipe() {
    # A reader that stops early ends the program as it ends any filter: by
    # SIGPIPE (status 141), with no message, whether standard output was
    # given ("-" or no file name) or is ignored or blocked by the parent.
    # Windows has no SIGPIPE: there the closed pipe is a failed write like
    # any other, reported with status 1.
    write_big_compact "$T/big"
    head -c 100 "$T/rinex.out" >"$T/first100"
    local -a rows=("" "- big.98d")
    local row
    local -a statuses
    for row in "${rows[@]}"; do
        trace="vorlanx $row | head -c 100"
        fresh
        cp "$T/big" big.98d
        statuses=(0 0)
        # shellcheck disable=SC2086
        "$BIN" $row <"$T/big" 2>"$T/stderr" | head -c 100 >"$T/stdout" || statuses=("${PIPESTATUS[@]}")
        status=${statuses[0]}
        [[ ${statuses[1]} == 0 ]] || fail "head ended with ${statuses[1]}"
        same_bytes stdout "$T/first100" "$T/stdout"
        if on_windows; then
            expect_status 1
            expect_stderr_of cannot_write_text 'Broken pipe'
        else
            expect_status 141
            expect_stderr ""
        fi
        expect_files big.98d
    done
    if on_windows; then
        skip_rows "a parent that ignores or blocks SIGPIPE: Windows has no such signal"
        return
    fi

    trace="vorlanx | head -c 100, SIGPIPE ignored by the shell"
    statuses=(0 0)
    (trap '' PIPE && "$BIN" <"$T/big" 2>"$T/stderr" | head -c 100 >"$T/stdout") || statuses=("${PIPESTATUS[@]}")
    status=${statuses[0]}
    expect_status 141
    expect_stderr ""

    # A parent may start the program with SIGPIPE blocked.
    if command -v python3 >/dev/null; then
        trace="vorlanx | head -c 100, SIGPIPE blocked"
        status=0
        python3 -c '
import os, signal, subprocess, sys
signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGPIPE])
with open(sys.argv[2], "rb") as big, open(sys.argv[3], "wb") as err:
    p = subprocess.Popen([sys.argv[1]], stdin=big, stdout=subprocess.PIPE, stderr=err)
    p.stdout.read(100)
    p.stdout.close()
    sys.exit(128 - p.wait())
' "$BIN" "$T/big" "$T/stderr" || status=$?
        expect_status 141
        expect_stderr ""
    else
        echo "note: python3 is missing; the row with SIGPIPE blocked is skipped" >&2
    fi
}

# ---------------------------------------------------------------------------
# Windows: the program as cmd.exe starts it.

# win_cmd STDIN COMMAND-LINE: runs COMMAND-LINE through cmd.exe in the
# current directory, with the folder of vorlanx.exe on the Windows PATH.
win_cmd() {
    status=0
    WINEPATH=$(windows_path "$(dirname "$VORLANX_EXE")") \
        "${EMULATOR[@]}" cmd /c "$2" <"$1" >"$T/stdout" 2>"$T/stderr" || status=$?
}

# expect_crlf FILE: every line of FILE ends in CR LF.
expect_crlf() {
    local lf cr_lf
    lf=$(tr -cd '\n' <"$1" | wc -c)
    cr_lf=$(grep -c $'\r$' "$1" || true)
    [[ $lf -gt 0 && $cr_lf == "$lf" ]] || fail "$1: $cr_lf of $lf lines end in CR LF"
}

case_windows_paths() {
    # Started from cmd.exe the usage names the program as it was typed. In
    # the input name a backslash, a slash and a drive letter end the
    # directory part: the file is read where its name points and the output
    # file, with CR LF line ends, is made in the current folder. Standard
    # input and output redirected by cmd give the same bytes.
    on_windows || skip_case "these rows start the Windows build through cmd.exe"
    local name
    for name in vorlanx vorlanx.exe; do
        trace="cmd: $name -h"
        win_cmd /dev/null "$name -h"
        expect_status 1
        expect_stdout ""
        expect_stderr_of usage_text "$name"
    done

    local -a rows=(
        'data\abcd0010.98d'
        'data/abcd0010.98d'
        '.\data\abcd0010.98d'
        'Z:data\abcd0010.98d'
        "$(windows_path "$W")\\data\\abcd0010.98d"
    )
    local row
    for row in "${rows[@]}"; do
        trace="cmd: vorlanx.exe -f $row"
        fresh
        mkdir data
        cp "$T/compact" data/abcd0010.98d
        win_cmd /dev/null "vorlanx.exe -f $row"
        expect_status 0
        expect_stdout ""
        expect_stderr ""
        expect_file_rinex abcd0010.98o
        expect_crlf abcd0010.98o
        expect_files data abcd0010.98o

        trace="cmd: vorlanx.exe < data\abcd0010.98d > x.98o"
        win_cmd /dev/null 'vorlanx.exe < data\abcd0010.98d > x.98o'
        expect_status 0
        expect_stdout ""
        expect_stderr ""
        same_bytes "x.98o" abcd0010.98o x.98o
        expect_files data abcd0010.98o x.98o
    done

    # A drive letter with no separator after it: the base name starts after
    # the colon. Drive Y: is a folder of this case, for as long as it runs;
    # had the drive stayed in the output name, the file would land in Y:'s
    # current folder, its root, instead of the current folder.
    local drives
    # winepath names C:\ as the prefix's dosdevices/c:, beside the other drives.
    drives=$(dirname "$("${EMULATOR[@]}" winepath -u 'C:\' </dev/null | tr -d '\r')")
    if [[ -e $drives/y: || -L $drives/y: ]]; then
        skip_rows "the drive-letter row: drive Y: is in use in this wine prefix"
        return
    fi
    trace="cmd: vorlanx.exe -f Y:abcd0010.98d"
    fresh
    mkdir "$T/y"
    cp "$T/compact" "$T/y/abcd0010.98d"
    ln -s "$T/y" "$drives/y:"
    win_cmd /dev/null 'vorlanx.exe -f Y:abcd0010.98d'
    rm "$drives/y:"
    expect_status 0
    expect_stdout ""
    expect_stderr ""
    expect_file_rinex abcd0010.98o
    expect_files abcd0010.98o
    [[ $(ls "$T/y") == abcd0010.98d ]] || fail "drive Y: holds $(ls "$T/y" | tr '\n' ' ')"
}

# ---------------------------------------------------------------------------

# run_case NAME: runs case_NAME in a fresh directory and leaves 0 in
# $result if it passed.
run_case() {
    local name=$1
    result=1
    if ! declare -F "case_$name" >/dev/null; then
        echo "no such case: $name" >&2
        return
    fi
    T=$(mktemp -d "$ROOT/$name.XXXXXX")
    W=$T/w
    mkdir "$W"
    write_compact "$T/compact"
    write_rinex "$T/rinex"
    cp "$T/rinex" "$T/rinex.out"
    as_written "$T/rinex.out"
    write_old_output "$T/old"
    # The subshell is not the test of an "if" or an "||", where errexit would
    # be off for everything inside it; the ERR trap names the command that
    # ended the case.
    set +e
    (
        set -eE
        trap 'echo "FAIL${trace:+ [$trace]}: status $? from: $BASH_COMMAND" >&2' ERR
        cd "$W"
        errors=0
        trace=""
        "case_$name"
        exit $((errors > 0))
    )
    result=$?
    set -e
    cd /
    rm -rf "$T"
}

# 77 is a case skipped as a whole: it holds on another system only.
SKIPPED=77

cases=("$@")
if [[ ${#cases[@]} -eq 0 ]]; then
    mapfile -t cases < <(declare -F | sed -n 's/^declare -f case_//p')
fi
passed=0
failed=0
skipped=0
for name in "${cases[@]}"; do
    run_case "$name"
    if [[ $result -eq 0 ]]; then
        passed=$((passed + 1))
        echo "ok   $name"
    elif [[ $result -eq $SKIPPED ]]; then
        skipped=$((skipped + 1))
        echo "skip $name"
    else
        failed=$((failed + 1))
        echo "FAIL $name"
    fi
done
echo "$passed passed, $failed failed, $skipped skipped"
[[ $failed -eq 0 ]] || exit 1
# Only skipped cases: the run as a whole is a skip.
[[ $passed -gt 0 || $skipped -eq 0 ]] || exit $SKIPPED
