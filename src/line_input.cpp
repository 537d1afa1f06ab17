// line_input.cpp - the compact text as a stream of lines.
//
// Standard input is read in large blocks, as raw bytes. Each block is cleaned
// as it arrives, never a byte at a time: every carriage return is dropped, so
// CR LF files read like LF files, and the first 0x1A byte ends the input for
// good. The readers then take whole lines out of the block with memchr and
// copy them into the caller's LINE_SIZE buffer; a line that crosses the end of
// a block is copied in two pieces.
//
// Data lines, most of the input, are read where they stand when they can be
// (take_data_line): the line is not copied, its newline becomes its NUL. Such
// a line stays where it is until the block is read again, and is copied into
// data_buf then, or as soon as a message may need it (keep_data_line): the
// buffer then holds what it would hold had the line been copied.
#include "platform.h"
#include "test_hooks.h"

#include <cerrno>
#include <cstring>

// The slack after the block lets a reader load a word, or a vector of
// IN_BLOCK_SLACK bytes, from anywhere in a line of the block.
unsigned char in_block[IN_BLOCK_SIZE + IN_BLOCK_SLACK];
size_t in_pos = 0;
size_t in_len = 0;
bool in_has_nul = false;
const char* data_line_in_block = nullptr;

namespace {

bool in_ended = false;   // end of file or 0x1A seen: nothing more is read
int in_errno = 0;        // nonzero once a read has failed; reported from then on

const char* mem_data = nullptr;  // memory source, when set
size_t mem_left = 0;
size_t mem_chunk = 0;
bool mem_fail_at_end = false;

// Takes the next raw block from the source. Returns the byte count, 0 at the
// end of the input, -1 with errno set on a read error.
ptrdiff_t read_raw_block() {
    if (mem_data != nullptr) {
        if (mem_left == 0) {
            if (mem_fail_at_end) {
                errno = EIO;
                return -1;
            }
            return 0;
        }
        size_t n = mem_left < mem_chunk ? mem_left : mem_chunk;
        std::memcpy(in_block, mem_data, n);
        mem_data += n;
        mem_left -= n;
        return static_cast<ptrdiff_t>(n);
    }
    return read_block(STDIN_FD, in_block, IN_BLOCK_SIZE);
}

// Drops the carriage returns of in_block[0, length) in place; returns the
// length that remains.
size_t drop_carriage_returns(size_t length) {
    unsigned char* cr = static_cast<unsigned char*>(std::memchr(in_block, '\r', length));
    if (cr == nullptr) return length;
    unsigned char* end = in_block + length;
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
    return static_cast<size_t>(to - in_block);
}

// Makes at least one byte available at in_pos; false when the input has
// ended or failed.
bool fill_block() {
    while (in_pos >= in_len) {
        if (in_ended || in_errno != 0) return false;
        keep_data_line();  // the block is about to be overwritten
        ptrdiff_t n = read_raw_block();
        in_pos = 0;
        in_len = 0;
        if (n < 0) {
            in_errno = errno != 0 ? errno : EIO;
            return false;
        }
        if (n == 0) {
            in_ended = true;
            return false;
        }
        size_t length = static_cast<size_t>(n);
        void* eof_mark = std::memchr(in_block, 0x1A, length);
        if (eof_mark != nullptr) {
            length = static_cast<size_t>(static_cast<unsigned char*>(eof_mark) - in_block);
            in_ended = true;
        }
        in_len = drop_carriage_returns(length);
        in_has_nul = std::memchr(in_block, '\0', in_len) != nullptr;
    }
    return true;
}

void reset_stream() {
    in_pos = 0;
    in_len = 0;
    in_ended = false;
    in_has_nul = false;
    in_errno = 0;
    data_line_in_block = nullptr;
}

}  // namespace

void set_input_memory(const char* data, size_t size, size_t chunk, bool fail_at_end) {
    mem_data = data != nullptr ? data : "";
    mem_left = size;
    mem_chunk = chunk == 0 ? IN_BLOCK_SIZE : (chunk < IN_BLOCK_SIZE ? chunk : IN_BLOCK_SIZE);
    mem_fail_at_end = fail_at_end;
    reset_stream();
}

