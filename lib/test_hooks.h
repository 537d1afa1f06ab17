// test_hooks.h - what only the unit tests, the differential tests' program
// and the benchmark use: the decoder behind the public handle, input placed
// straight into a decoder, the reader of the data lines chosen, and one
// observation field at a time. The library's callers never need any of it.
#pragma once

#include "decoder.h"

struct vorlanx_decoder;

/*! decoder_of() : the decoder behind a public handle. */
Decoder& decoder_of(vorlanx_decoder* handle);

/*! feed_input() : puts `text` into the decoder's block as if it had come
 *  in one piece; with `end` the input ends after it, with `fail_at_end` as
 *  a failed read (EIO's reason, "Input/output error"). For calling the
 *  readers and decoders of the library one at a time. */
void feed_input(Decoder& d, const char* text, size_t size, bool end, bool fail_at_end = false);

/*! put_obs_value() : one 16-character observation field of an integrated
 *  entry and its two flag characters at out_ptr, as the observation lines
 *  print it. Fails with error 20 for a value beyond the field. */
[[nodiscard]] bool put_obs_value(Decoder& d, const DataArc& entry, const char* flags);

/*! set_data_line_path() : which reader decodes the data lines from now on
 *  (DataLinePath); `best` is the decoder's own choice. */
void set_data_line_path(Decoder& d, DataLinePath path);
