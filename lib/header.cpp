// header.cpp - the compact header and the event records of the body.
//
// The compact header is one version line and one program line in front of
// the RINEX header, which is copied with its trailing blanks removed. In the
// body an epoch line that begins with "&" starts every arc afresh; when its
// event flag is above 1 it is an event epoch, copied with its special records.
#include "decoder.h"

#include <cstring>

namespace {

constexpr char VERSION_LABEL[] = "CRINEX VERS   / TYPE";
constexpr char TYPES_LABEL[] = "# / TYPES OF OBSERV";
constexpr char END_LABEL[] = "END OF HEADER";
constexpr size_t TYPES_LABEL_LENGTH = sizeof TYPES_LABEL - 1;
constexpr size_t END_LABEL_LENGTH = sizeof END_LABEL - 1;

// A "# / TYPES OF OBSERV" record whose count field (columns 1 to 6) is blank
// continues the list of types of the record before it: more than nine types
// take several records, and only the first carries the count.
bool is_continuation(const char* line) { return std::memcmp(line, "      ", 6) == 0; }

// Trims the line that ends at `end`, writes it, and takes a new number of
// observation types from a "# / TYPES OF OBSERV" record that has a count.
// Its length goes to `kept`.
bool copy_record(Decoder& d, char* line, char* end, size_t* kept) {
    size_t length = trim_trailing_blanks(line, static_cast<size_t>(end - line));
    write_text_line(d, line, length);
    *kept = length;
    // A labelled line has at least 79 characters, so the count field is there.
    if (has_label(line, length, TYPES_LABEL, TYPES_LABEL_LENGTH) && !is_continuation(line)) {
        int32_t count = read_leading_int(line);
        if (count < 0 || count > MAX_TYPE) return fail(d, ERR_TYPE_COUNT, line);
        d.type_count = static_cast<int16_t>(count);
    }
    return true;
}

}  // namespace

bool read_version_line(Decoder& d) {
    const PlainLine got = read_optional_line(d, d.header_buf);
    if (got == PlainLine::stopped) return false;
    if (got == PlainLine::none) return fail(d, ERR_VERSION, FORMAT_VERSION);
    size_t length = std::strlen(d.header_buf);
    // Only the version in columns 1 to 3 and the label without its last
    // letter (columns 61 to 79) are compared.
    if (length < 3 || std::memcmp(d.header_buf, FORMAT_VERSION, 3) != 0 ||
        !has_label(d.header_buf, length, VERSION_LABEL, sizeof VERSION_LABEL - 2))
        return fail(d, ERR_VERSION, FORMAT_VERSION);
    return true;
}

bool read_program_line(Decoder& d) {
    // The program line is not examined; an input that ends here quotes the
    // version line, which the buffer still holds.
    const PlainLine got = read_optional_line(d, d.header_buf);
    if (got == PlainLine::stopped) return false;
    if (got == PlainLine::none) return fail(d, ERR_TRUNCATED, d.header_buf);
    return true;
}

bool copy_header_record(Decoder& d, bool* end_of_header) {
    char* end = read_checked_line(d, d.header_buf);
    if (end == nullptr) return false;
    size_t kept = 0;
    if (!copy_record(d, d.header_buf, end, &kept)) return false;
    *end_of_header = has_label(d.header_buf, kept, END_LABEL, END_LABEL_LENGTH);
    return true;
}

bool begin_event(Decoder& d, char* line) {
    line[0] = ' ';
    size_t length = std::strlen(line);
    int16_t flag = length >= 27 ? saturate16(read_leading_int(line + 26)) : 0;
    if (flag <= 1) return false;  // an ordinary epoch that starts new arcs
    write_text_line(d, line, length);  // the event line keeps its trailing blanks
    d.records_left = length >= 30 ? saturate16(read_leading_int(line + 29)) : 0;
    return true;
}

bool copy_event_record(Decoder& d) {
    char* end = read_checked_line(d, d.line_buf);
    if (end == nullptr) return false;
    size_t kept = 0;
    return copy_record(d, d.line_buf, end, &kept);
}
