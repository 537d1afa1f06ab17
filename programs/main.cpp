// main.cpp - the vorlanx program: Compact RINEX 1.0 in, RINEX 2 out. The
// run itself is run_program (run.cpp), which the test program with a chosen
// reader of the data lines shares.
#include "run.h"

int main(int argc, char** argv) { return run_program(argc, argv, nullptr); }
