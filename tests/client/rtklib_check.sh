#!/usr/bin/env bash
# rtklib_check.sh - RINEX written by vorlanx must read in RTKLIB exactly as the
# expected RINEX does.
#
# usage: rtklib_check.sh [--seeds "N ..."] VORLANX WRITER INPUT...
#
# Each INPUT is a file or a directory (its files are taken, in name order):
#   - a compact file *.YYd with its expected conversion *.YYo beside it: the
#     compact file is converted by vorlanx (named on its command line);
#   - a plain RINEX 2 observation file: for every seed the compact writer
#     (WRITER --seed N) makes compact text from it, vorlanx converts that from
#     standard input, and WRITER --canonical gives the RINEX expected.
# WRITER may name a program that does not exist; the round trips are then
# skipped with a note. Other files are passed over.
#
# For every case RTKLIB's converter reads the RINEX that vorlanx wrote and the
# expected RINEX, each under the same file name, and writes RINEX 3 from what
# it read. The two results must be identical but for the creation-date header
# line, and RTKLIB must have read at least one epoch. Files beyond the
# converter's limits (more than 9 observation types, more than 30 satellites
# in an epoch) are skipped with a note.
#
# Exit status: 0 all cases passed, 1 a case failed, 77 nothing could be
# checked (RTKLIB's convbin not installed, or no usable input).
set -u

seeds="1 2"
if [ "${1-}" = "--seeds" ]; then
    seeds=$2
    shift 2
