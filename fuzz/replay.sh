#!/usr/bin/env bash
# Replays inputs through a built vorlanx and fails on any sign of a fault.
#
#   fuzz/replay.sh <vorlanx> [file-or-folder ...]
#
# Without paths it replays fuzz/seeds/*, fuzz/crashes/* and tests/golden/*.in.
# Each input goes to standard input, as in the fuzzer. A run fails when
#   - it exits with a status other than 0 (converted) or 1 (input rejected),
#     a signal included;
#   - it exits with 1 and says nothing on standard error;
#   - standard error shows a sanitizer report;
#   - it takes longer than FUZZ_REPLAY_TIMEOUT seconds (default 5);
#   - a hand-made seed ends otherwise than its name says: fuzz/seeds/bad-*
#     are broken on purpose and must be rejected, the other seeds must convert.
set -uo pipefail

if [ $# -lt 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 <vorlanx> [file-or-folder ...]" >&2
  exit 2
fi
bin=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
limit=${FUZZ_REPLAY_TIMEOUT:-5}

# A sanitizer report must not hide behind the converter's own exit status 1.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=86:detect_leaks=1
export UBSAN_OPTIONS=${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1

inputs=()
add() {
  local p=$1
  if [ -d "$p" ]; then
    local f
    for f in "$p"/*; do [ -f "$f" ] && inputs+=("$f"); done
  elif [ -f "$p" ]; then
    inputs+=("$p")
  fi
}
if [ $# -eq 0 ]; then
  add "$here/seeds"
  add "$here/crashes"
  for f in "$root"/tests/golden/*.in; do add "$f"; done
else
  for p in "$@"; do add "$p"; done
fi
if [ ${#inputs[@]} -eq 0 ]; then
  echo "no inputs to replay" >&2
  exit 1
fi

err=$(mktemp)
trap 'rm -f "$err"' EXIT
passed=0
failed=0
for f in "${inputs[@]}"; do
  timeout -k 1 "$limit" "$bin" <"$f" >/dev/null 2>"$err"
  rc=$?
  why=
  if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
    why="took longer than $limit s"
  elif [ $rc -ne 0 ] && [ $rc -ne 1 ]; then
    why="exit status $rc"
  elif grep -qE 'runtime error|AddressSanitizer|UndefinedBehaviorSanitizer|LeakSanitizer' "$err"; then
    why="sanitizer report"
  elif [ $rc -eq 1 ] && [ ! -s "$err" ]; then
    why="exit status 1 without a message"
  elif [ "$(dirname "$f")" = "$here/seeds" ]; then
    case $(basename "$f") in
      bad-*) [ $rc -eq 1 ] || why="broken seed was accepted" ;;
      *) [ $rc -eq 0 ] || why="seed was rejected: $(head -c 200 "$err")" ;;
    esac
  fi
  if [ -n "$why" ]; then
    failed=$((failed + 1))
    echo "FAIL ${f#"$root"/}: $why"
    head -c 2000 "$err" | sed 's/^/    /'
  else
    passed=$((passed + 1))
  fi
done
echo "replay: $passed passed, $failed failed"
[ $failed -eq 0 ]
