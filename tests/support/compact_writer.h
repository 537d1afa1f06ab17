// compact_writer.h - a test-side writer of the Compact RINEX format 1.0.
//
// Turns RINEX version 2 observation text into compact text, and computes the
// exact RINEX text that a converter back from the compact form must print for
// it (canonical_rinex). The tests feed the compact text to the converter and
// compare its output with the canonical text, so the writer is built from the
// decoding rules of the format alone and shares no code with the converter.
//
// Limits of what it writes (input beyond them is refused with a message):
// at most 30 satellites per epoch, 0 to 64 observation types, observation
// values from -999999999.999 to 2147483645.999, clock offsets from
// -9.999999999 s to 99.999999999 s, and no cycle-slip epoch (flag 6) right
// after an event epoch (the compact form cannot carry one there).
//
// The number of types comes from the "# / TYPES OF OBSERV" records of the
// header and of the special records of an event: a record with a count in
// columns 1 to 6 sets it, one whose count field is blank continues the list
// of the record before it (as a list of more than 9 types does in the
// RINEX 2 layout) and leaves it as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace crxw {

struct WriterOptions {
    uint64_t seed = 1;                 // drives every random choice below
    int max_order = 3;                 // difference order of the arcs, 0 to 5
    bool random_orders = false;        // each arc picks its order from 0 to max_order
    double reinit_probability = 0.0;   // per epoch line, clock and field: start afresh
    // Also use the equivalent spellings the format allows: a repeated
    // character instead of a blank in text differences, "&" for a blank past
    // the stored end, any character as the flag of a blank observation, flag
    // texts longer than the flag string, a clock arc restarted without "&",
    // blanks after the last field.
    bool vary_encoding = false;
};

// Where one epoch (or one event epoch with its special records) stands in the
// compact text and in the canonical RINEX text. Offsets count from the start
// of the whole text.
struct EpochSpan {
    size_t compact_begin = 0;
    size_t compact_end = 0;
    size_t rinex_begin = 0;
    size_t rinex_end = 0;
    bool event = false;  // an event epoch: its line and special records
};

struct CompactLayout {
    size_t compact_header_end = 0;  // first byte of the compact body
    size_t rinex_header_end = 0;    // first byte after the RINEX header in the canonical text
    std::vector<EpochSpan> epochs;
    std::string canonical;          // canonical_rinex of the input
};

// RINEX 2 observation text -> compact text. Returns false and sets *error
// (when error is not null) to "line N: reason", followed by
// " [epoch at line M]" inside an epoch, on input outside the limits
// or malformed; `compact` then holds what was written before that line.
bool rinex_to_compact(std::string_view rinex, std::string& compact, const WriterOptions& options,
                      std::string* error);

// The same, also describing where each epoch landed (for truncation tests).
bool rinex_to_compact(std::string_view rinex, std::string& compact, const WriterOptions& options,
                      std::string* error, CompactLayout* layout);

// The same, epoch by epoch from a stream to a stream, in constant memory.
bool rinex_to_compact_stream(std::istream& in, std::ostream& out, const WriterOptions& options,
                             std::string* error);

// The RINEX text a converter must print for this RINEX text: header lines and
// special records without trailing blanks, epoch lines rebuilt from their
// fields, values of magnitude below 1 without the leading zero ("-.005",
// ".000"), flags of blank observations dropped, observation lines without
// trailing blanks. On malformed input it ends where the writer would stop.
std::string canonical_rinex(std::string_view rinex);

// Field formatting of the canonical text, exposed for the tests.
// An observation in thousandths with its two flag characters: 16 characters.
std::string format_observation(int64_t thousandths, char lli, char ssi);
// A clock offset in units of 10^-9 s: the 12-character clock field.
std::string format_clock(int64_t nanoseconds);

// The line number in an error text "line N: reason", or 0; and for an error
// inside an epoch ("line N: reason [epoch at line M]") the epoch's first line M, or 0.
long error_line(std::string_view error);
long error_epoch_line(std::string_view error);

}  // namespace crxw