fi
if [ $# -lt 3 ]; then
    echo "usage: $0 [--seeds \"N ...\"] VORLANX WRITER INPUT..." >&2
    exit 2
fi
vorlanx=$1
writer=$2
shift 2

convbin=$(command -v convbin) || { echo "SKIP: RTKLIB's convbin is not installed"; exit 77; }
[ -x "$vorlanx" ] || { echo "FAIL: vorlanx not found at $vorlanx"; exit 1; }
have_writer=0
if [ -x "$writer" ]; then
    have_writer=1
else
    echo "note: compact writer not found at '$writer'; round trips skipped"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/rtklib_check.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

failures=0
passed=0
case_number=0
total_epochs=0
total_records=0

# Walks a RINEX 2 observation file and prints "<max types> <max satellites in
# an epoch> <epochs> <satellites> <records> <type changes>": epochs with flag
# 0 or 1 and at least one satellite, their distinct satellites and satellite
# records (one per satellite per epoch), and the "# / TYPES OF OBSERV"
# records among the special records of the body.
rinex2_summary() {
    awk '
    function types_from(line,   n) {
        n = substr(line, 1, 6)
        if (n ~ /[0-9]/) { types = n + 0; if (types > max_types) max_types = types }
    }
    !in_body {
        if (substr($0, 61, 19) == "# / TYPES OF OBSERV") types_from($0)
        if (substr($0, 61, 13) == "END OF HEADER") in_body = 1
        next
    }
    skip > 0 {
        if (special && substr($0, 61, 19) == "# / TYPES OF OBSERV") { types_from($0); changes++ }
        skip--
        next
    }
    length($0) < 32 { next }
    {
        flag = substr($0, 29, 1) + 0
        n = substr($0, 30, 3) + 0
        if (flag >= 2 && flag <= 5) { special = 1; skip = n; next }
        special = 0
        if (n > max_sats) max_sats = n
        ids = substr($0, 33, 36)
        while (length(ids) < 3 * n && (getline cont) > 0) ids = ids substr(cont, 33, 36)
        if (flag <= 1 && n > 0) {
            epochs++
            records += n
            for (i = 0; i < n; i++) {
                id = substr(ids, 3 * i + 1, 3)
                if (substr(id, 1, 1) == " ") id = "G" substr(id, 2)
                sub(/ /, "0", id)
                seen[id] = 1
            }
        }
        skip = n * int((types + 4) / 5)
    }
    END {
        for (id in seen) sats++
        printf "%d %d %d %d %d %d\n", max_types, max_sats, epochs, sats + 0, records, changes
    }' "$1"
}

# Summary of a RINEX 3 file written by convbin: "<epochs> <satellites> <records>".
rinex3_summary() {
    awk '
    /^END OF HEADER/ || substr($0, 61, 13) == "END OF HEADER" { body = 1; next }
    !body { next }
    /^>/ { epochs++; next }
    { records++; seen[substr($0, 1, 3)] = 1 }
    END { for (id in seen) sats++; printf "%d %d %d\n", epochs, sats + 0, records }' "$1"
}

without_date_line() {
    awk 'substr($0, 61, 19) != "PGM / RUN BY / DATE"' "$1"
}

# rtklib_reads DIR NAME: convbin reads DIR/NAME and writes DIR/rtklib.rnx.
rtklib_reads() {
    (cd "$1" && "$convbin" -r rinex -v 3.04 -od -os -o rtklib.rnx "$2" >convbin.log 2>&1)
}

fail() {
    echo "FAIL $1: $2"
    failures=$((failures + 1))
}

# compare_case LABEL NAME ACTUAL EXPECTED: RTKLIB reads both files under NAME.
compare_case() {
    local label=$1 name=$2 actual=$3 expected=$4
    local dir=$work/case$case_number
    mkdir -p "$dir/vorlanx" "$dir/expected"
    cp "$actual" "$dir/vorlanx/$name"
    cp "$expected" "$dir/expected/$name"
    local side
    for side in vorlanx expected; do
        if ! rtklib_reads "$dir/$side" "$name"; then
            fail "$label" "convbin failed on the $side file"
            sed 's/^/    /' "$dir/$side/convbin.log" | tail -5
            return
        fi
    done
    if ! diff -u <(without_date_line "$dir/expected/rtklib.rnx") \
                 <(without_date_line "$dir/vorlanx/rtklib.rnx") >"$dir/diff"; then
        fail "$label" "RTKLIB read the vorlanx output differently from the expected RINEX"
        head -20 "$dir/diff" | sed 's/^/    /'
        return
    fi
    local got
    got=$(rinex3_summary "$dir/vorlanx/rtklib.rnx")
    read -r r_epochs r_sats r_records <<<"$got"
    read -r _ _ x_epochs x_sats x_records x_changes <<<"$(rinex2_summary "$expected")"
    if [ "$r_epochs" -eq 0 ]; then
        fail "$label" "RTKLIB read no epoch at all"
        return
    fi
    # Without changes of the observation types RTKLIB reads every epoch (and
    # the cycle-slip records of flag 6 as epochs of their own). It does not
    # follow every change of the types in event records; after such a change
    # it can lose its place in the file and read only part of what follows.
    local coverage="every epoch read"
    if [ "$r_epochs" -lt "$x_epochs" ]; then
        if [ "$x_changes" -eq 0 ]; then
            fail "$label" "RTKLIB read $r_epochs of the $x_epochs epochs of the file"
            return
        fi
        coverage="part read, after $x_changes type changes"
    fi
    echo "PASS $label: RTKLIB read $r_epochs epochs, $r_sats satellites, $r_records satellite records" \
         "(the file holds $x_epochs epochs, $x_sats satellites, $x_records records; $coverage)"
    passed=$((passed + 1))
    total_epochs=$((total_epochs + r_epochs))
    total_records=$((total_records + r_records))
}

# beyond_limits FILE: prints why the converter cannot take the file, if so.
beyond_limits() {
    read -r types sats _ <<<"$(rinex2_summary "$1")"
    if [ "$types" -gt 9 ]; then echo "$types observation types (at most 9)"
    elif [ "$sats" -gt 30 ]; then echo "$sats satellites in an epoch (at most 30)"
    fi
}

check_pair() {
    local compact=$1
    local expected=${compact%?}o
    local label="pair $(basename "$compact")"
    if [ ! -f "$expected" ]; then
        echo "note: $label has no expected ${expected##*/} beside it; skipped"
        return
    fi
    local why
    why=$(beyond_limits "$expected")
    if [ -n "$why" ]; then
        echo "note: $label skipped: $why"
        return
    fi
    case_number=$((case_number + 1))
    local out=$work/out$case_number
    if ! "$vorlanx" - "$compact" >"$out" 2>"$out.err"; then
        fail "$label" "vorlanx failed: $(head -3 "$out.err")"
        return
    fi
    compare_case "$label" "$(basename "$expected")" "$out" "$expected"
}

check_round_trips() {
    local rinex=$1
    local name
    name=$(basename "$rinex")
    if [ "$have_writer" -eq 0 ]; then
        return
    fi
    local why
    why=$(beyond_limits "$rinex")
    if [ -n "$why" ]; then
        echo "note: round trip of $name skipped: $why"
        return
    fi
    case_number=$((case_number + 1))
    local canonical=$work/canonical$case_number
    if ! "$writer" --canonical <"$rinex" >"$canonical" 2>"$canonical.err"; then
        fail "round trip $name" "the compact writer failed (--canonical): $(head -3 "$canonical.err")"
        return
    fi
    local seed
    for seed in $seeds; do
        local label="round trip $name seed $seed"
        case_number=$((case_number + 1))
        local compact=$work/compact$case_number out=$work/out$case_number
        if ! "$writer" --seed "$seed" <"$rinex" >"$compact" 2>"$compact.err"; then
            fail "$label" "the compact writer failed: $(head -3 "$compact.err")"
            continue
        fi
        if ! "$vorlanx" <"$compact" >"$out" 2>"$out.err"; then
            fail "$label" "vorlanx failed: $(head -3 "$out.err")"
            continue
        fi
        # RTKLIB reads a *.YYo name as RINEX observations whatever it was called.
        compare_case "$label" "${name%.*}.obs" "$out" "$canonical"
    done
}

# first_label FILE: the record label of the file's first line.
first_label() {
    head -n 1 "$1" | cut -c61-80 | sed 's/ *$//'
}

check_file() {
    local file=$1
    case "$(first_label "$file")" in
        "CRINEX VERS   / TYPE")
            case "$file" in
                *.??[dD]) check_pair "$file" ;;
                *) echo "note: compact file $(basename "$file") has no *.YYd name; skipped" ;;
            esac ;;
        "RINEX VERSION / TYPE")
            if [ "$(head -n 1 "$file" | cut -c21)" = "O" ] && [ "$(head -n 1 "$file" | cut -c6)" = "2" ]; then
                check_round_trips "$file"
            fi ;;
    esac
}

for input in "$@"; do
    if [ -d "$input" ]; then
        for file in "$input"/*; do
            [ -f "$file" ] && check_file "$file"
        done
    elif [ -f "$input" ]; then
        check_file "$input"
    else
        echo "note: $input does not exist; skipped"
    fi
done

if [ $((passed + failures)) -eq 0 ]; then
    echo "SKIP: nothing to check"
    exit 77
fi
echo "RTKLIB compared $passed cases ($total_epochs epochs, $total_records satellite records); $failures failed"
[ "$failures" -eq 0 ]
