// errors.cpp - the messages of the conversion's errors.
//
// All texts of the errors the decoder finds stand here so that their exact
// wording can be checked at a glance; users and their scripts match on
// them. A failing decoder keeps its message as the program writes it to
// standard error: the program writes it out as it stands, and the library's
// callers get it as it stands.
#include "decoder.h"

namespace {

// The message being assembled in the decoder. A piece that does not fit is
// cut: the buffer holds the longest quote (a data line) with room to spare.
struct MessageText {
    Decoder& d;

    void append(const char* piece) {
        for (; *piece != '\0' && d.message_length < MESSAGE_SIZE - 1; ++piece)
            d.message[d.message_length++] = *piece;
        d.message[d.message_length] = '\0';
    }

    void append_number(long value) {
        char digits[24];
        digits[sizeof digits - 1] = '\0';
        uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        char* p = put_decimal(digits + sizeof digits - 1, magnitude);
        if (value < 0) *--p = '-';
        append(p);
    }

    void echo_line(const char* text) {
        append("      start>");
        append(text);
        append("<end\n");
    }
};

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

// The message of `code` when it is about one input line; false for every
// other code.
bool line_message(MessageText& m, int16_t code, const char* text) {
    for (const LineMessage& line : LINE_MESSAGES) {
        if (line.code != code) continue;
        m.append("ERROR at line ");
        m.append_number(m.d.line_number);
        m.append(line.reason);
        if (line.limit != NO_LIMIT) {
            m.append_number(line.limit);
            m.append(line.after);
        }
        m.echo_line(text);
        return true;
    }
    return false;
}

void message(MessageText& m, int16_t code, const char* text) {
    if (line_message(m, code, text)) return;
    switch (code) {
    case ERR_VERSION:
        m.append("ERROR : version of the format is not valid.\n");
        m.append("        This software can deal with only ver.");
        m.append(text);
        m.append(".\n");
        break;
    case ERR_TRUNCATED:
        m.append("ERROR : The file seems to be trancated in the middle.\n");
        m.append("        The conversion is interrupted after reading the line ");
        m.append_number(m.d.line_number);
        m.append(" :\n");
        m.echo_line(text);
        break;
    case ERR_READ:
        m.append("ERROR : can't read the input : ");
        m.append(text);
        m.append("\n");
        break;
    default:
        m.append("ERROR : internal error ");
        m.append_number(code);
        m.append("\n");
        break;
    }
}

}  // namespace

bool fail(Decoder& d, int16_t code, const char* text) {
    if (text == nullptr) text = "";
    d.message_length = 0;
    MessageText m{d};
    message(m, code, text);
    d.error_code = code;
    d.error_line = d.line_number;
    d.stop = Stop::failed;
    return false;
}
