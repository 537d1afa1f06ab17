// run.h - the vorlanx program's run as a function, for main() and for the
// test program that runs it with a chosen reader of the data lines
// (tests/support/path_main.cpp). Apart from program.h so that a caller that
// also sees the library's internal header gets no second set of error names.
#pragma once

#include <vorlanx.h>

/*! run_program() : the whole run of the vorlanx program with the command
 *  line argc, argv: the files set up, standard input decoded to standard
 *  output. `prepare` (may be nullptr) is called with the new decoder before
 *  any input is given to it.
 *  @return : the exit status of a run that succeeds, 0; every failure ends
 *  the process itself (error_exit, conversion_failed). */
int run_program(int argc, char** argv, void (*prepare)(vorlanx_decoder*));
