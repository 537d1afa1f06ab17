// line_input.cpp - the compact text as a stream of lines.
//
// The caller's pieces of input are copied into the decoder's block and
// cleaned as they arrive, never a byte at a time: every carriage return is
// dropped, so CR LF files read like LF files, and the first 0x1A byte ends
// the input for good. The readers then take whole lines out of the block
// with memchr and copy them into the caller's buffer.
//
// A line that is not all in the block yet stops the step that reads it
// (Stop::need_input) while more input may come; once the input has ended,
// its end decides, as it does for a file read to its end. Before new input
// is copied in, the lines already read are moved out of the block, so a
// line never crosses the block's end.
//
// Data lines, most of the input, are read where they stand when they can be
// (take_data_line): the line is not copied, its newline becomes its NUL. Such
// a line stays where it is until the block changes, and is copied into
// data_buf then, or as soon as a message may need it (keep_data_line): the
// buffer then holds what it would hold had the line been copied.
#include "decoder.h"

#include <cstring>

namespace {

// Drops the carriage returns of block[0, length) in place; returns the
// length that remains.
size_t drop_carriage_returns(unsigned char* block, size_t length) {
    unsigned char* cr = static_cast<unsigned char*>(std::memchr(block, '\r', length));
    if (cr == nullptr) return length;
    unsigned char* end = block + length;
    unsigned char* to = cr;
    const unsigned char* from = cr + 1;
    while (from < end) {
        const unsigned char* next =
            static_cast<const unsigned char*>(std::memchr(from, '\r', static_cast<size_t>(end - from)));
        const unsigned char* stop = next != nullptr ? next : end;
        size_t run = static_cast<size_t>(stop - from);
        std::memmove(to, from, run);
        to += run;
        from = stop + 1;
    }
    return static_cast<size_t>(to - block);
}

// What the block has at in_pos: a byte, nothing more ever (the input has
// ended or failed), or nothing yet (the step stops for more input).
enum class Fill { byte, ended, stopped };

Fill fill_block(Decoder& d) {
    if (d.in_pos < d.in_len) return Fill::byte;
    if (d.in_ended) {
        // A failed read is met where the input runs out, as the reads of a
        // file meet it, and it stays for every later read.
        if (d.in_failed) d.in_failure_met = true;
        return Fill::ended;
    }
    d.stop = Stop::need_input;
    return Fill::stopped;
}

}  // namespace

void make_input_room(Decoder& d) {
    if (d.in_pos == 0) return;
    // The lines before in_pos have been read: the unread rest moves to the
    // front, the last data line read in place into data_buf first.
    keep_data_line(d);
    d.in_len -= d.in_pos;
    std::memmove(d.in_block, d.in_block + d.in_pos, d.in_len);
    d.line_wait_from = d.line_wait_from > d.in_pos ? d.line_wait_from - d.in_pos : 0;
    d.in_pos = 0;
    d.in_has_nul = std::memchr(d.in_block, '\0', d.in_len) != nullptr;
}

size_t take_input(Decoder& d, const unsigned char* data, size_t size) {
    if (d.in_ended) return size;  // after 0x1A nothing more is read
    unsigned char* piece = d.in_block + d.in_len;
    // Input that the caller has put into the block itself (input_space)
    // stands where it goes already.
    const bool in_place = data == piece;
    if (!in_place && d.in_len + size > IN_BLOCK_SIZE) {
        make_input_room(d);
        piece = d.in_block + d.in_len;
    }
    size_t taken = IN_BLOCK_SIZE - d.in_len;
    if (taken > size) taken = size;
    if (!in_place) std::memcpy(piece, data, taken);
    size_t length = taken;
    void* eof_mark = std::memchr(piece, 0x1A, length);
    if (eof_mark != nullptr) {
        length = static_cast<size_t>(static_cast<unsigned char*>(eof_mark) - piece);
        d.in_ended = true;
        d.in_end_marked = true;
        taken = size;  // the rest of the input is dropped
    }
    length = drop_carriage_returns(piece, length);
    d.in_has_nul = d.in_has_nul || std::memchr(piece, '\0', length) != nullptr;
    d.in_len += length;
    return taken;
}

void end_input(Decoder& d, bool failed, const char* reason) {
    if (d.in_ended) return;
    d.in_ended = true;
    if (!failed) return;
    d.in_failed = true;
    size_t length = reason != nullptr ? std::strlen(reason) : 0;
    if (length > READ_ERROR_SIZE - 1) length = READ_ERROR_SIZE - 1;
    if (length > 0) std::memcpy(d.read_error, reason, length);
    d.read_error[length] = '\0';
}

void undo_reads(Decoder& d, size_t start) {
    // The last data line read in place goes to data_buf while it still ends
    // in its NUL; then every NUL since `start` is a newline again, since a
    // line is taken in place only from a block without NUL bytes.
    keep_data_line(d);
    if (!d.in_has_nul) {
        for (size_t i = start; i < d.in_pos; ++i)
            if (d.in_block[i] == '\0') d.in_block[i] = '\n';
    }
    d.in_pos = start;
    d.in_failure_met = false;
    d.stop = Stop::none;
}

