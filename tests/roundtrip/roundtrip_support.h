// roundtrip_support.h - shared pieces of the round-trip tests: the program
// under test, the corpus folder, reading files, and an outline of what a
// generated RINEX file holds.
#pragma once

#include "compact_writer.h"
#include "run_process.h"
#include "seeded_inputs.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace roundtrip {

inline const std::string& program() {
    static const std::string path = VORLANX_BIN;
    return path;
}

// The converter with `input` on standard input and no arguments.
inline crxw::ProcessResult convert(std::string_view input) { return crxw::run_process(program(), {}, input); }

inline std::string corpus_dir() {
    const char* dir = std::getenv("VORLANX_CORPUS_DIR");
    return dir != nullptr && *dir != '\0' ? dir : VORLANX_CORPUS_DEFAULT;
}

// Writer options that use every freedom of the compact form: arcs of any
// order up to 5, arcs restarted with `reinit_probability`, and the
// equivalent spellings.
inline crxw::WriterOptions varied_writer(uint64_t seed, double reinit_probability) {
    crxw::WriterOptions options;
    options.seed = seed;
    options.max_order = 5;
    options.random_orders = true;
    options.reinit_probability = reinit_probability;
    options.vary_encoding = true;
    return options;
}

using crxw::read_file;

// Number of random files per property; VORLANX_ROUNDTRIP_COUNT sets it for
// longer runs by hand.
inline int random_file_count() {
    const char* text = std::getenv("VORLANX_ROUNDTRIP_COUNT");
    if (text != nullptr && *text != '\0') {
        int n = std::atoi(text);
        if (n > 0) return n;
    }
    return 250;
}

inline bool is_types_record(const std::string& line) {
    return line.size() >= 79 && line.compare(60, 19, "# / TYPES OF OBSERV") == 0;
}

// What a RINEX 2 file in the canonical form holds: the "# / TYPES OF OBSERV"
// records of the header, the type counts the file passes through (the
// header's first), the records of that label among the special records, of
// them the continuation records that follow a count record of the same event
// and those that stand alone in their event, the epochs that are not events,
// and the systems of their satellites.
struct Outline {
    int header_type_records = 0;
    std::vector<int> counts;
    int event_type_records = 0;
    int event_continuations = 0;
    int lone_continuations = 0;
    int epochs = 0;
    std::set<char> systems;
};

inline Outline outline(const std::string& rinex) {
    Outline o;
    std::istringstream in(rinex);
    std::string line;
    int types = 0;
    auto has_count = [](const std::string& record) { return record.compare(0, 6, "      ") != 0; };
    while (std::getline(in, line) && line.find("END OF HEADER") == std::string::npos) {
        if (!is_types_record(line)) continue;
        ++o.header_type_records;
        if (has_count(line)) types = std::atoi(line.substr(0, 6).c_str());
    }
    o.counts.push_back(types);
    while (std::getline(in, line)) {
        if (line.size() < 32) break;  // not the canonical form
        const int flag = line[28] - '0';
        const int count = std::atoi(line.substr(29, 3).c_str());
        if (flag >= 2 && flag <= 5) {
            bool listed = false;
            for (int k = 0; k < count && std::getline(in, line); ++k) {
                if (!is_types_record(line)) continue;
                ++o.event_type_records;
                if (has_count(line)) {
                    types = std::atoi(line.substr(0, 6).c_str());
                    o.counts.push_back(types);
                    listed = true;
                } else {
                    ++(listed ? o.event_continuations : o.lone_continuations);
                }
            }
            continue;
        }
        ++o.epochs;
        std::string ids = line.substr(32, 36);
        for (int done = 12; done < count; done += 12) {
            std::getline(in, line);
            ids += line.substr(32);
        }
        for (int i = 0; i < count; ++i) o.systems.insert(ids[3 * static_cast<size_t>(i)]);
        for (int i = 0; i < count * ((types + 4) / 5); ++i) std::getline(in, line);
    }
    return o;
}

inline size_t longest_line(std::string_view text) {
    size_t longest = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.find('\n', at), text.size());
        longest = std::max(longest, end - at);
        at = end + 1;
    }
    return longest;
}

}  // namespace roundtrip
