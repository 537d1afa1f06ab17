// random_rinex_main.cpp - prints one seeded random RINEX 2 observation file.
//
//   random_rinex [--seed N] [--epochs MIN MAX] [--types N] [--realistic] [--type-change]
//                [--canonical] > out.rnx
//
// --types N: N observation types (realistic files: 9 or 21); --type-change:
// a realistic file cuts its list to 5 types halfway and restores it later.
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
        } else if (std::strcmp(argv[i], "--types") == 0 && i + 1 < argc) {
            int types = std::atoi(argv[++i]);
            options.min_types = options.max_types = options.realistic_types = types;
        } else if (std::strcmp(argv[i], "--realistic") == 0) {
            options.realistic = true;
        } else if (std::strcmp(argv[i], "--type-change") == 0) {
            options.realistic_type_change = true;
        } else if (std::strcmp(argv[i], "--canonical") == 0) {
            options.canonical = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--seed N] [--epochs MIN MAX] [--types N] [--realistic] [--type-change] "
                         "[--canonical]\n",
                         argv[0]);
            return 2;
        }
    }
    std::string text = crxw::random_rinex(seed, options);
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
