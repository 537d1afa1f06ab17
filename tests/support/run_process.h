// run_process.h - runs a program with a given standard input and collects
// its standard output, standard error and exit status.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace crxw {

struct ProcessResult {
    int exit_status = -1;  // the exit status, or -1 when the process did not exit normally
    int signal = 0;        // the signal that ended it, if any
    std::string out;
    std::string err;
};

// Runs `program` with `args` (not counting the program name), feeding `input`
// on standard input while reading both output streams, so that a program
// that stops reading early or writes a lot cannot block the caller.
// `breaks`, offsets into the input in increasing order, are where reads of
// the program must end: the input after each is written only once the
// program has read everything before it, so no read takes bytes from both
// sides of a break (reads may also end elsewhere, as the pipe fills).
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          std::string_view input, const std::vector<size_t>& breaks = {});

}  // namespace crxw
