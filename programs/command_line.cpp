// command_line.cpp - switches, the file naming convention and the output file.
//
// With a file name on the command line the converter reads that file and,
// unless "-" keeps standard output, writes the RINEX file of the same base
// name with its final "d" replaced by "o" into the current directory. The
// descriptors are set up here once, before any input is read, so that every
// fault of the files is reported first; every other file just reads fd 0 and
// writes fd 1. The output file is opened without being emptied: output.cpp
// empties it when the first text is written.
#include "platform.h"
#include "program.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// The base name is what follows the last directory separator, and a drive
// (Windows' "C:") when there is none. The backslash is the format's own
// separator; "/" is the POSIX one and Windows takes both, so that the output
// always lands in the current directory, never where the input name points.
const char* base_name(const char* name) {
    const char* base = name + drive_length(name);
    for (const char* p = base; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    return base;
}

// xxxxxxxx.yyd: the first dot is followed by exactly two characters and a
// final "d" or "D".
bool follows_naming_convention(const char* base) {
    const char* dot = std::strchr(base, '.');
    if (dot == nullptr) return false;
    return std::strlen(dot) == 4 && (dot[3] == 'd' || dot[3] == 'D');
}

// Reads the answer to the overwrite question from standard input: the first
// character typed, carriage returns skipped. A whole line is taken in one
// read, so that the rest of what was typed goes nowhere.
bool answer_is_yes() {
    char answer[256];
    for (;;) {
        ptrdiff_t n = read_block(STDIN_FD, answer, sizeof answer);
        if (n <= 0) return false;
        for (ptrdiff_t i = 0; i < n; ++i) {
            if (answer[i] == '\r') continue;
            return answer[i] == 'y';
        }
    }
}

}  // namespace

void parse_args(int argc, char** argv) {
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "vorlanx";
    bool to_stdout = false;
    bool force = false;
    bool help = false;
    int file_count = 0;
    const char* input_name = nullptr;
    for (int k = 1; k < argc; ++k) {
        const char* arg = argv[k];
        if (arg[0] == '-') {
            if (arg[1] == '\0') to_stdout = true;
            else if (arg[1] == 'f') force = true;
            else help = true;
        } else {
            ++file_count;
            input_name = arg;
        }
    }
    if (help || file_count > 1) error_exit(ERR_USAGE, program);
    if (file_count == 0) return;

    const char* base = base_name(input_name);
    if (!follows_naming_convention(base)) error_exit(ERR_FILE_NAME, input_name);

    int input = open_input_file(input_name);
    if (input < 0) error_exit(ERR_OPEN_INPUT, input_name);
    FileKind input_kind = descriptor_kind(input);
    if (input_kind == FileKind::none || input_kind == FileKind::directory)
        error_exit(ERR_OPEN_INPUT, input_name);

    if (!to_stdout) {
        size_t length = std::strlen(base);
        if (length > NAME_SIZE - 1) error_exit(ERR_OUTPUT_NAME, base);
        char output_name[NAME_SIZE];
        std::memcpy(output_name, base, length + 1);
        output_name[length - 1] = 'o';

        if (!force && file_exists(output_name)) {
            char question[NAME_SIZE + 64];
            size_t n = 0;
            for (const char* part : {"The file ", static_cast<const char*>(output_name),
                                     " already exists. Overwrite?(n)"}) {
                size_t part_length = std::strlen(part);
                std::memcpy(question + n, part, part_length);
                n += part_length;
            }
            write_text(STDERR_FD, question, n);
            if (!answer_is_yes()) std::exit(0);
        }
        bool created = false;
        int output = open_output_file(output_name, &created);
        if (output < 0) error_exit(ERR_CREATE_OUTPUT, output_name);
        if (!put_on_descriptor(output, STDOUT_FD)) {
            int cause = errno;
            close_descriptor(output);  // a file still open cannot be removed on every system
            if (created) remove_file(output_name);
            errno = cause;
            error_exit(ERR_CREATE_OUTPUT, output_name);
        }
        close_descriptor(output);
        hold_output_file(output_name, created);
    }
    if (!put_on_descriptor(input, STDIN_FD)) error_exit(ERR_OPEN_INPUT, input_name);
    close_descriptor(input);
}
