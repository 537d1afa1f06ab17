// fuzz_target.h - the fuzz function shared by the libFuzzer target
// (decode_stream_fuzzer.cpp, linked with -fsanitize=fuzzer) and the replay
// driver (replay_driver.cpp, a plain program that runs it over saved inputs
// in every build).
#pragma once

#include <cstddef>
#include <cstdint>

// Every fuzz input begins with this many bytes of plan: how the rest, the
// compact file, is cut into input pieces, which output buffers take its text
// and which parts of the C API feed and hold the decoder. The layout is in
// decode_stream_fuzzer.cpp.
inline constexpr size_t FUZZ_PLAN_SIZE = 4;

// Decodes data[FUZZ_PLAN_SIZE, size) in the pieces the plan gives and ends
// the process with a message on standard error (abort) when the result
// differs from one decode of the whole file. Returns 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
