// main.cpp - entry of the vorlanx converter: Compact RINEX 1.0 in, RINEX 2 out.
#include "vorlanx.h"

#include <csignal>

int main(int argc, char** argv) {
    // A closed pipe must end the run with a message and status 1, not with a
    // silent signal: the write then fails with EPIPE and error_exit reports it.
    std::signal(SIGPIPE, SIG_IGN);
    parse_args(argc, argv);
    read_header();
    convert_body();
    finish_output();
    return 0;
}
