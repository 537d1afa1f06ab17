// unit_support.h - what the unit tests share: a fixture with a decoder of its
// own, input fed straight into it, whole conversions through the public API
// in pieces, and the exact errors (number, line, message text) that the
// tests expect.
#pragma once

#include "test_hooks.h"

#include <vorlanx.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A decoder made as new for each test, on the heap (it holds the input block
// and the tables of two epochs). The library's functions are called on it one
// at a time; their text goes to the decoder's own window (d.pending).
class DecoderTest : public ::testing::Test {
protected:
    DecoderTest() : owned_(new Decoder), d(*owned_) { init_decoder(d); }

    // The decoder as new, for the next case of a table.
    void reset() { init_decoder(d); }

    // `text` into the decoder's input block; with `end` the input ends after
    // it, with `fail_at_end` as a failed read ("Input/output error").
    void feed(const std::string& text, bool end = true, bool fail_at_end = false) {
        feed_input(d, text.data(), text.size(), end, fail_at_end);
    }

    // Starts a fresh epoch text: what the writers produce from here on is
    // captured_text().
    void begin_capture() { begin_epoch_output(d); }
    std::string captured_text() const { return std::string(d.out_buf, static_cast<size_t>(d.out_ptr - d.out_buf)); }
    // The complete text: header lines and event records.
    std::string complete_text() const { return std::string(d.out_base, d.out_complete); }

private:
    std::unique_ptr<Decoder> owned_;

protected:
    Decoder& d;
};

// ---------------------------------------------------------------------------
// The messages, as the decoder makes them and the program writes them.

// "ERROR at line <n> : <what>" and the echo line.
inline std::string at_line_message(long line, const std::string& what, const std::string& echo) {
    return "ERROR at line " + std::to_string(line) + " : " + what + "\n      start>" + echo + "<end\n";
}

// Error 8: the input ended before or inside a line that must be there.
inline std::string truncated_message(long line, const std::string& echo) {
    return "ERROR : The file seems to be trancated in the middle.\n"
           "        The conversion is interrupted after reading the line " +
           std::to_string(line) + " :\n      start>" + echo + "<end\n";
}

// The reason of each error about one line, with its number.
struct Reason {
    int16_t code;
    const char* text;
};
inline constexpr Reason TOO_MANY_SATS{ERR_TOO_MANY_SATS, "exceed maximum number of satellites(30)"};
inline constexpr Reason DIFF_ORDER{ERR_DIFF_ORDER, "exceed maximum order of difference (5)"};
inline constexpr Reason NEW_SATELLITE{ERR_NEW_SATELLITE, "New satellite, but data arc is not initialized."};
inline constexpr Reason BLANK_BEFORE{
    ERR_BLANK_BEFORE, "The data feild in previous epoch is blank, but the arc is not initialized."};
inline constexpr Reason LINE_TOO_LONG{
    ERR_LINE_TOO_LONG, "null character is found in the line or the line is too long (>256) at line."};
inline constexpr Reason TYPE_COUNT{ERR_TYPE_COUNT, "the number of observation types is not 0 to 64."};
inline constexpr Reason NEGATIVE_SATS{ERR_SAT_COUNT, "the number of satellites is negative."};
inline constexpr Reason SHORT_EPOCH_LINE{ERR_SHORT_EPOCH_LINE, "the epoch line is too short for its satellite list."};
inline constexpr Reason CLOCK_NUMBER{ERR_CLOCK_NUMBER, "the clock offset is not a number."};
inline constexpr Reason CLOCK_RANGE{ERR_CLOCK_RANGE, "the clock offset is out of range."};
inline constexpr Reason DATA_NUMBER{ERR_DATA_NUMBER, "the data field is not a number."};
inline constexpr Reason DATA_RANGE{ERR_DATA_RANGE, "the observation value is out of range."};

// Error 13: no newline among the stored characters of a line.
inline std::string too_long_message(long line, const std::string& echo) {
    return at_line_message(line, LINE_TOO_LONG.text, echo);
}

// An error as the decoder must report it: its number, the line it is about
// and the whole message.
struct Failure {
    int code;
    long line;
    std::string message;
};

