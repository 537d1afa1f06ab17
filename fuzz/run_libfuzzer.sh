#!/usr/bin/env bash
# In-process fuzzing of the library's C API with libFuzzer.
#
#   fuzz/run_libfuzzer.sh <seconds> [libFuzzer flag ...]
#
# Builds fuzz/decode_stream_fuzzer.cpp with clang++ under
# -fsanitize=fuzzer,address,undefined (fuzz/CMakeLists.txt as a project of
# its own, which compiles the library's sources with the same
# instrumentation), then fuzzes for <seconds>, starting from fuzz/seeds,
# fuzz/crashes and tests/golden/*.in, each with a few plans put in front (a
# fuzz input is a plan of four bytes, then the compact file), with the
# tokens of fuzz/dict/compact.dict. Further arguments go to libFuzzer as
# they are, e.g. -jobs=1 -workers=1 (then libFuzzer writes its log to
# fuzz-0.log in the work folder; it is shown here at the end).
#
# At the end it prints the executions, executions per second, coverage
# (cov: edges, ft: features) and corpus size, and copies every input that
# crashed, leaked, timed out or ran out of memory into fuzz/crashes/ as
# stream-<kind>-<sha1>, so that the replay tests (fuzz.replay_library,
# fuzz.replay) run it from then on. Exits non-zero when libFuzzer found
# anything or failed.
#
# Environment:
#   FUZZ_WORK     build, corpus and log folder (default /tmp/vorlanx-libfuzzer)
#   FUZZ_RESUME   1: go on with the corpus of an earlier run in FUZZ_WORK/corpus
#   FUZZ_MAX_LEN  longest input tried (default 16384)
#   CXX_FUZZ      the clang++ to build with (default clang++)
set -euo pipefail

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]] || [ "$1" -eq 0 ]; then
  echo "usage: $0 <seconds> [libFuzzer flag ...]" >&2
  exit 2
fi
seconds=$1
shift

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
work=${FUZZ_WORK:-/tmp/vorlanx-libfuzzer}
max_len=${FUZZ_MAX_LEN:-16384}
mkdir -p "$work" "$here/crashes"

cxx=${CXX_FUZZ:-clang++}
if ! command -v "$cxx" >/dev/null; then
  echo "$cxx not found: apt-get install clang" >&2
  exit 1
fi
# libFuzzer and the sanitizers' run-time libraries come apart from clang on
# Debian (a package that clang only recommends).
runtime=$("$cxx" -print-file-name="libclang_rt.fuzzer-$(uname -m).a")
if [ ! -f "$runtime" ]; then
  echo "$cxx has no libFuzzer run-time library: apt-get install libclang-rt-14-dev" \
       "(the one of the installed clang's version)" >&2
  exit 1
fi

echo "== building the libFuzzer target in $work/build"
cmake -S "$here" -B "$work/build" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
cmake --build "$work/build" -j2 --target decode_stream_fuzzer >>"$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log" >&2; exit 1; }
fuzzer=$work/build/decode_stream_fuzzer

# Start inputs: each file behind a few plans (see decode_stream_fuzzer.cpp):
# the whole file in and out; one byte in, one byte out; mixed pieces written
# into vorlanx_input_space; by turns, into a decoder in caller memory with
# the portable reader; the careful reader on a reused decoder, the end in a
# call of its own and a failed read, vorlanx_decode_alloc too. Files saved by
# this script are fuzz inputs already and go in as they are.
start=$work/start
rm -rf "$start"
mkdir -p "$start"
plans=('\x00\x24\x00\x00' '\x00\x00\x00\x00' '\x01\x2d\x01\x02' '\x16\x31\x03\x04' '\xe8\xed\x05\x06')
n=0
for f in "$here"/seeds/* "$here"/crashes/* "$root"/tests/golden/*.in; do
  [ -f "$f" ] || continue
  name=$(basename "$f")
  if [[ $name == stream-* ]]; then
    cp "$f" "$start/$name"
    n=$((n + 1))
    continue
  fi
  i=0
  for p in "${plans[@]}"; do
    { printf "$p"; cat "$f"; } >"$start/$(basename "$(dirname "$f")")-$name-$i"
    i=$((i + 1))
    n=$((n + 1))
  done
done
echo "== $n start inputs"

corpus=$work/corpus
if [ "${FUZZ_RESUME:-0}" != 1 ]; then rm -rf "$corpus"; fi
artifacts=$work/artifacts
rm -rf "$artifacts"
mkdir -p "$corpus" "$artifacts"
log=$work/libfuzzer.log
rm -f "$work"/fuzz-*.log

export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}abort_on_error=0:detect_leaks=1
export UBSAN_OPTIONS=${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1:halt_on_error=1

echo "== fuzzing for $seconds s: $fuzzer $* (log in $log)"
rc=0
(cd "$work" && "$fuzzer" -max_total_time="$seconds" -max_len="$max_len" -timeout=25 \
  -dict="$here/dict/compact.dict" -artifact_prefix="$artifacts/" -print_final_stats=1 \
  "$@" "$corpus" "$start") >"$log" 2>&1 || rc=$?
# With -jobs the fuzzing itself logs to fuzz-<job>.log in the work folder.
for job_log in "$work"/fuzz-*.log; do
  [ -f "$job_log" ] && cat "$job_log" >>"$log"
done

echo "== results"
# libFuzzer's status lines: "#<runs> <event> cov: <edges> ft: <features>
# corp: <inputs>/<size> ... exec/s: <n> ...".
last=$(grep -E '^#[0-9]+[[:space:]]' "$log" | tail -n 1 || true)
field() { sed -n "s/.* $1 \([^ ]*\).*/\1/p" <<<"$last"; }
stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -n 1; }
echo "last status: ${last:-none}"
echo "executions:  $(stat number_of_executed_units)"
echo "exec/s:      $(stat average_exec_per_sec)"
echo "coverage:    cov $(field cov:) ft $(field ft:)"
echo "corpus:      $(field corp:) (inputs/bytes), $(find "$corpus" -type f | wc -l) files in $corpus"
echo "new units:   $(stat new_units_added); slowest unit $(stat slowest_unit_time_sec) s; peak rss $(stat peak_rss_mb) MB"

saved=0
for f in "$artifacts"/*; do
  [ -f "$f" ] || continue
  kind=$(basename "$f" | sed 's/-.*//')
  name=stream-$kind-$(sha1sum "$f" | cut -c1-12)
  cp "$f" "$here/crashes/$name"
  echo "saved fuzz/crashes/$name"
  saved=$((saved + 1))
done
if [ "$saved" -gt 0 ] || [ "$rc" -ne 0 ]; then
  grep -E 'decode_stream_fuzzer:|ERROR:|SUMMARY:|runtime error' "$log" | head -n 20 >&2 || true
  echo "== libFuzzer exited with $rc; $saved input(s) saved in fuzz/crashes (log: $log)" >&2
  exit 1
fi
echo "== no crash"
