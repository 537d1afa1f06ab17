// platform_windows.cpp - the operating-system services on Windows (see
// platform.h), through the C runtime's descriptor calls.
//
// Every descriptor is in binary mode: the runtime's text mode would turn CR
// LF into LF and stop at the first 0x1A on input, which the line input does
// by its own rules, and would translate newlines on output a few bytes at a
// time. Instead write_text expands each newline to CR LF itself, a large
// piece at a time into a second buffer, so that standard output, standard
// error and the output file all get the system's line end.
#include "platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <winerror.h>

namespace {

// Text is expanded and written in pieces of this size; with a CR before
// every newline a piece takes at most twice its size.
constexpr size_t TEXT_PIECE = 64 * 1024;
char expanded[2 * TEXT_PIECE];

// The runtime's read and write take an unsigned int count.
constexpr size_t MAX_COUNT = 1u << 30;

// After a failed write: whether `fd` is a pipe whose reader has gone. The
// runtime calls that an invalid argument; the system's own code says "the
// pipe is being closed" (under wine "no process is on the other end"), and
// wine reports a write that the reader's end cut short with no code at all.
bool reader_has_gone(int fd) {
    unsigned long cause = _doserrno;
    if (cause == ERROR_NO_DATA || cause == ERROR_PIPE_NOT_CONNECTED || cause == ERROR_BROKEN_PIPE)
        return true;
    int failure = errno;
    struct _stat64 file {};
    bool cut_short = failure == EINVAL && cause == 0 && _fstat64(fd, &file) == 0 &&
                     (file.st_mode & _S_IFMT) == _S_IFIFO;
    errno = failure;
    return cut_short;
}

bool write_bytes(int fd, const char* data, size_t size) {
    while (size > 0) {
        unsigned int count = static_cast<unsigned int>(size < MAX_COUNT ? size : MAX_COUNT);
        int n = _write(fd, data, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (reader_has_gone(fd)) errno = EPIPE;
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

// The runtime, like POSIX, hands out the lowest free descriptor: when the
// program was started with a standard stream closed, a file opened now would
// take its number, and putting it onto standard input or output would then
// undo itself. Such a descriptor is copied until the copy lies above 2.
int move_above_standard(int fd) {
    int low[STDERR_FD + 1];
    int low_count = 0;
    while (fd >= 0 && fd <= STDERR_FD) {
        low[low_count++] = fd;
        fd = _dup(fd);
    }
    int cause = errno;
    for (int k = 0; k < low_count; ++k) _close(low[k]);
    errno = cause;
    return fd;
}

}  // namespace

void start_platform() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

ptrdiff_t read_block(int fd, void* buffer, size_t size) {
    unsigned int count = static_cast<unsigned int>(size < MAX_COUNT ? size : MAX_COUNT);
    for (;;) {
        int n = _read(fd, buffer, count);
        if (n >= 0 || errno != EINTR) return n;
    }
}

bool write_text(int fd, const char* text, size_t size) {
    while (size > 0) {
        size_t take = size < TEXT_PIECE ? size : TEXT_PIECE;
        const char* from = text;
        const char* end = text + take;
        char* to = expanded;
        while (from < end) {
            const char* newline =
                static_cast<const char*>(std::memchr(from, '\n', static_cast<size_t>(end - from)));
            const char* stop = newline != nullptr ? newline : end;
            size_t run = static_cast<size_t>(stop - from);
            std::memcpy(to, from, run);
            to += run;
            if (newline == nullptr) break;
            *to++ = '\r';
            *to++ = '\n';
            from = newline + 1;
        }
        if (!write_bytes(fd, expanded, static_cast<size_t>(to - expanded))) return false;
        text += take;
        size -= take;
    }
    return true;
}

// Windows has no SIGPIPE: a closed pipe is a failed write like any other.
void end_by_broken_pipe() {}

int open_input_file(const char* name) {
    return move_above_standard(_open(name, _O_RDONLY | _O_BINARY | _O_NOINHERIT));
}

int open_output_file(const char* name, bool* created) {
    const int flags = _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT;
    int fd = _open(name, flags | _O_EXCL, _S_IREAD | _S_IWRITE);
    *created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = _open(name, flags, _S_IREAD | _S_IWRITE);
    return move_above_standard(fd);
}

FileKind descriptor_kind(int fd) {
    struct _stat64 file {};
    if (_fstat64(fd, &file) != 0) return FileKind::none;
    if ((file.st_mode & _S_IFMT) == _S_IFREG) return FileKind::regular;
    if ((file.st_mode & _S_IFMT) == _S_IFDIR) return FileKind::directory;
    return FileKind::other;
}

bool file_exists(const char* name) {
    struct _stat64 file {};
    return _stat64(name, &file) == 0;
}

size_t drive_length(const char* name) {
    char letter = name[0];
    bool is_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
    return is_letter && name[1] == ':' ? 2 : 0;
}

bool put_on_descriptor(int fd, int target) { return _dup2(fd, target) == 0; }

bool close_descriptor(int fd) { return _close(fd) == 0; }

bool empty_file(int fd) { return _chsize(fd, 0) == 0; }

void remove_file(const char* name) { _unlink(name); }

// The runtime opens files without delete sharing: while `fd` is open nobody
// can rename or remove the file, so `name` still names it, and it can only
// be removed once it is closed.
void remove_made_file(int fd, const char* name) {
    if (_close(fd) == 0) _unlink(name);
}

const char* system_error_text(int cause) { return std::strerror(cause); }
