// output.cpp - the text of the conversion as it is made.
//
// Header lines and event records are appended as complete text; the epoch
// writers format straight into the window at out_ptr, after the last
// complete piece, and end_epoch_output makes the epoch part of the complete
// text (decoder.h). Only complete text ever leaves the decoder, so an epoch
// is in the output whole or not at all, also when the conversion fails.
#include "decoder.h"

#include <cstring>

void write_text_line(Decoder& d, const char* text, size_t length) {
    char* to = d.out_base + d.out_complete;
    std::memcpy(to, text, length);
    to[length] = '\n';
    d.out_complete += length + 1;
}
