#!/usr/bin/env bash
# rtklib_check.sh - RINEX written by vorlanx must read in RTKLIB exactly as the
# expected RINEX does.
#
# usage: rtklib_check.sh [--seeds "N ..."] [--random TOOL] [--random-count N]
#                        [--crlf] VORLANX WRITER INPUT...
#
# Each INPUT is a file or a directory (its files are taken, in name order):
#   - a compact file *.YYd with its expected conversion *.YYo beside it: the
#     compact file is converted by vorlanx (named on its command line);
#   - a plain RINEX 2 observation file: a round trip for every seed (for one
#     seed in turn when the file is over 1 MB). The
#     compact writer (WRITER --seed N, odd seeds with its default arcs, even
#     seeds with random orders up to 5, restarted arcs and the equivalent
#     spellings) makes compact text from it, vorlanx converts that from
#     standard input, and WRITER --canonical gives the RINEX expected.
# With --random, the random RINEX generator TOOL adds --random-count files of
# receiver-like data (default 3) of 9 types, and two of 21 types (their lists
# on continuation records), one of them with events that cut the list to 5
# types and restore it; each is taken through the round trips. (Values
# drawn over the whole range of the fields mean nothing to RTKLIB, which then
# reads no epoch at all; the round-trip tests compare those byte for byte.)
# WRITER or TOOL may name a program that does not exist ("none"): the round
# trips are then skipped with a note. Other files are passed over.
# With --crlf (a Windows build) vorlanx ends every line with CR LF: its
# output must do so throughout, and is then read as a Windows program reads
# a text file, each CR LF as LF; so is the writer's canonical RINEX, which a
# Windows build of the writer writes as text, with CR LF too.
#
# For every case RTKLIB's converter reads the RINEX that vorlanx wrote and the
# expected RINEX, each under the same file name, and writes RINEX 3 from what
# it read (once, when the two files hold the same bytes). The two results
# must be identical but for the creation-date header line, RTKLIB must have
# read at least one epoch, and every epoch of a file whose observation types
# do not change in the body. Files beyond the
# converter's limits (more than 64 observation types, more than 30 satellites
# in an epoch) and files the writer cannot take are skipped with a note.
#
# Exit status: 0 all cases passed, 1 a case failed, 77 nothing could be
# checked (RTKLIB's convbin not installed, or no usable input).
set -u

seeds="1 2"
crlf=0
random_tool=none
random_count=3
while [ $# -gt 0 ]; do
    case $1 in
        --seeds) seeds=$2; shift 2 ;;
        --random) random_tool=$2; shift 2 ;;
        --random-count) random_count=$2; shift 2 ;;
        --crlf) crlf=1; shift ;;
        *) break ;;
    esac
