// output.cpp - standard output through one large buffer.
//
// Header lines and event records are appended as complete text; the epoch
// writers format straight into the buffer at out_ptr, after the last complete
// piece, and end_epoch_output makes the epoch part of what may be written.
// Only complete text ever reaches the descriptor, in large writes, so an
// epoch is in the output whole or not at all, also when the run fails.
#include "test_hooks.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr size_t OUTPUT_SIZE = 1024 * 1024;
static_assert(OUTPUT_SIZE >= 4 * OUT_BUF_SIZE, "room for an epoch beside complete text");

char output[OUTPUT_SIZE];
size_t complete = 0;      // bytes of `output` that are complete and not yet written
int output_fd = STDOUT_FILENO;
bool output_failed = false;

bool write_all(const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(output_fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

char* out_buf = output;
char* out_ptr = output;

bool flush_output_quietly() {
    if (output_failed) return false;
    if (complete > 0 && !write_all(output, complete)) {
        output_failed = true;
        return false;
    }
    complete = 0;
    return true;
}

void flush_output() {
    if (!flush_output_quietly()) error_exit(ERR_WRITE, std::strerror(errno));
}

void begin_epoch_output() {
    if (OUTPUT_SIZE - complete < static_cast<size_t>(OUT_BUF_SIZE)) flush_output();
    out_buf = output + complete;
    out_ptr = out_buf;
}

void end_epoch_output() { complete = static_cast<size_t>(out_ptr - output); }

void write_text_line(const char* text, size_t length) {
    if (OUTPUT_SIZE - complete < length + 1) flush_output();
    std::memcpy(output + complete, text, length);
    complete += length;
    output[complete++] = '\n';
}

void set_output_fd(int fd) {
    output_fd = fd;
    output_failed = false;
    complete = 0;
}

void discard_output() {
    complete = 0;
    out_buf = output;
    out_ptr = output;
}
