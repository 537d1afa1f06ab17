// platform.h - the operating-system services the converter uses.
//
// Everything the converter asks of the operating system goes through these
// few functions: platform_posix.cpp implements them for Linux and the other
// POSIX systems, platform_windows.cpp for Windows, and the build compiles the
// one for its target. No other source file includes an operating-system
// header or tests which system it runs on.
//
// Both systems number their open files with small descriptors, 0 to 2 being
// standard input, output and error. A function that fails returns -1 or
// false with errno telling why. The converter owns its line rules on both:
// input is read as raw bytes, and the newlines it writes become the system's
// line end (LF on POSIX, CR LF on Windows) only as write_text hands them on.
#pragma once

#include <cstddef>

inline constexpr int STDIN_FD = 0;
inline constexpr int STDOUT_FD = 1;
inline constexpr int STDERR_FD = 2;

/*! start_platform() : once, before anything else is done. POSIX: SIGPIPE is
 *  ignored, so that a write to a closed pipe fails with EPIPE wherever it
 *  happens (end_by_broken_pipe decides what that means). Windows: standard
 *  input, output and error are put into binary mode. */
void start_platform();

/*! read_block() : reads up to `size` bytes from `fd` into `buffer`, as
 *  they are, again when a signal interrupts the read.
 *  @return : the bytes read, 0 at the end of the file, -1 with errno set on
 *  a read error. */
ptrdiff_t read_block(int fd, void* buffer, size_t size);

/*! write_text() : writes all `size` bytes of `text` to `fd`, each newline as
 *  the system's line end; retries short writes and interrupted ones.
 *  @return : false with errno set when a write fails or writes nothing (EIO);
 *  part of the text may have been written then. */
bool write_text(int fd, const char* text, size_t size);

/*! end_by_broken_pipe() : a write found its pipe closed (EPIPE). Where the
 *  system has SIGPIPE, ends the process by that signal with its default
 *  action, without a message, also when the signal was ignored or blocked.
 *  Elsewhere it returns, and the failed write is reported like any other. */
void end_by_broken_pipe();

/*! open_input_file() : opens `name` for reading as raw bytes, on a
 *  descriptor above the standard ones (so that putting it onto standard
 *  input never undoes itself when the program was started with a standard
 *  stream closed), not passed on to other programs.
 *  @return : the descriptor, or -1 with errno set. */
int open_input_file(const char* name);

/*! open_output_file() : opens `name` for writing, like open_input_file,
 *  without emptying it, creating it (readable and writable by all the
 *  process's umask allows) when it is not there; `created` tells whether this
 *  call made it. A name that exists as a link is opened through it.
 *  @return : the descriptor, or -1 with errno set. */
int open_output_file(const char* name, bool* created);

enum class FileKind : unsigned char { none, regular, directory, other };

/*! descriptor_kind() : what `fd` is open on: a regular file, a directory,
 *  anything else (a terminal, a pipe, a device), or `none` when the system
 *  cannot tell (errno set). */
FileKind descriptor_kind(int fd);

/*! file_exists() : whether `name` names anything, a link to nothing
 *  excepted. */
bool file_exists(const char* name);

/*! drive_length() : the characters of a drive that `name` begins with (the
 *  "C:" of "C:data\x.98d"), after which a directory part or the base name
 *  starts: 2 on Windows for a letter and a colon, otherwise 0. */
size_t drive_length(const char* name);

/*! put_on_descriptor() : makes `target` (a standard descriptor) refer to
 *  what `fd` refers to; `fd` stays open.
 *  @return : false with errno set on failure. */
bool put_on_descriptor(int fd, int target);

/*! close_descriptor() : @return : false with errno set when closing
 *  reported an error (for a written file: its data may be lost). */
bool close_descriptor(int fd);

/*! empty_file() : cuts the regular file open on `fd` to length 0.
 *  @return : false with errno set on failure. */
bool empty_file(int fd);

/*! remove_file() : removes the name `name`; failures are not reported. */
void remove_file(const char* name);

/*! remove_made_file() : removes `name` when it still names the file open on
 *  `fd`, not one that has since taken its name. On Windows, which cannot
 *  remove an open file, `fd` is closed first: nothing may be written to it
 *  afterwards. Failures are not reported. */
void remove_made_file(int fd, const char* name);

/*! system_error_text() : the system's text for the errno value `cause`. */
const char* system_error_text(int cause);
