// replay_driver.cpp - runs the fuzz function of decode_stream_fuzzer.cpp
// over saved inputs, without libFuzzer, so that every build (g++, the
// sanitizer preset, the cross builds under their emulator) checks them:
// ctest fuzz.replay_library.
//
//   replay_library [--only SUFFIX] PATH...
//
// A PATH is a file or a folder, whose files are taken in name order (names
// starting with "." are left out); --only SUFFIX takes, in the folders
// named after it, the files whose names end in SUFFIX alone. Each file is
// run once as it is, as libFuzzer saved it (a plan, then the compact file),
// and once after each plan of PLANS, as a compact file of its own (the
// seeds and the golden inputs are plain compact files). A difference ends
// the process in the fuzz function with its message; the file last named
// on standard output is the one.
#include "fuzz_target.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Plans (see decode_stream_fuzzer.cpp for the bits) that between them take
// every way of feeding, every size class of input and output, each reader
// of the data lines, reuse after vorlanx_reset, a decoder in caller memory,
// the end in a call of its own and a failed read.
const unsigned char PLANS[][FUZZ_PLAN_SIZE] = {
    {0x00, 0x24, 0, 0},     // whole input, whole output
    {0x00, 0x00, 0, 0},     // one byte in, one byte out
    {0x01, 0x2D, 1, 2},     // into vorlanx_input_space, mixed sizes
    {0x06, 0x31, 3, 4},     // caller's pieces and input space by turns; decoder in caller memory
    {0x18, 0x3A, 5, 6},     // end in a call of its own; portable reader; output above the epoch buffer
    {0x60, 0x13, 7, 8},     // careful reader; reuse after reset
    {0x85, 0x0E, 9, 10},    // vorlanx_decode_alloc too; input space, decoder in caller memory
    {0x00, 0xED, 11, 12},   // the input ends in a failed read
    {0x4B, 0x17, 13, 14},   // reuse, input space by turns, end apart; three bytes in, two in the output
};

bool read_file(const fs::path& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> files;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--only" && i + 1 < argc) {
            only = argv[++i];
            continue;
        }
        std::error_code error;
        const fs::path path(arg);
        if (fs::is_directory(path, error)) {
            std::vector<fs::path> found;
            for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
                const std::string name = entry.path().filename().string();
                if (!entry.is_regular_file() || name.empty() || name[0] == '.') continue;
                if (name.size() < only.size() || name.compare(name.size() - only.size(), only.size(), only) != 0)
                    continue;
                found.push_back(entry.path());
            }
            if (error) {
                std::fprintf(stderr, "replay_library: cannot list %s: %s\n", arg.c_str(), error.message().c_str());
                return 1;
            }
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (fs::is_regular_file(path, error)) {
            files.push_back(path);
        } else {
            std::fprintf(stderr, "replay_library: no file or folder %s\n", arg.c_str());
            return 1;
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: replay_library [--only SUFFIX] PATH...: no inputs found\n");
        return 1;
    }

    size_t runs = 0;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> planned;
    for (const fs::path& file : files) {
        if (!read_file(file, bytes)) {
            std::fprintf(stderr, "replay_library: cannot read %s\n", file.string().c_str());
            return 1;
        }
        std::printf("%s\n", file.string().c_str());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++runs;
        for (const auto& plan : PLANS) {
            planned.assign(plan, plan + FUZZ_PLAN_SIZE);
            planned.insert(planned.end(), bytes.begin(), bytes.end());
            LLVMFuzzerTestOneInput(planned.data(), planned.size());
            ++runs;
        }
    }
    std::printf("replay_library: %s files, %s runs, each the same as the whole-file decode\n",
                std::to_string(files.size()).c_str(), std::to_string(runs).c_str());
    return 0;
}
