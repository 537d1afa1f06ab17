// emulator_launcher.cpp - a program of the build machine that starts one
// program of a cross build under its emulator, for the test scripts and test
// programs that start the program by its path (cmake/cross_tests.cmake).
//
// It replaces itself with
//   EMULATOR [OPTIONS...] [-0 ARGV0] PROGRAM ARGUMENTS...
// where ARGV0 is its own argv[0] (qemu-user's option for the emulated
// program's argv[0]), so that the program sees the name it was started by,
// through a link or a search of PATH as well: it prints that name in its help
// text. Standard streams, the exit status and a signal that ends the program
// pass through unchanged.
//
// The launcher.h included here is written by CMake for one program:
//   const char* const EMULATOR[] = {"/usr/bin/qemu-aarch64", "-L", "...", nullptr};
//   const bool PASS_ARGV0 = true;
//   const char PROGRAM[] = "/.../vorlanx";
#include "launcher.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> words;
    for (const char* const* p = EMULATOR; *p != nullptr; ++p) words.emplace_back(*p);
    if (PASS_ARGV0 && argc > 0) {
        words.emplace_back("-0");
        words.emplace_back(argv[0]);
    }
    words.emplace_back(PROGRAM);
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);

    std::vector<char*> args;
    for (std::string& word : words) args.push_back(word.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    std::fprintf(stderr, "emulator_launcher: cannot run %s: %s\n", args[0], std::strerror(errno));
    return 127;
}
