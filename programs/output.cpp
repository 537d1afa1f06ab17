// output.cpp - standard output through one large buffer.
//
// The decoder writes its text straight into the buffer, after the text not
// yet written, and gives only complete text: header lines, event records
// and whole epochs. The buffer goes to the descriptor in large writes when
// the decoder has filled it, at the end, and before any message.
//
// An output file named on the command line is opened without emptying it and
// is emptied only just before the first text is written: a run that fails
// before that (an input that is no compact file at all) leaves an existing
// file as it was, and one that this run made is removed again. A write that
// finds the pipe on standard output closed ends the run by SIGPIPE, as any
// filter ends when its reader stops early.
#include "platform.h"
#include "program.h"

#include <cerrno>
#include <cstring>

namespace {

char output[OUTPUT_SIZE];
size_t complete = 0;      // bytes of `output` that are complete and not yet written
int output_fd = STDOUT_FD;
bool output_failed = false;

// The output file while nothing has been written to it: `existing` still
// holds what it held before the run, `created` was made empty by this run.
// Standard output as it was given, and any file once written, are `none`.
enum class HeldFile : uint8_t { none, existing, created };
HeldFile held_file = HeldFile::none;
char held_name[NAME_SIZE];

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

char* output_space(size_t* size, size_t* used) {
    *size = OUTPUT_SIZE;
    *used = complete;
    return output;
}

void set_output_used(size_t used) { complete = used; }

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