inline Failure at_line(const Reason& reason, long line, const std::string& echo) {
    return {reason.code, line, at_line_message(line, reason.text, echo)};
}
inline Failure truncated(long line, const std::string& echo) {
    return {ERR_TRUNCATED, line, truncated_message(line, echo)};
}
inline Failure too_long(long line, const std::string& echo) {
    return {ERR_LINE_TOO_LONG, line, too_long_message(line, echo)};
}
// Error 24: the input failed (feed(..., fail_at_end)) where it may end.
inline Failure read_failure(long line) {
    return {ERR_READ, line, "ERROR : can't read the input : Input/output error\n"};
}

// The decoder has failed with exactly `want`.
inline ::testing::AssertionResult has_failed(const Decoder& d, const Failure& want) {
    if (d.stop != Stop::failed)
        return ::testing::AssertionFailure() << "the decoder has not failed; expected error " << want.code
                                             << " at line " << want.line << ":\n" << want.message;
    if (d.error_code == want.code && d.error_line == want.line && d.message == want.message &&
        d.message_length == want.message.size())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "error " << d.error_code << " at line " << d.error_line << ":\n"
                                         << d.message << "expected error " << want.code << " at line "
                                         << want.line << ":\n" << want.message;
}

// ---------------------------------------------------------------------------
// Whole conversions through the public API.

// How the pieces reach the decoder: from the caller's buffer, which the
// decoder copies, or put into its own block (vorlanx_input_space), as the
// program does, which moves the unread input to the block's front each time.
enum class Feed { copied, in_place };

struct Conversion {
    vorlanx_status status;
    std::string text;
    int code;
    long line;
    std::string message;
};

// Decodes `input` with the reader `path`, given in pieces of `piece` bytes
// (0: in one piece), the last one with VORLANX_END; the text is taken in
// buffers of `out_size` bytes. A buffer of less than OUT_BUF_SIZE bytes has
// the decoder make one step per call, so that the caller's next call comes
// between any two steps.
inline Conversion convert_in_pieces(const std::string& input, size_t piece, Feed feed = Feed::copied,
                                    DataLinePath path = DataLinePath::best, size_t out_size = size_t{1} << 16) {
    std::unique_ptr<vorlanx_decoder, void (*)(vorlanx_decoder*)> handle(vorlanx_create(), vorlanx_free);
    Conversion result{VORLANX_NO_MEMORY, "", 0, 0, ""};
    if (handle == nullptr) {
        ADD_FAILURE() << "vorlanx_create failed";
        return result;
    }
    set_data_line_path(decoder_of(handle.get()), path);
    std::vector<char> room(out_size);
    size_t at = 0;
    // Every call but the last takes at least a byte: more calls than bytes
    // mean that the decoder makes no progress.
    for (size_t calls = 0; calls <= input.size() + 1; ++calls) {
        size_t n = input.size() - at;
        if (piece != 0 && n > piece) n = piece;
        const void* src = input.data() + at;
        if (feed == Feed::in_place) {
            size_t space = 0;
            void* block = vorlanx_input_space(handle.get(), &space);
            if (n > space) n = space;
            if (n > 0) std::memcpy(block, input.data() + at, n);
            src = block;
        }
        vorlanx_in_buffer in{src, n, 0};
        const vorlanx_input_end end = at + n == input.size() ? VORLANX_END : VORLANX_MORE;
        vorlanx_status status;
        do {
            vorlanx_out_buffer out{room.data(), room.size(), 0};
            status = vorlanx_decode_stream(handle.get(), &out, &in, end);
            result.text.append(room.data(), out.pos);
        } while (status == VORLANX_OUTPUT_FULL);
        at += in.pos;
        if (status != VORLANX_NEEDS_INPUT || end == VORLANX_END) {
            result.status = status;
            result.code = vorlanx_error_code(handle.get());
            result.line = vorlanx_error_line(handle.get());
            result.message = vorlanx_error_message(handle.get());
            return result;
        }
    }
    ADD_FAILURE() << "the decoder takes no more input";
    return result;
}
