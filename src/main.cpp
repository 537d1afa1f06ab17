// main.cpp - entry of the vorlanx converter: Compact RINEX 1.0 in, RINEX 2 out.
#include "vorlanx.h"

#include <csignal>

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A write to a closed pipe fails with EPIPE instead of ending the run
    // wherever it happens: a closed standard error (the overwrite question, a
    // message) must not end it. A closed standard output still ends it by
    // SIGPIPE, raised where the output's write fails (output.cpp).
    std::signal(SIGPIPE, SIG_IGN);
#endif
    parse_args(argc, argv);
    read_header();
    convert_body();
    finish_output();
    return 0;
}
