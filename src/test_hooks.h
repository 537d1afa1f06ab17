// test_hooks.h - what only the unit tests, the fuzz replay and the benchmark
// use: input from memory, the epoch text as it is being formatted, one
// observation field at a time, and the state of the input stream. The
// converter itself never calls any of it.
#pragma once

#include "vorlanx.h"

/*! set_input_memory() : the input comes from `data` instead of standard input;
 *  each block the reader takes is at most `chunk` bytes (0: the largest
 *  block); with `fail_at_end` the end of the data is a read error (EIO). */
void set_input_memory(const char* data, size_t size, size_t chunk, bool fail_at_end);

/*! input_failed(), input_errno() : whether a read of the input has failed,
 *  and its errno. */
bool input_failed();
int input_errno();

/*! out_buf : the start of the current epoch's text (set by
 *  begin_epoch_output); the epoch's text is [out_buf, out_ptr). */
extern char* out_buf;

/*! discard_output() : forgets everything not yet written. */
void discard_output();

/*! put_obs_value() : one 16-character observation field of an integrated
 *  entry and its two flag characters at out_ptr, as the observation lines
 *  print it. Ends the run with error 20 for a value beyond the field. */
void put_obs_value(const DataArc& entry, const char* flags);

/*! set_data_line_path() : which reader decodes the data lines from now on:
 *  `best` (the vector reader when the processor and the build have it, else
 *  the portable one; the converter's own choice), `portable` (never the
 *  vector reader) or `careful` (the careful reader for every line). Every
 *  path gives the same output and the same errors. */
enum class DataLinePath : uint8_t { best, portable, careful };
void set_data_line_path(DataLinePath path);