void keep_data_line(Decoder& d) {
    if (d.data_line_in_block == nullptr) return;
    std::strcpy(d.data_buf, d.data_line_in_block);
    d.data_line_in_block = nullptr;
}

char* take_data_line(Decoder& d, size_t max_length, size_t* length) {
    size_t avail = 0;
    char* p = input_at(d, &avail);
    if (p == nullptr) return nullptr;
    size_t look = avail < max_length + 1 ? avail : max_length + 1;
    const char* newline = static_cast<const char*>(std::memchr(p, '\n', look));
    if (newline == nullptr) return nullptr;  // not all there yet, or too long
    *length = static_cast<size_t>(newline - p);
    take_line_at(d, p, *length);
    return p;
}

bool missing_line(Decoder& d, const char* quote) {
    ++d.line_number;
    return fail(d, ERR_TRUNCATED, quote);
}

PlainLine read_plain_line(Decoder& d, char* buf) {
    size_t stored = 0;
    bool taken = false;
    for (;;) {
        const Fill fill = fill_block(d);
        if (fill == Fill::stopped) return PlainLine::stopped;
        if (fill == Fill::ended) break;
        taken = true;
        const unsigned char* p = d.in_block + d.in_pos;
        size_t avail = d.in_len - d.in_pos;
        const void* newline = std::memchr(p, '\n', avail);
        size_t run = newline != nullptr ? static_cast<size_t>(static_cast<const unsigned char*>(newline) - p)
                                        : avail;
        size_t room = static_cast<size_t>(LINE_SIZE - 1) - stored;
        if (run > room) {
            // Longer than the buffer: keep what fits, for the message.
            std::memcpy(buf + stored, p, room);
            buf[LINE_SIZE - 1] = '\0';
            d.in_pos += room;
            return PlainLine::too_long;
        }
        std::memcpy(buf + stored, p, run);
        stored += run;
        d.in_pos += run;
        if (newline != nullptr) {
            ++d.in_pos;  // the newline belongs to no line
            break;
        }
    }
    if (!taken) return PlainLine::none;
    buf[stored] = '\0';
    if (d.in_failure_met) return PlainLine::none;
    return PlainLine::line;
}

PlainLine read_optional_line(Decoder& d, char* buf) {
    ++d.line_number;
    PlainLine got = read_plain_line(d, buf);
    if (got == PlainLine::none && d.in_failure_met) {
        fail(d, ERR_READ, d.read_error);
        return PlainLine::stopped;
    }
    if (got == PlainLine::too_long) {
        fail(d, ERR_LINE_TOO_LONG, buf);
        return PlainLine::stopped;
    }
    return got;
}

char* read_checked_line(Decoder& d, char* buf) {
    char* end = read_checked_line(d, buf, MAX_LINE_LENGTH);
    // With nothing to take the buffer keeps what it held: that is the echo.
    if (end == nullptr && d.stop == Stop::none) missing_line(d, buf);
    return end;
}

char* read_checked_line(Decoder& d, char* buf, size_t max_length) {
    Fill fill = fill_block(d);
    if (fill == Fill::stopped) return nullptr;
    if (fill == Fill::ended) return nullptr;
    ++d.line_number;
    const size_t limit = max_length + 1;  // the line and its newline
    size_t stored = 0;
    size_t newline_at = limit;  // where the newline was stored; limit: none
    bool may_hold_nul = false;
    while (stored < limit) {
        fill = fill_block(d);
        if (fill == Fill::stopped) return nullptr;
        if (fill == Fill::ended) break;
        may_hold_nul = may_hold_nul || d.in_has_nul;
        const unsigned char* p = d.in_block + d.in_pos;
        size_t avail = d.in_len - d.in_pos;
        size_t room = limit - stored;
        size_t take = avail < room ? avail : room;
        const void* newline = std::memchr(p, '\n', take);
        if (newline != nullptr) {
            take = static_cast<size_t>(static_cast<const unsigned char*>(newline) - p) + 1;
            newline_at = stored + take - 1;
        }
        std::memcpy(buf + stored, p, take);
        stored += take;
        d.in_pos += take;
        if (newline != nullptr) break;
    }
    buf[stored] = '\0';
    if (d.in_failure_met) {
        fail(d, ERR_TRUNCATED, buf);
        return nullptr;
    }

    // The newline counts only when no NUL byte stands before it.
    if (newline_at == limit || (may_hold_nul && std::memchr(buf, '\0', newline_at) != nullptr)) {
        fill = fill_block(d);
        if (fill == Fill::stopped) return nullptr;
        fail(d, fill == Fill::byte ? ERR_LINE_TOO_LONG : ERR_TRUNCATED, buf);
        return nullptr;
    }
    buf[newline_at] = '\0';
    return buf + newline_at;
}
