#!/usr/bin/env bash
# tty_overwrite_check.sh - the overwrite question on a real terminal.
#
# Usage: tty_overwrite_check.sh VORLANX
#
# Runs the program in a tmux pane on a file whose output file exists, reads
# the question off the screen, types the answer with send-keys and checks the
# outcome: "y" Enter replaces the output file, "n" Enter leaves it byte for
# byte as it was; both end with exit status 0. The screens are printed.
# Exits with 77 (skipped) where tmux is not installed.
set -eu -o pipefail
export LC_ALL=C

if [[ $# -ne 1 ]]; then
    echo "usage: $0 VORLANX" >&2
    exit 2
fi
BIN=$1
[[ $BIN == /* ]] || BIN=$(cd "$(dirname "$BIN")" && pwd)/$(basename "$BIN")
if ! command -v tmux >/dev/null 2>&1; then
    echo "tmux is not installed: skipped"
    exit 77
fi
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=fixture.sh
source "$HERE/fixture.sh"

T=$(mktemp -d "${TMPDIR:-/tmp}/vorlanx-tty.XXXXXX") || exit 1
SOCKET=$T/tmux.socket
# The tmux server of this script alone, on its own socket.
tmx() { tmux -S "$SOCKET" -f /dev/null "$@"; }
cleanup() {
    tmx kill-server >/dev/null 2>&1 || true  # no server left is fine
    rm -rf "$T"
}
trap cleanup EXIT

errors=0
fail() {
    echo "FAIL [answer $key]: $*" >&2
    errors=$((errors + 1))
}

# wait_for SESSION TEXT: waits up to 5 s for TEXT on the screen, which is
# left in $T/screen.
wait_for() {
    local i
    for ((i = 0; i < 100; ++i)); do
        if tmx capture-pane -p -t "$1" >"$T/screen" 2>/dev/null && grep -qF -- "$2" "$T/screen"; then
            return 0
        fi
        sleep 0.05
    done
    return 1
}

# The screen without its empty lines at the bottom, indented.
show_screen() {
    awk '{ line[NR] = $0; if ($0 != "") last = NR } END { for (i = 1; i <= last; ++i) print "    |" line[i] }' "$T/screen"
}

screen_line() { sed -n "${1}p" "$T/screen"; }

# The RINEX text as the program writes it (CR LF line ends on Windows).
write_rinex "$T/rinex"
as_written "$T/rinex"
write_old_output "$T/old"

# check_answer KEY OUTCOME: OUTCOME is "replaced" or "unchanged".
check_answer() {
    key=$1
    local outcome=$2 dir=$T/answer-$1 session=answer-$1
    mkdir "$dir"
    write_compact "$dir/x.98d"
    cp "$T/old" "$dir/x.98o"
    # The shell around the program shows its exit status, keeps it in a file
    # and then keeps the pane open, so the screen can still be read.
    local command
    # shellcheck disable=SC2016  # expanded by the shell in the pane
    command=$(printf '%q x.98d; s=$?; echo "[exit status $s]"; echo "$s" >%q; exec sleep 60' \
        "$BIN" "$T/status-$key")
    if ! tmx new-session -d -s "$session" -x 100 -y 10 -c "$dir" "$command"; then
        fail "tmux could not start a session"
        return
    fi
    if ! wait_for "$session" "Overwrite?(n)"; then
        fail "no question on the screen"
        show_screen
        return
    fi
    echo "answer $key, screen before the answer:"
    show_screen
    [[ $(screen_line 1) == "$(question_text x.98o)" ]] || fail "first line is not the question alone"
    [[ $(screen_line 2) == "" ]] || fail "more text after the question"
    cmp -s "$T/old" "$dir/x.98o" || fail "x.98o changed before the answer"

    tmx send-keys -t "$session" "$key" Enter
    if ! wait_for "$session" "[exit status"; then
        fail "the program did not end after the answer"
        show_screen
        return
    fi
    echo "answer $key, screen after the answer:"
    show_screen
    [[ $(screen_line 1) == "$(question_text x.98o)$key" ]] || fail "line 1 is not the question and the typed $key"
    [[ $(screen_line 2) == "[exit status 0]" ]] || fail "line 2 is not [exit status 0]: nothing else may be printed"
    [[ $(cat "$T/status-$key" 2>/dev/null) == 0 ]] || fail "exit status $(cat "$T/status-$key" 2>/dev/null)"
    case $outcome in
        replaced) cmp -s "$T/rinex" "$dir/x.98o" || fail "x.98o does not hold the converted text" ;;
        unchanged) cmp -s "$T/old" "$dir/x.98o" || fail "x.98o changed" ;;
    esac
    local entries
    entries=$(cd "$dir" && echo *)
    [[ $entries == "x.98d x.98o" ]] || fail "directory holds $entries"
    tmx kill-session -t "$session" >/dev/null 2>&1
}

passed=0
failed=0
for row in "y replaced" "n unchanged"; do
    before=$errors
    # shellcheck disable=SC2086
    check_answer $row
    if [[ $errors -eq $before ]]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
