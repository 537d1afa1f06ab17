// output.cpp - standard output through one large buffer.
//
// Header lines and event records are appended as complete text; the epoch
// writers format straight into the buffer at out_ptr, after the last complete
// piece, and end_epoch_output makes the epoch part of what may be written.
// Only complete text ever reaches the descriptor, in large writes, so an
// epoch is in the output whole or not at all, also when the run fails.
//
// An output file named on the command line is opened without emptying it and
// is emptied only just before the first text is written: a run that fails
// before that (an input that is no compact file at all) leaves an existing
// file as it was, and one that this run made is removed again. A write that
// finds the pipe on standard output closed ends the run by SIGPIPE, as any
// filter ends when its reader stops early.
#include "platform.h"
#include "test_hooks.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr size_t OUTPUT_SIZE = 1024 * 1024;
static_assert(OUTPUT_SIZE >= 4 * OUT_BUF_SIZE, "room for an epoch beside complete text");

char output[OUTPUT_SIZE];
size_t complete = 0;      // bytes of `output` that are complete and not yet written
int output_fd = STDOUT_FD;
bool output_failed = false;

// The output file while nothing has been written to it: `existing` still
// holds what it held before the run, `created` was made empty by this run.
// Standard output as it was given, and any file once written, are `none`.
enum class HeldFile : uint8_t { none, existing, created };
HeldFile held_file = HeldFile::none;
char held_name[LINE_SIZE];

// The first text is about to be written: the file's old content goes.
bool empty_held_file() {
    if (!empty_file(output_fd)) return false;
    held_file = HeldFile::none;
    return true;
}

// Writes complete text to the output. A closed pipe on standard output ends
// the run there (end_by_broken_pipe); start_platform() has SIGPIPE ignored
// so that a closed standard error never ends it.
bool write_all(const char* data, size_t size) {
    if (write_text(output_fd, data, size)) return true;
    if (errno == EPIPE) end_by_broken_pipe();
    return false;
}

}  // namespace

char* out_buf = output;
char* out_ptr = output;

bool flush_output_quietly() {
    if (output_failed) return false;
    if (complete > 0) {
        if ((held_file != HeldFile::none && !empty_held_file()) || !write_all(output, complete)) {
            output_failed = true;
            return false;
        }
    }
    complete = 0;
    return true;
}

void flush_output() {
    if (!flush_output_quietly()) error_exit(ERR_WRITE, system_error_text(errno));
}

void hold_output_file(const char* name, bool created) {
    held_file = HeldFile::none;
    // Only a regular file is emptied or removed; a device or a pipe under
    // the output name is written as it is.
    FileKind kind = descriptor_kind(output_fd);
    if (kind != FileKind::none && kind != FileKind::regular) return;
    held_file = HeldFile::existing;
    size_t length = std::strlen(name);
    if (created && length < sizeof held_name) {
        std::memcpy(held_name, name, length + 1);
        held_file = HeldFile::created;
    }
}

void abandon_output() {
    if (held_file != HeldFile::created) return;
    held_file = HeldFile::none;
    // Only the file this run made goes, not one that has since taken its name.
    remove_made_file(output_fd, held_name);
}

void finish_output() {
    flush_output();
    // A conversion that wrote no text at all still replaces the file.
    if (held_file != HeldFile::none && !empty_held_file())
        error_exit(ERR_WRITE, system_error_text(errno));
    if (!close_descriptor(output_fd)) error_exit(ERR_WRITE, system_error_text(errno));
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
    held_file = HeldFile::none;
    complete = 0;
}

void discard_output() {
    complete = 0;
    out_buf = output;
    out_ptr = output;
}
