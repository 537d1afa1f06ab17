// messages.cpp - the program's error exit and the texts of its own
// messages: the command line, the files, the output.
//
// The messages of the conversion come whole from the decoder (the library's
// errors.cpp); the ones here are about what the program itself does. Each
// message line goes to standard error in one write, unbuffered, after
// everything complete has been written to standard output.
#include "platform.h"
#include "program.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* PROGRAM_VERSION = "ver.d.2.4.0";

// One message line, assembled in a fixed buffer. A piece that does not fit
// (a very long file name on the command line) is written out in parts.
struct MessageLine {
    char text[1024];
    size_t length;
};

void flush_line(MessageLine& line) {
    write_text(STDERR_FD, line.text, line.length);  // nothing can be done about a failing stderr
    line.length = 0;
}

void append(MessageLine& line, const char* piece) {
    for (; *piece != '\0'; ++piece) {
        if (line.length == sizeof line.text) flush_line(line);
        line.text[line.length++] = *piece;
    }
}

void append_number(MessageLine& line, long value) {
    char digits[24];
    size_t n = sizeof digits;
    const bool negative = value < 0;
    unsigned long magnitude = negative ? 0 - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    digits[--n] = '\0';
    do {
        digits[--n] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) digits[--n] = '-';
    append(line, digits + n);
}

// Writes `before`, the text, `after` as one line.
void text_line(const char* before, const char* text, const char* after) {
    MessageLine line{};
    append(line, before);
    append(line, text);
    append(line, after);
    flush_line(line);
}

// `cause` is the errno of the failure, for the messages that give a reason.
void write_message(int16_t code, const char* text, int cause) {
    switch (code) {
    case ERR_USAGE:
        text_line("Usage: ", text, " [file] [-] [-f] [-h]\n");
        text_line("    stdin and stdout are used if input file name is not given.\n", "", "");
        text_line("    -  : output to stdout\n", "", "");
        text_line("    -f : force overwrite of output file\n", "", "");
        text_line("    -h : display help message\n", "", "");
        text_line("    exit code = 0 (success)\n", "", "");
        text_line("              = 1 (error)\n", "", "");
        text_line("    [version : ", PROGRAM_VERSION, "]\n");
        break;
    case ERR_FILE_NAME:
        text_line("ERROR : invalid file name  ", text, "\n");
        text_line("The file name should be such as [xxxxxxxx.xxd].\n", "", "");
        text_line("If the file name doesn't obey this naming convention, "
                  "use this program as a filter. \n", "", "");
        text_line("    for example)  cat file.in | ", "VORLANX", " - > file.out\n");
        break;
    case ERR_OPEN_INPUT:
        text_line("ERROR : can't open ", text, "\n");
        break;
    case ERR_OUTPUT_NAME:
        text_line("ERROR : output file name too long (>255)  ", text, "\n");
        break;
    case ERR_CREATE_OUTPUT: {
        MessageLine line{};
        append(line, "ERROR : can't create ");
        append(line, text);
        append(line, " : ");
        append(line, system_error_text(cause));
        append(line, "\n");
        flush_line(line);
        break;
    }
    case ERR_WRITE:
        text_line("ERROR : can't write the output : ", text, "\n");
        break;
    case ERR_NO_MEMORY:
        text_line("ERROR : not enough memory for the conversion.\n", "", "");
        break;
    default: {
        MessageLine line{};
        append(line, "ERROR : internal error ");
        append_number(line, code);
        append(line, "\n");
        flush_line(line);
        break;
    }
    }
}

// The end of every failing run: complete epochs, header lines and event
// records go out first; the text of the epoch being decoded never reached
// the buffer, so the output ends at an epoch. An output file that got no
// text at all stays as it was before the run, or goes again when the run
// made it. Then the message, and a second one when the output failed.
[[noreturn]] void end_with_message(int16_t code, const char* text, int cause, const char* decoder_message) {
    bool flushed = code == ERR_WRITE || flush_output_quietly();
    int write_cause = errno;
    abandon_output();
    if (decoder_message != nullptr)
        write_text(STDERR_FD, decoder_message, std::strlen(decoder_message));
    else
        write_message(code, text, cause);
    if (!flushed) write_message(ERR_WRITE, system_error_text(write_cause), write_cause);
    std::exit(1);
}

}  // namespace

void error_exit(int16_t code, const char* text) {
    int cause = errno;
    end_with_message(code, text != nullptr ? text : "", cause, nullptr);
}

void conversion_failed(const char* message) { end_with_message(0, "", 0, message); }
