#!/usr/bin/env bash
# Coverage-guided fuzzing of the vorlanx binary with afl-fuzz.
#
#   fuzz/run_fuzz.sh <seconds> [jobs]
#
# Builds vorlanx with the afl compiler and runs one afl instance per build:
#   1 job:  main           plain build (the vector reader where the processor has it)
#   2 jobs: + asan          the same under ASan+UBSan
#   3 jobs: + asan-portable ASan+UBSan, built with -DVORLANX_SIMD=OFF (the portable reader)
#   4 jobs: + portable      plain build with -DVORLANX_SIMD=OFF
# All instances share one queue, so what one reader finds is tried on the
# others. It seeds the queue with
# fuzz/seeds, fuzz/crashes and tests/golden/*.in, fuzzes for <seconds> wall
# clock, prints executions, corpus size, crashes and hangs, and copies every
# crashing input into fuzz/crashes/ (and every input that still takes over a
# second on its own into fuzz/crashes/ as hang-*), so that the replay test
# runs them from then on.
#
# The converter ends the process on every error, so the real binary is fuzzed
# through the fork server, one input on standard input per run.
#
# Environment:
#   FUZZ_WORK   scratch folder for builds and afl output (default /tmp/vorlanx-fuzz)
#   FUZZ_RESUME 1: go on with the queue of an earlier run in FUZZ_WORK/out
#   AFL_CXX     afl compiler (default: the first of afl-clang-fast++,
#               afl-clang-lto++, afl-g++-fast that is installed)
set -euo pipefail

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]] || [ "$1" -eq 0 ]; then
  echo "usage: $0 <seconds> [jobs]" >&2
  exit 2
fi
seconds=$1
jobs=${2:-1}
if ! [[ $jobs =~ ^[1-4]$ ]]; then
  echo "jobs must be 1 to 4 (one per build of the converter)" >&2
  exit 2
fi

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
work=${FUZZ_WORK:-/tmp/vorlanx-fuzz}
mkdir -p "$work" "$here/crashes"

if ! command -v afl-fuzz >/dev/null; then
  echo "afl-fuzz not found: apt-get install -y afl++" >&2
  exit 1
fi
cxx=${AFL_CXX:-}
if [ -z "$cxx" ]; then
  for c in afl-clang-fast++ afl-clang-lto++ afl-g++-fast; do
    if command -v "$c" >/dev/null; then cxx=$c; break; fi
  done
fi
if [ -z "$cxx" ]; then
  echo "no afl compiler found" >&2
  exit 1
fi

build() {  # build <dir> <build type> <ON|OFF: vector reader> [env assignments...]
  local dir=$1 type=$2 simd=$3
  shift 3
  env "$@" cmake -S "$root" -B "$dir" -DCMAKE_CXX_COMPILER="$cxx" -DVORLANX_SIMD="$simd" \
    -DVORLANX_TESTS=OFF -DVORLANX_BENCH=OFF -DCMAKE_BUILD_TYPE="$type" >"$dir.log" 2>&1
  env "$@" cmake --build "$dir" -j4 >>"$dir.log" 2>&1 || { cat "$dir.log" >&2; exit 1; }
}
echo "== building with $cxx"
build "$work/build" Release ON
if [ "$jobs" -ge 2 ]; then
  build "$work/build-asan" RelWithDebInfo ON AFL_USE_ASAN=1 AFL_USE_UBSAN=1
fi
if [ "$jobs" -ge 3 ]; then
  build "$work/build-asan-portable" RelWithDebInfo OFF AFL_USE_ASAN=1 AFL_USE_UBSAN=1
fi
if [ "$jobs" -ge 4 ]; then
  build "$work/build-portable" Release OFF
fi