void keep_data_line() {
    if (data_line_in_block == nullptr) return;
    std::strcpy(data_buf, data_line_in_block);
    data_line_in_block = nullptr;
}

char* take_data_line(size_t max_length, size_t* length) {
    size_t avail = 0;
    char* p = input_at(&avail);
    if (p == nullptr) return nullptr;
    size_t look = avail < max_length + 1 ? avail : max_length + 1;
    const char* newline = static_cast<const char*>(std::memchr(p, '\n', look));
    if (newline == nullptr) return nullptr;  // crosses the block's end, or too long
    *length = static_cast<size_t>(newline - p);
    take_line_at(p, *length);
    return p;
}

void missing_line(const char* quote) {
    ++line_number;
    error_exit(ERR_TRUNCATED, quote);
}

bool input_failed() { return in_errno != 0; }
int input_errno() { return in_errno; }

PlainLine read_plain_line(char* buf) {
    size_t stored = 0;
    bool taken = false;
    for (;;) {
        if (!fill_block()) break;
        taken = true;
        const unsigned char* p = in_block + in_pos;
        size_t avail = in_len - in_pos;
        const void* newline = std::memchr(p, '\n', avail);
        size_t run = newline != nullptr ? static_cast<size_t>(static_cast<const unsigned char*>(newline) - p)
                                        : avail;
        size_t room = static_cast<size_t>(LINE_SIZE - 1) - stored;
        if (run > room) {
            // Longer than the buffer: keep what fits, for the message.
            std::memcpy(buf + stored, p, room);
            buf[LINE_SIZE - 1] = '\0';
            in_pos += room;
            return PlainLine::too_long;
        }
        std::memcpy(buf + stored, p, run);
        stored += run;
        in_pos += run;
        if (newline != nullptr) {
            ++in_pos;  // the newline belongs to no line
            break;
        }
    }
    if (!taken) return PlainLine::none;
    buf[stored] = '\0';
    if (in_errno != 0) return PlainLine::none;
    return PlainLine::line;
}

bool read_optional_line(char* buf) {
    ++line_number;
    PlainLine got = read_plain_line(buf);
    if (got == PlainLine::none) {
        if (in_errno != 0) error_exit(ERR_READ, system_error_text(in_errno));
        return false;
    }
    if (got == PlainLine::too_long) error_exit(ERR_LINE_TOO_LONG, buf);
    return true;
}

char* read_checked_line(char* buf) {
    char* end = read_checked_line(buf, MAX_LINE_LENGTH);
    // With nothing to take the buffer keeps what it held: that is the echo.
    if (end == nullptr) missing_line(buf);
    return end;
}

char* read_checked_line(char* buf, size_t max_length) {
    if (!fill_block()) return nullptr;
    ++line_number;
    const size_t limit = max_length + 1;  // the line and its newline
    size_t stored = 0;
    size_t newline_at = limit;  // where the newline was stored; limit: none
    bool may_hold_nul = false;
    while (stored < limit) {
        if (!fill_block()) break;
        may_hold_nul = may_hold_nul || in_has_nul;
        const unsigned char* p = in_block + in_pos;
        size_t avail = in_len - in_pos;
        size_t room = limit - stored;
        size_t take = avail < room ? avail : room;
        const void* newline = std::memchr(p, '\n', take);
        if (newline != nullptr) {
            take = static_cast<size_t>(static_cast<const unsigned char*>(newline) - p) + 1;
            newline_at = stored + take - 1;
        }
        std::memcpy(buf + stored, p, take);
        stored += take;
        in_pos += take;
        if (newline != nullptr) break;
    }
    buf[stored] = '\0';
    if (in_errno != 0) error_exit(ERR_TRUNCATED, buf);

    // The newline counts only when no NUL byte stands before it.
    if (newline_at == limit || (may_hold_nul && std::memchr(buf, '\0', newline_at) != nullptr)) {
        if (fill_block()) error_exit(ERR_LINE_TOO_LONG, buf);
        error_exit(ERR_TRUNCATED, buf);
    }
    buf[newline_at] = '\0';
    return buf + newline_at;
}
