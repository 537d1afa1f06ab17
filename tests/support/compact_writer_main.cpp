// compact_writer_main.cpp - command-line front end of the test-side writer.
//
//   compact_writer [--seed N] [--max-order K] [--random-orders] [--reinit P]
//                  [--vary] [--canonical] < in.rnx > out
//
// Reads RINEX 2 observation text on standard input and writes its compact
// form, or with --canonical the RINEX text a converter must print for it.
// Exit status 1 with a message on standard error for input it cannot write.
#include "compact_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

namespace {

[[noreturn]] void usage(const char* name) {
    std::fprintf(stderr,
                 "usage: %s [--seed N] [--max-order K] [--random-orders] [--reinit P] [--vary] "
                 "[--canonical] < in > out\n",
                 name);
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    crxw::WriterOptions options;
    bool canonical = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) usage(argv[0]);
            return argv[++i];
        };
        if (std::strcmp(arg, "--seed") == 0) {
            options.seed = std::strtoull(value(), nullptr, 10);
        } else if (std::strcmp(arg, "--max-order") == 0) {
            options.max_order = std::atoi(value());
        } else if (std::strcmp(arg, "--random-orders") == 0) {
            options.random_orders = true;
        } else if (std::strcmp(arg, "--reinit") == 0) {
            options.reinit_probability = std::strtod(value(), nullptr);
        } else if (std::strcmp(arg, "--vary") == 0) {
            options.vary_encoding = true;
        } else if (std::strcmp(arg, "--canonical") == 0) {
            canonical = true;
        } else {
            usage(argv[0]);
        }
    }
    std::ios::sync_with_stdio(false);
    std::string error;
    if (canonical) {
        std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        std::string compact;
        crxw::CompactLayout layout;
        bool ok = crxw::rinex_to_compact(input, compact, options, &error, &layout);
        std::cout << layout.canonical;
        std::cout.flush();
        if (!ok) {
            std::fprintf(stderr, "compact_writer: %s\n", error.c_str());
            return 1;
        }
        return std::cout.good() ? 0 : 1;
    }
    if (!crxw::rinex_to_compact_stream(std::cin, std::cout, options, &error)) {
        std::cout.flush();
        std::fprintf(stderr, "compact_writer: %s\n", error.c_str());
        return 1;
    }
    std::cout.flush();
    return std::cout.good() ? 0 : 1;
}
