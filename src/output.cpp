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
#include "test_hooks.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t OUTPUT_SIZE = 1024 * 1024;
static_assert(OUTPUT_SIZE >= 4 * OUT_BUF_SIZE, "room for an epoch beside complete text");

char output[OUTPUT_SIZE];
size_t complete = 0;      // bytes of `output` that are complete and not yet written
int output_fd = STDOUT_FILENO;
bool output_failed = false;

// The output file while nothing has been written to it: `existing` still
// holds what it held before the run, `created` was made empty by this run.
// Standard output as it was given, and any file once written, are `none`.
enum class HeldFile : uint8_t { none, existing, created };
HeldFile held_file = HeldFile::none;
char held_name[LINE_SIZE];

// The first text is about to be written: the file's old content goes.
bool empty_held_file() {
    if (ftruncate(output_fd, 0) != 0) return false;
    held_file = HeldFile::none;
    return true;
}

#ifdef SIGPIPE
// The reader of standard output has gone. main() ignores SIGPIPE so that a
// closed standard error never ends the run; here the signal gets its default
// action back and ends the process, with no message, the shell's status 141.
void end_by_broken_pipe() {
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
    raise(SIGPIPE);
    // Not reached; should the signal not end the process, the failed write
    // is reported like any other.
}
#endif

bool write_all(const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(output_fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
#ifdef SIGPIPE
            if (errno == EPIPE) end_by_broken_pipe();
#endif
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
    if (!flush_output_quietly()) error_exit(ERR_WRITE, std::strerror(errno));
}

void hold_output_file(const char* name, bool created) {
    struct stat file {};
    held_file = HeldFile::none;
    // Only a regular file is emptied or removed; a device or a pipe under
    // the output name is written as it is.
    if (fstat(output_fd, &file) == 0 && !S_ISREG(file.st_mode)) return;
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
    struct stat made {};
    struct stat named {};
    if (fstat(output_fd, &made) == 0 && lstat(held_name, &named) == 0 &&
        made.st_dev == named.st_dev && made.st_ino == named.st_ino)
        unlink(held_name);
}

void finish_output() {
    flush_output();
    // A conversion that wrote no text at all still replaces the file.
    if (held_file != HeldFile::none && !empty_held_file()) error_exit(ERR_WRITE, std::strerror(errno));
    if (close(output_fd) != 0) error_exit(ERR_WRITE, std::strerror(errno));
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
