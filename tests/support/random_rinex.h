// random_rinex.h - seeded random RINEX 2 observation files for the property tests.
//
// The generator draws a model of the file (header, epochs, satellites,
// observations with their flags, clock offsets, event epochs with special
// records) and prints it either as RINEX text with the freedoms that layout
// allows (leading zeros, trailing blanks, flags on blank observations), or,
// with `canonical`, as the exact text a converter must print for it after a
// trip through the compact form. Both prints come from the same model.
#pragma once

#include <cstdint>
#include <string>

namespace crxw {

struct RandomRinexOptions {
    int min_epochs = 1;
    int max_epochs = 12;
    int min_types = 1;              // 1 to 9
    int max_types = 9;
    int max_satellites = 30;        // per epoch, at most 30
    double event_probability = 0.08;  // per epoch
    // Smooth receiver-like observations (ranges, phases, Doppler, signal
    // strength) of a constellation that rises and sets, instead of values
    // drawn over the whole range of the layout.
    bool realistic = false;
    bool canonical = false;         // print the text a converter must give
};

std::string random_rinex(uint64_t seed, const RandomRinexOptions& options);

}  // namespace crxw