done
if [ $# -lt 2 ]; then
    echo "usage: $0 [--seeds \"N ...\"] [--random TOOL] [--random-count N] [--crlf] VORLANX WRITER INPUT..." >&2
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
serial=0
total_epochs=0
total_records=0
big_files=0

# Walks a RINEX 2 observation file and prints "<max types> <max satellites in
# an epoch> <epochs> <satellites> <records> <type changes>": epochs with flag
# 0 or 1 and at least one satellite, their distinct satellites and satellite
# records (one per satellite per epoch), and the "# / TYPES OF OBSERV"
# records with a count among the special records of the body (a record with
# a blank count continues the list before it).
rinex2_summary() {
    awk '
    function types_from(line,   n) {
        n = substr(line, 1, 6)
        if (n !~ /[0-9]/) return 0
        types = n + 0
        if (types > max_types) max_types = types
        return 1
    }
    !in_body {
        if (substr($0, 61, 19) == "# / TYPES OF OBSERV") types_from($0)
        if (substr($0, 61, 13) == "END OF HEADER") in_body = 1
        next
    }
    skip > 0 {
        if (special && substr($0, 61, 19) == "# / TYPES OF OBSERV" && types_from($0)) changes++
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
    substr($0, 61, 13) == "END OF HEADER" { body = 1; next }
    !body { next }
    /^>/ { epochs++; next }
    { records++; seen[substr($0, 1, 3)] = 1 }
    END { for (id in seen) sats++; printf "%d %d %d\n", epochs, sats + 0, records }' "$1"
}

fail() {
    echo "FAIL $1: $2"
    failures=$((failures + 1))
}

# rtklib_read FILE NAME: RTKLIB reads a copy of FILE called NAME. Sets
# `reading` to the path of what it read (RINEX 3 without the creation-date
# line); fails, showing convbin's log, when convbin fails. Readings are kept
# per file, so an expected file shared by several cases is read once.
declare -A readings
rtklib_read() {
    local file=$1 name=$2
    reading=${readings[$file]-}
    [ -z "$reading" ] || return 0
    serial=$((serial + 1))
    local dir=$work/read$serial
    mkdir -p "$dir"
    cp "$file" "$dir/$name"
    if ! (cd "$dir" && "$convbin" -r rinex -v 3.04 -od -os -o rtklib.rnx "$name" >convbin.log 2>&1); then
        sed 's/^/    /' "$dir/convbin.log" | tail -5
        return 1
    fi
    # convbin writes no file when it found no observation at all.
    [ -f "$dir/rtklib.rnx" ] || : >"$dir/rtklib.rnx"
    awk 'substr($0, 61, 19) != "PGM / RUN BY / DATE"' "$dir/rtklib.rnx" >"$dir/reading"
    reading=$dir/reading
    readings[$file]=$reading
}

# compare_case LABEL NAME ACTUAL EXPECTED: RTKLIB reads both files under NAME.
# When the two files hold the same bytes, one reading serves both: RTKLIB
# does not always read a file whose types change in the body the same way
# twice (now and then an epoch more after the change), which says nothing
# about the converter.
compare_case() {
    local label=$1 name=$2 actual=$3 expected=$4
    local got want same=""
    rtklib_read "$expected" "$name" || { fail "$label" "convbin failed on the expected RINEX"; return; }
    want=$reading
    if cmp -s "$actual" "$expected"; then
        got=$want
        same="; the output is the expected RINEX byte for byte, read once"
    else
        rtklib_read "$actual" "$name" || { fail "$label" "convbin failed on the vorlanx output"; return; }
        got=$reading
    fi
    if ! diff -u "$want" "$got" >"$got.diff"; then
        fail "$label" "RTKLIB read the vorlanx output differently from the expected RINEX"
        head -20 "$got.diff" | sed 's/^/    /'
        return
    fi
    local r_epochs r_sats r_records x_epochs x_sats x_records x_changes
    read -r r_epochs r_sats r_records <<<"$(rinex3_summary "$got")"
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
         "(the file holds $x_epochs epochs, $x_sats satellites, $x_records records; $coverage$same)"
    passed=$((passed + 1))
    total_epochs=$((total_epochs + r_epochs))
    total_records=$((total_records + r_records))
}

# as_text LABEL OUT: with --crlf, OUT (the output of vorlanx) must end every
# line with CR LF; it is then read as text, CR LF as LF.
as_text() {
    [ "$crlf" -eq 1 ] || return 0
    local lines cr_lf
    lines=$(tr -cd '\n' <"$2" | wc -c)
    cr_lf=$(grep -c $'\r$' "$2")
    if [ "$cr_lf" -ne "$lines" ]; then
        fail "$1" "$cr_lf of the $lines lines of the vorlanx output end in CR LF"
        return 1
    fi
    sed -i 's/\r$//' "$2"
}

# beyond_limits FILE: prints why the converter cannot take the file, if so.
beyond_limits() {
    local types sats
    read -r types sats _ <<<"$(rinex2_summary "$1")"
    if [ "$types" -gt 64 ]; then echo "$types observation types (at most 64)"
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
    serial=$((serial + 1))
    local out=$work/out$serial
    if ! "$vorlanx" - "$compact" >"$out" 2>"$out.err"; then
        fail "$label" "vorlanx failed: $(head -3 "$out.err")"
        return
    fi
    as_text "$label" "$out" || return
    compare_case "$label" "$(basename "$expected")" "$out" "$expected"
}

# check_round_trips RINEX LABEL: every seed through writer and vorlanx.
check_round_trips() {
    local rinex=$1 label=$2
    [ "$have_writer" -eq 1 ] || return
    local why
    why=$(beyond_limits "$rinex")
    if [ -n "$why" ]; then
        echo "note: round trip of $label skipped: $why"
        return
    fi
    serial=$((serial + 1))
    local canonical=$work/canonical$serial
    if ! "$writer" --canonical <"$rinex" >"$canonical" 2>"$canonical.err"; then
        echo "note: round trip of $label skipped: the compact writer cannot take it:" \
             "$(head -1 "$canonical.err")"
        return
    fi
    if [ "$crlf" -eq 1 ]; then sed -i 's/\r$//' "$canonical"; fi
    # RTKLIB reads every file as RINEX observations under a *.obs name.
    local name=${label%% *}
    name=${name%.*}.obs
    # A file over 1 MB takes one seed, the next of the list in turn, so that
    # the big files share out the encodings and the check stays quick.
    local run_seeds=$seeds
    if [ "$(stat -c %s "$rinex")" -gt 1000000 ]; then
        local list=($seeds)
        run_seeds=${list[$((big_files % ${#list[@]}))]}
        big_files=$((big_files + 1))
    fi
    local seed
    for seed in $run_seeds; do
        local options=(--seed "$seed")
        if [ $((seed % 2)) -eq 0 ]; then
            options+=(--random-orders --max-order 5 --reinit 0.02 --vary)
        fi
        serial=$((serial + 1))
        local compact=$work/compact$serial out=$work/out$serial
        if ! "$writer" "${options[@]}" <"$rinex" >"$compact" 2>"$compact.err"; then
            fail "round trip $label seed $seed" "the compact writer failed: $(head -3 "$compact.err")"
            continue
        fi
        if ! "$vorlanx" <"$compact" >"$out" 2>"$out.err"; then
            fail "round trip $label seed $seed" "vorlanx failed: $(head -3 "$out.err")"
            continue
        fi
        as_text "round trip $label seed $seed" "$out" || continue
        compare_case "round trip $label seed $seed" "$name" "$out" "$canonical"
    done
}

check_file() {
    local file=$1 first
    first=$(head -n 1 "$file")
    case "$(printf '%s' "${first:60:20}" | sed 's/ *$//')" in
        "CRINEX VERS   / TYPE")
            case "$file" in
                *.??[dD]) check_pair "$file" ;;
                *) echo "note: compact file $(basename "$file") has no *.YYd name; skipped" ;;
            esac ;;
        "RINEX VERSION / TYPE")
            if [ "${first:20:1}" = "O" ] && [ "${first:5:1}" = "2" ]; then
                check_round_trips "$file" "$(basename "$file")"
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

if [ "$have_writer" -eq 1 ] && [ "$random_tool" != none ]; then
    if [ -x "$random_tool" ]; then
        # seed:options, the last two with 21 types
        kinds=()
        for ((k = 1; k <= random_count; k++)); do kinds+=("$k:"); done
        kinds+=("21:--types 21" "22:--types 21 --type-change")
        for entry in "${kinds[@]}"; do
            k=${entry%%:*}
            serial=$((serial + 1))
            random=$work/random$serial
            read -r -a extra <<<"${entry#*:}"
            kind=(--epochs 20 120 --realistic "${extra[@]}")
            if ! "$random_tool" --seed "$k" "${kind[@]}" >"$random"; then
                fail "random file $k" "the random RINEX generator failed"
                continue
            fi
            check_round_trips "$random" "random$k.obs (${kind[*]})"
        done
    else
        echo "note: random RINEX generator not found at '$random_tool'; random files skipped"
    fi
fi

if [ $((passed + failures)) -eq 0 ]; then
    echo "SKIP: nothing to check"
    exit 77
fi
echo "RTKLIB compared $passed cases ($total_epochs epochs, $total_records satellite records); $failures failed"
[ "$failures" -eq 0 ]
