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
    // Observation types in the header, 0 to 64; a list of more than 9 types
    // goes on in continuation records (blank count field). With max_types
    // above 9 the events that change the types also draw 0 to max_types,
    // their lists span several records too, and some events carry a lone
    // continuation record, which leaves the number of types as it is.
    int min_types = 1;
    int max_types = 9;
    int max_satellites = 30;        // per epoch, at most 30
    double event_probability = 0.08;  // per epoch
    // Smooth receiver-like observations (ranges, phases, Doppler, signal
    // strength) of a constellation that rises and sets, instead of values
    // drawn over the whole range of the layout. Files of more than 100
    // epochs keep the same sky, its passes stretched over the whole file.
    bool realistic = false;
    // Realistic files: 9 types (L1 L2 C1 P1 P2 D1 D2 S1 S2) or 21 (three
    // frequencies more: L1 L2 L5 L7 L8 C1 P1 C2 P2 C5 C7 C8 D1 D2 D5 D7 S1
    // S2 S5 S7 S8, each system with the signals it sends).
    int realistic_types = 9;
    // Realistic files: halfway through, an event (flag 4) whose special
    // records cut the list to 5 types, and an eighth of the file later one
    // that gives the whole list back, in as many records as it takes.
    bool realistic_type_change = false;
    bool canonical = false;         // print the text a converter must give
};

std::string random_rinex(uint64_t seed, const RandomRinexOptions& options);

}  // namespace crxw
