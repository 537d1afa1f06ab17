// roundtrip_support.h - shared pieces of the round-trip tests: the program
// under test, the corpus folder, and reading files.
#pragma once

#include "run_process.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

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

inline bool read_file(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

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

}  // namespace roundtrip
