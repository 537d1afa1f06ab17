// random_rinex_main.cpp - prints one seeded random RINEX 2 observation file.
//
//   random_rinex [--seed N] [--epochs MIN MAX] [--realistic] [--canonical] > out.rnx
#include "random_rinex.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    uint64_t seed = 1;
    crxw::RandomRinexOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--epochs") == 0 && i + 2 < argc) {
            options.min_epochs = std::atoi(argv[++i]);
            options.max_epochs = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--realistic") == 0) {
            options.realistic = true;
        } else if (std::strcmp(argv[i], "--canonical") == 0) {
            options.canonical = true;
        } else {
            std::fprintf(stderr, "usage: %s [--seed N] [--epochs MIN MAX] [--realistic] [--canonical]\n", argv[0]);
            return 2;
        }
    }
    std::string text = crxw::random_rinex(seed, options);
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