# Start queue: the hand-made seeds, earlier crashes and the golden inputs.
# afl wants small files; anything above 64 KiB is left out.
in=$work/in
rm -rf "$in"
mkdir -p "$in"
for f in "$here"/seeds/* "$here"/crashes/* "$root"/tests/golden/*.in; do
  [ -f "$f" ] || continue
  [ "$(stat -c %s "$f")" -le 65536 ] || continue
  cp "$f" "$in/$(basename "$(dirname "$f")")-$(basename "$f")"
done
echo "== $(ls "$in" | wc -l) start inputs"

out=$work/out
if [ "${FUZZ_RESUME:-0}" = 1 ] && [ -d "$out/main/queue" ]; then
  input=-   # afl-fuzz takes its old queue
else
  rm -rf "$out"
  input=$in
fi

export AFL_SKIP_CPUFREQ=1
export AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1
export AFL_NO_UI=1
export AFL_NO_AFFINITY=1
export AFL_SKIP_CRASHES=1       # crashes already in fuzz/crashes may be in the start queue
export AFL_SHUFFLE_QUEUE=0
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=0:symbolize=0:allocator_may_return_null=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1

dict=$here/dict/compact.dict
pids=()
echo "== fuzzing for $seconds s with $jobs instance(s); afl output in $out"
afl-fuzz -M main -i "$input" -o "$out" -x "$dict" -t 1000 -V "$seconds" \
  -- "$work/build/vorlanx" >"$work/main.log" 2>&1 &
pids+=($!)
if [ "$jobs" -ge 2 ]; then
  afl-fuzz -S asan -i "$input" -o "$out" -x "$dict" -t 2000 -m none -V "$seconds" \
    -- "$work/build-asan/vorlanx" >"$work/asan.log" 2>&1 &
  pids+=($!)
fi
if [ "$jobs" -ge 3 ]; then
  afl-fuzz -S asan-portable -i "$input" -o "$out" -x "$dict" -t 2000 -m none -V "$seconds" \
    -- "$work/build-asan-portable/vorlanx" >"$work/asan-portable.log" 2>&1 &
  pids+=($!)
fi
if [ "$jobs" -ge 4 ]; then
  afl-fuzz -S portable -i "$input" -o "$out" -x "$dict" -t 1000 -V "$seconds" \
    -- "$work/build-portable/vorlanx" >"$work/portable.log" 2>&1 &
  pids+=($!)
fi
status=0
for p in "${pids[@]}"; do wait "$p" || status=$?; done
if [ "$status" -ne 0 ]; then
  echo "afl-fuzz failed ($status):" >&2
  tail -n 30 "$work"/*.log >&2
  exit 1
fi

stat_of() {  # stat_of <fuzzer_stats file> <key...>: the first key present
  local file=$1
  shift
  for key in "$@"; do
    local v
    v=$(sed -n "s/^$key *: *//p" "$file")
    if [ -n "$v" ]; then echo "$v"; return; fi
  done
  echo "?"
}

echo "== results"
for dir in "$out"/*/; do
  s=$dir/fuzzer_stats
  [ -f "$s" ] || continue
  printf '%-13s run %6s s  execs %10s  (%s/s)  corpus %5s  crashes %3s  hangs %3s  stability %s\n' \
    "$(basename "$dir")" "$(stat_of "$s" run_time)" "$(stat_of "$s" execs_done)" \
    "$(stat_of "$s" execs_per_sec)" "$(stat_of "$s" corpus_count paths_total)" \
    "$(stat_of "$s" saved_crashes unique_crashes)" "$(stat_of "$s" saved_hangs unique_hangs)" \
    "$(stat_of "$s" stability)"
done

# Keep what went wrong, under names git handles everywhere.
saved=0
for f in "$out"/*/crashes/id:*; do
  [ -f "$f" ] || continue
  name=crash-$(sha1sum "$f" | cut -c1-12)
  if [ ! -f "$here/crashes/$name" ]; then cp "$f" "$here/crashes/$name"; saved=$((saved + 1)); fi
done
for f in "$out"/*/hangs/id:*; do
  [ -f "$f" ] || continue
  # afl's time-outs under load are not all real: keep those that are slow alone.
  rc=0
  timeout 1 "$work/build/vorlanx" <"$f" >/dev/null 2>&1 || rc=$?
  if [ "$rc" -eq 124 ]; then
    name=hang-$(sha1sum "$f" | cut -c1-12)
    if [ ! -f "$here/crashes/$name" ]; then cp "$f" "$here/crashes/$name"; saved=$((saved + 1)); fi
  fi
done
echo "== $saved new input(s) saved in fuzz/crashes"
