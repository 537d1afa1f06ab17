// platform_posix.cpp - the operating-system services on Linux and the other
// POSIX systems (see platform.h).
//
// Input and output are plain read(2) and write(2) on descriptors: a newline
// is the system's line end, so text goes out as it is. Files are opened with
// O_CLOEXEC and moved above the standard descriptors with F_DUPFD_CLOEXEC.
#include "platform.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens `name` on a descriptor above the standard ones: when the program was
// started with standard input or output closed, open() would hand out 0 or 1,
// and putting the file onto standard input or output would then undo itself.
int open_above_standard(const char* name, int flags, mode_t mode = 0) {
    int fd = open(name, flags | O_CLOEXEC, mode);
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}

}  // namespace

void start_platform() {
#ifdef SIGPIPE
    // A write to a closed pipe fails with EPIPE instead of ending the run
    // wherever it happens: a closed standard error (the overwrite question, a
    // message) must not end it. A closed standard output still ends it by
    // SIGPIPE, raised where the output's write fails (end_by_broken_pipe).
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

ptrdiff_t read_block(int fd, void* buffer, size_t size) {
    for (;;) {
        ssize_t n = read(fd, buffer, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

bool write_text(int fd, const char* text, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, text, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        text += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void end_by_broken_pipe() {
#ifdef SIGPIPE
    // The signal gets its default action back and ends the process, with no
    // message: the shell's status 141, as for any filter whose reader left.
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
    raise(SIGPIPE);
    // Not reached; should the signal not end the process, the failed write
    // is reported like any other.
#endif
}

int open_input_file(const char* name) { return open_above_standard(name, O_RDONLY); }

int open_output_file(const char* name, bool* created) {
    int fd = open_above_standard(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
    *created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = open_above_standard(name, O_WRONLY | O_CREAT, 0666);
    return fd;
}

FileKind descriptor_kind(int fd) {
    struct stat file {};
    if (fstat(fd, &file) != 0) return FileKind::none;
    if (S_ISREG(file.st_mode)) return FileKind::regular;
    if (S_ISDIR(file.st_mode)) return FileKind::directory;
    return FileKind::other;
}

bool file_exists(const char* name) {
    struct stat file {};
    return stat(name, &file) == 0;
}

size_t drive_length(const char*) { return 0; }

bool put_on_descriptor(int fd, int target) { return dup2(fd, target) >= 0; }

bool close_descriptor(int fd) { return close(fd) == 0; }

bool empty_file(int fd) { return ftruncate(fd, 0) == 0; }

void remove_file(const char* name) { unlink(name); }

void remove_made_file(int fd, const char* name) {
    struct stat made {};
    struct stat named {};
    if (fstat(fd, &made) == 0 && lstat(name, &named) == 0 && made.st_dev == named.st_dev &&
        made.st_ino == named.st_ino)
        unlink(name);
}

const char* system_error_text(int cause) { return std::strerror(cause); }
