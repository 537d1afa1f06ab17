// main.cpp - entry of the vorlanx converter: Compact RINEX 1.0 in, RINEX 2 out.
#include "platform.h"
#include "vorlanx.h"

int main(int argc, char** argv) {
    start_platform();
    parse_args(argc, argv);
    read_header();
    convert_body();
    finish_output();
    return 0;
}
