// errors.cpp - the single error exit and every message text of the converter.
//
// All texts stand here so that their exact wording can be checked at a glance;
// users and their scripts match on them. Each message line goes to standard
// error in one write, unbuffered, after everything complete has been
// written to standard output.
#include "platform.h"
#include "vorlanx.h"

#include <cerrno>
#include <cstdlib>

namespace {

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
    digits[sizeof digits - 1] = '\0';
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char* p = put_decimal(digits + sizeof digits - 1, magnitude);
    if (value < 0) *--p = '-';
    append(line, p);
}

// Writes `before`, the number, `after` as one line.
void number_line(const char* before, long value, const char* after) {
    MessageLine line{};
    append(line, before);
    append_number(line, value);
    append(line, after);
    flush_line(line);
}

// Writes `before`, the text, `after` as one line.
void text_line(const char* before, const char* text, const char* after) {
    MessageLine line{};
    append(line, before);
    append(line, text);
    append(line, after);
    flush_line(line);
}

void echo_line(const char* text) { text_line("      start>", text, "<end\n"); }

// The messages about one input line: "ERROR at line N", the reason with the
// table's limit in it when it has one, then the offending text between
// start> and <end on a line of its own.
constexpr long NO_LIMIT = -1;

struct LineMessage {
    int16_t code;
    const char* reason;
    long limit;           // NO_LIMIT: the reason stands alone
    const char* after;    // what follows the limit
};

constexpr LineMessage LINE_MESSAGES[] = {
    {ERR_TOO_MANY_SATS, " : exceed maximum number of satellites(", MAX_SAT, ")\n"},
    {ERR_DIFF_ORDER, " : exceed maximum order of difference (", MAX_DIFF_ORDER, ")\n"},
    {ERR_NOT_INITIALIZED, " : The arc should be initialized, but not.\n", NO_LIMIT, ""},
    {ERR_NEW_SATELLITE, " : New satellite, but data arc is not initialized.\n", NO_LIMIT, ""},
    {ERR_BLANK_BEFORE,
     " : The data feild in previous epoch is blank, but the arc is not initialized.\n", NO_LIMIT, ""},
    {ERR_LINE_TOO_LONG,
     " : null character is found in the line or the line is too long (>256) at line.\n", NO_LIMIT, ""},
    {ERR_TYPE_COUNT, " : the number of observation types is not 0 to ", MAX_TYPE, ".\n"},
    {ERR_SAT_COUNT, " : the number of satellites is negative.\n", NO_LIMIT, ""},
    {ERR_SHORT_EPOCH_LINE, " : the epoch line is too short for its satellite list.\n", NO_LIMIT, ""},
    {ERR_CLOCK_NUMBER, " : the clock offset is not a number.\n", NO_LIMIT, ""},
    {ERR_CLOCK_RANGE, " : the clock offset is out of range.\n", NO_LIMIT, ""},
    {ERR_DATA_NUMBER, " : the data field is not a number.\n", NO_LIMIT, ""},
    {ERR_DATA_RANGE, " : the observation value is out of range.\n", NO_LIMIT, ""},
};

// Writes the message of `code` when it is about one input line; false for
// every other code.
bool write_line_message(int16_t code, const char* text) {
    for (const LineMessage& m : LINE_MESSAGES) {
        if (m.code != code) continue;
        MessageLine line{};
        append(line, "ERROR at line ");
        append_number(line, line_number);
        append(line, m.reason);
        if (m.limit != NO_LIMIT) {
            append_number(line, m.limit);
            append(line, m.after);
        }
        flush_line(line);
        echo_line(text);
        return true;
    }
    return false;
}

// `cause` is the errno of the failure, for the messages that give a reason.
void write_message(int16_t code, const char* text, int cause) {
    if (write_line_message(code, text)) return;
    switch (code) {
    case ERR_USAGE:
        text_line("Usage: ", text, " [file] [-] [-f] [-h]\n");
        text_line("    stdin and stdout are used if input file name is not given.\n", "", "");
        text_line("    -  : output to stdout\n", "", "");
        text_line("    -f : force overwrite of output file\n", "", "");
        text_line("    -h : display help message\n", "", "");
        number_line("    exit code = ", 0, " (success)\n");
        number_line("              = ", 1, " (error)\n");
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
    case ERR_VERSION:
        text_line("ERROR : version of the format is not valid.\n", "", "");
        text_line("        This software can deal with only ver.", text, ".\n");
        break;
    case ERR_TRUNCATED:
        text_line("ERROR : The file seems to be trancated in the middle.\n", "", "");
        number_line("        The conversion is interrupted after reading the line ",
                    line_number, " :\n");
        echo_line(text);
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
    case ERR_READ:
        text_line("ERROR : can't read the input : ", text, "\n");
        break;
    default:
        number_line("ERROR : internal error ", code, "\n");
        break;
    }
}

}  // namespace

void error_exit(int16_t code, const char* text) {
    int cause = errno;
    if (text == nullptr) text = "";
    // Complete epochs, header lines and event records go out first; the text
    // of the epoch being decoded is dropped, so the output ends at an epoch.
    // An output file that got no text at all stays as it was before the run,
    // or goes again when the run made it.
    bool flushed = code == ERR_WRITE || flush_output_quietly();
    int write_cause = errno;
    abandon_output();
    write_message(code, text, cause);
    if (!flushed) write_message(ERR_WRITE, system_error_text(write_cause), write_cause);
    std::exit(1);
}
