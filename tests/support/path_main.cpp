// path_main.cpp - the vorlanx program with a chosen reader of the data lines,
// for the tests that compare the readers (tests/differential).
//
//   vorlanx_path best|portable|careful [converter arguments...]
//
// The first argument names the reader (set_data_line_path); the rest are the
// program's own arguments, and the run is then exactly that of vorlanx
// (run_program, programs/run.cpp), the reader set on its decoder before any
// input reaches it. argv[0] stays the program's own, so the usage text names
// the program alike whichever reader was chosen. Built with the tests only;
// never installed.
#include "run.h"
#include "test_hooks.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

DataLinePath chosen_path = DataLinePath::best;

void choose_reader(vorlanx_decoder* decoder) { set_data_line_path(decoder_of(decoder), chosen_path); }

}  // namespace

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
    chosen_path = chosen->path;
    // The program's arguments behind its own name.
    argv[1] = argv[0];
    return run_program(argc - 1, argv + 1, choose_reader);
}
