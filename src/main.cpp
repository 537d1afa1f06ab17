// main.cpp - entry of the vorlanx converter: Compact RINEX 1.0 in, RINEX 2 out.
#include "vorlanx.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    // A closed pipe must end the run with a message and status 1, not with a
    // silent signal: the write then fails with EPIPE and error_exit reports it.
    std::signal(SIGPIPE, SIG_IGN);
    parse_args(argc, argv);
    read_header();
    convert_body();
    flush_output();
    if (close(STDOUT_FILENO) != 0) error_exit(ERR_WRITE, std::strerror(errno));
    return 0;
}
