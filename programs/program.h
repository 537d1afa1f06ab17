// program.h - the vorlanx program on top of the library: its command line,
// its output and its messages.
//
// The library (include/vorlanx.h) converts; the program opens the files,
// asks before replacing one, reads standard input in large blocks and hands
// them to the decoder, writes the text the decoder gives in large writes,
// and writes the messages and sets the exit status. Everything it asks of
// the operating system goes through platform.h.
#pragma once

#include <cstddef>
#include <cstdint>

// The program's limits: a name of the output file is a line of at most 255
// characters; input is read in blocks of 256 KiB; output goes out in
// writes of up to 1 MiB.
inline constexpr size_t NAME_SIZE = 256;
inline constexpr size_t READ_BLOCK_SIZE = 256 * 1024;
inline constexpr size_t OUTPUT_SIZE = 1024 * 1024;

// The program's own errors, numbered with the decoder's (lib/decoder.h),
// whose come with their message.
enum ProgramError : int16_t {
    ERR_USAGE = 2,
    ERR_FILE_NAME = 3,
    ERR_OPEN_INPUT = 4,
    ERR_OUTPUT_NAME = 21,
    ERR_CREATE_OUTPUT = 22,
    ERR_WRITE = 23,
    ERR_NO_MEMORY = 25,
};

/*! parse_args() : the switches and the file name; opens the input file onto
 *  standard input and the output file onto standard output, before any
 *  input is read. The output file is not emptied here (hold_output_file).
 *  May end the process with status 0 (overwrite declined) or with error 2,
 *  3, 4, 21 or 22. */
void parse_args(int argc, char** argv);

/*! error_exit() : flushes every complete piece of output, writes the message
 *  of `code` with `text` to standard error and ends the process with exit
 *  status 1. An output file that this run made and never wrote to is
 *  removed (abandon_output). Error 22 takes its reason from errno as
 *  error_exit is called. */
[[noreturn]] void error_exit(int16_t code, const char* text);

/*! conversion_failed() : the same for an error of the conversion, whose
 *  whole message the decoder has made. */
[[noreturn]] void conversion_failed(const char* message);

// ---------------------------------------------------------------------------
// Output (output.cpp). Standard output goes through one large buffer that
// the decoder writes into; only the complete text it gives ever reaches the
// descriptor.

/*! output_space() : the buffer, `*size` bytes, of which `*used` are text
 *  not yet written, for the decoder to write on after them. */
char* output_space(size_t* size, size_t* used);
/*! set_output_used() : the decoder has written up to `used` bytes. */
void set_output_used(size_t used);
/*! flush_output() : writes everything complete; error 23 on failure. */
void flush_output();
/*! flush_output_quietly() : the same for error_exit. @return : false when a
 *  write failed (now or before), errno telling why. */
bool flush_output_quietly();
/*! hold_output_file() : the output descriptor is the output file `name`,
 *  opened without emptying it; `created` when this run made it. A regular
 *  file is emptied just before the first text is written to it; until then
 *  it keeps what it held. No failure. */
void hold_output_file(const char* name, bool created);
/*! abandon_output() : for error_exit, after its last flush: removes the
 *  output file when this run made it and nothing was ever written to it. */
void abandon_output();
/*! finish_output() : the end of a conversion: writes everything complete,
 *  empties an output file that got no text at all, closes the descriptor;
 *  error 23 on failure. A write that finds standard output a closed pipe
 *  (EPIPE), here and in every flush, ends the process by SIGPIPE instead,
 *  without a message. */
void finish_output();
