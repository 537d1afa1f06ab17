// library_support.h - what the tests of the public API share: the outcome
// of one decoding (text, status, error), decoding a whole input with
// vorlanx_decode_buffer, decoding it through vorlanx_decode_stream in pieces
// of chosen sizes into output buffers of chosen sizes, and the inputs the
// tests run on (golden cases, fuzz seeds, the shared corpus, generated files).
#pragma once

#include <vorlanx.h>

#include "seeded_inputs.h"
#include "splitmix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace library_test {

// Everything a decoding gives a caller.
struct Outcome {
    std::string text;
    vorlanx_status status = VORLANX_USAGE_ERROR;
    int code = 0;
    long line = 0;
    std::string message;

    bool operator==(const Outcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << "{status " << static_cast<int>(o.status) << ", error " << o.code << " at line " << o.line
              << ", message \"" << o.message << "\", " << o.text.size() << " bytes of text}";
}

struct DecoderDeleter {
    void operator()(vorlanx_decoder* d) const { vorlanx_free(d); }
};
using DecoderPtr = std::unique_ptr<vorlanx_decoder, DecoderDeleter>;

inline DecoderPtr make_decoder() {
    DecoderPtr d(vorlanx_create());
    if (!d) ADD_FAILURE() << "vorlanx_create returned NULL";
    return d;
}

// The error part of an outcome, as the decoder reports it now.
inline void take_error(const vorlanx_decoder* d, Outcome& o) {
    o.code = vorlanx_error_code(d);
    o.line = vorlanx_error_line(d);
    o.message = vorlanx_error_message(d);
}

// One vorlanx_decode_buffer of the whole input into a buffer of the size it
// asks for (a size query first).
inline Outcome decode_whole(vorlanx_decoder* d, const std::string& input) {
    Outcome o;
    size_t length = 0;
    vorlanx_decode_buffer(d, input.data(), input.size(), nullptr, 0, &length);
    std::vector<char> buffer(length + 1);
    o.status = vorlanx_decode_buffer(d, input.data(), input.size(), buffer.data(), buffer.size(), &length);
    o.text.assign(buffer.data(), length);
    take_error(d, o);
    return o;
}

inline Outcome decode_whole(const std::string& input) {
    DecoderPtr d = make_decoder();
    return d ? decode_whole(d.get(), input) : Outcome{};
}

// How the input is handed over and how much room each call's output has.
enum class Pieces { one_byte, random, whole };
enum class Room { one_byte, random, large };

inline const char* name_of(Pieces p) {
    return p == Pieces::one_byte ? "1-byte pieces" : p == Pieces::random ? "random pieces" : "whole input";
}
inline const char* name_of(Room r) {
    return r == Room::one_byte ? "1-byte output" : r == Room::random ? "random output" : "large output";
}

inline constexpr size_t LARGE_ROOM = size_t{1} << 20;  // more text than a full input block gives

// Random sizes lean towards small pieces, where the lines and steps are cut,
// and sometimes pass the decoder's blocks of 32 and 256 KiB.
inline size_t random_piece(crxw::SplitMix& r) {
    switch (r.below(4)) {
    case 0: return 1 + static_cast<size_t>(r.below(8));
    case 1: return 1 + static_cast<size_t>(r.below(300));
    case 2: return 1 + static_cast<size_t>(r.below(20000));
    default: return 1 + static_cast<size_t>(r.below(300000));
    }
}

inline size_t piece_size(Pieces p, crxw::SplitMix& r, size_t left) {
    size_t n = p == Pieces::one_byte ? 1 : p == Pieces::whole ? left : random_piece(r);
    return n < left ? n : left;
}

inline size_t room_size(Room m, crxw::SplitMix& r) {
    return m == Room::one_byte ? 1 : m == Room::large ? LARGE_ROOM : random_piece(r) % LARGE_ROOM + 1;
}

// Decodes `input` through vorlanx_decode_stream on `d` (as it stands: new or
// reset), the input in pieces and the output in buffers as chosen, to the end
// or the first failure; then checks that the decoder keeps its final status.
// Every call is checked against the contract: NEEDS_INPUT only once the piece
// has been taken, OUTPUT_FULL only with the buffer full, and some progress
// made by every call. A breach of it ends the decoding and is described in
// *fault. No assertion here: the threads' test calls it too.
inline Outcome stream_outcome(vorlanx_decoder* d, const std::string& input, Pieces pieces, Room room,
                              uint64_t seed, std::string* fault) {
    crxw::SplitMix r(seed);
    Outcome o;
    std::vector<char> buffer(LARGE_ROOM);
    vorlanx_in_buffer in{input.data(), 0, 0};
    size_t fed = 0;  // bytes of input handed over so far
    for (;;) {
        if (in.pos == in.size && fed < input.size()) {
            const size_t n = piece_size(pieces, r, input.size() - fed);
            in = vorlanx_in_buffer{input.data() + fed, n, 0};
            fed += n;
        }
        const vorlanx_input_end end = fed == input.size() ? VORLANX_END : VORLANX_MORE;
        vorlanx_out_buffer out{buffer.data(), room_size(room, r), 0};
        const size_t in_before = in.pos;
        o.status = vorlanx_decode_stream(d, &out, &in, end);
        o.text.append(buffer.data(), out.pos);
        if (o.status == VORLANX_OUTPUT_FULL) {
            if (out.pos == out.size) continue;
            *fault = "OUTPUT_FULL with " + std::to_string(out.size - out.pos) + " bytes of room left";
            break;
        }
        if (o.status == VORLANX_NEEDS_INPUT) {
            if (in.pos != in.size) {
                *fault = "NEEDS_INPUT with " + std::to_string(in.size - in.pos) + " bytes of the piece not taken";
                break;
            }
            if (end == VORLANX_END && in.pos == in_before && out.pos == 0) {
                *fault = "NEEDS_INPUT after the end of the input, with nothing done";
                break;
            }
            continue;
        }
        break;  // FINISHED, FAILED, or a usage error (a fault of the decoder here)
    }
    take_error(d, o);
    if (o.status == VORLANX_FINISHED || o.status == VORLANX_FAILED) {
        // Done is done: a further call gives the same status and no text.
        vorlanx_out_buffer out{buffer.data(), buffer.size(), 0};
        const vorlanx_status again = vorlanx_decode_stream(d, &out, nullptr, VORLANX_END);
        if (again != o.status || out.pos != 0)
            *fault = "a further call gave status " + std::to_string(again) + " and " + std::to_string(out.pos) +
                     " bytes after status " + std::to_string(o.status);
    }
    return o;
}

inline Outcome decode_stream(vorlanx_decoder* d, const std::string& input, Pieces pieces, Room room,
                             uint64_t seed) {
    std::string fault;
    Outcome o = stream_outcome(d, input, pieces, room, seed, &fault);
    EXPECT_EQ(fault, "");
    return o;
}

inline Outcome decode_stream(const std::string& input, Pieces pieces, Room room, uint64_t seed) {
    DecoderPtr d = make_decoder();
    return d ? decode_stream(d.get(), input, pieces, room, seed) : Outcome{};
}

// A seed from a name, the same on every platform (FNV-1a).
inline uint64_t seed_of(const std::string& name) {
    uint64_t h = 14695981039346656037ull;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

// ---------------------------------------------------------------------------
// The inputs.

inline std::string read_or_empty(const std::filesystem::path& path) {
    std::string text;
    return crxw::read_file(path, text) ? text : std::string{};
}

// The input of the golden case `name` (tests/golden/<name>.in).
inline std::string golden_input(const std::string& name) {
    std::string text;
    if (!crxw::read_file(std::filesystem::path(VORLANX_GOLDEN_DIR) / (name + ".in"), text))
        ADD_FAILURE() << "no golden case " << name;
    return text;
}

// A generated compact file and the RINEX text it must give, with the place
// of each epoch in both. Seeds past 1000 make files of the realistic sky
// over 64 KiB: 120 epochs of 9 types (odd seeds), or 240 epochs of 21 types
// (even seeds), over the decoder's input block of 256 KiB.
struct GeneratedFile {
    std::string compact;
    crxw::CompactLayout layout;
    std::string error;  // the writer's, when it refused the file
};

inline GeneratedFile generated_file(uint64_t seed) {
    crxw::RandomRinexOptions options;
    if (seed > 1000) {
        options.realistic = true;
        options.realistic_types = seed % 2 == 0 ? 21 : 9;
        options.min_epochs = options.max_epochs = options.realistic_types == 21 ? 240 : 120;
        options.realistic_type_change = seed % 3 == 0;
    } else {
        options = crxw::seeded_file_options(seed, seed % 3 == 2, 0.5);
    }
    GeneratedFile file;
    const std::string rinex = crxw::random_rinex(seed, options);
    if (!crxw::rinex_to_compact(rinex, file.compact, crxw::seeded_writer_options(seed), &file.error,
                                &file.layout))
        ADD_FAILURE() << "the compact writer refused the file of seed " << seed << ": " << file.error;
    return file;
}

}  // namespace library_test
