// seeded_inputs.h - what the tests that run the converter on many generated
// files share: reading a file whole, and the seeded choices of a random RINEX
// file and of the writer options of its compact form.
#pragma once

#include "compact_writer.h"
#include "random_rinex.h"
#include "splitmix.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace crxw {

// The whole file at `path`, as bytes; false when it cannot be opened.
inline bool read_file(const std::filesystem::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// A random file of `seed`: a longer one (40 epochs) with `long_file_chance`,
// events in some. Wide files have 10 to 64 types in the header, over
// continuation records, and events that change to 0 to 64 types; their data
// lines reach beyond 254 characters.
inline RandomRinexOptions seeded_file_options(uint64_t seed, bool wide, double long_file_chance) {
    RandomRinexOptions options;
    SplitMix r(seed * 7919 + 17);
    if (r.chance(long_file_chance)) options.max_epochs = 40;
    options.event_probability = r.chance(0.3) ? 0.0 : 0.02 + 0.2 * r.unit();
    if (wide) {
        options.min_types = 10;
        options.max_types = 64;
    }
    return options;
}

// Writer options of `seed`: arc orders, re-initialisations and equivalent
// spellings chosen at random.
inline WriterOptions seeded_writer_options(uint64_t seed) {
    SplitMix r(seed * 104729 + 3);
    WriterOptions options;
    options.seed = seed;
    options.max_order = r.below(6);
    options.random_orders = r.chance(0.6);
    options.reinit_probability = r.chance(0.4) ? 0.0 : 0.25 * r.unit();
    options.vary_encoding = r.chance(0.6);
    return options;
}

}  // namespace crxw
