// path_main.cpp - the converter with a chosen reader of the data lines, for
// the tests that compare the readers (tests/differential).
//
//   vorlanx_path best|portable|careful [converter arguments...]
//
// The first argument names the reader (set_data_line_path); the rest are the
// converter's own arguments, and the run is then exactly that of vorlanx
// (src/main.cpp). argv[0] stays the program's own, so the usage text names
// the program alike whichever reader was chosen. Built with the tests only;
// never installed.
#include "platform.h"
#include "test_hooks.h"

#include <cstdio>
#include <cstring>
#include <iterator>

int main(int argc, char** argv) {
    static const struct {
        const char* name;
        DataLinePath path;
    } PATHS[] = {{"best", DataLinePath::best}, {"portable", DataLinePath::portable}, {"careful", DataLinePath::careful}};
    const char* const wanted = argc > 1 ? argv[1] : "";
    const auto* chosen = std::end(PATHS);
    for (const auto* p = std::begin(PATHS); p != std::end(PATHS); ++p)
        if (std::strcmp(p->name, wanted) == 0) chosen = p;
    if (chosen == std::end(PATHS)) {
        std::fprintf(stderr, "usage: vorlanx_path best|portable|careful [converter arguments...]\n");
        return 2;
    }
    start_platform();
    set_data_line_path(chosen->path);
    // The converter's arguments behind the program's own name.
    argv[1] = argv[0];
    parse_args(argc - 1, argv + 1);
    read_header();
    convert_body();
    finish_output();
    return 0;
}
