// header.cpp - the compact header and the event records of the body.
//
// The compact header is one version line and one program line in front of
// the RINEX header, which is copied with its trailing blanks removed. In the
// body an epoch line that begins with "&" starts every arc afresh; when its
// event flag is above 1 it is an event epoch, copied with its special records.
#include "vorlanx.h"

#include <cstring>

namespace {

char header_buf[LINE_SIZE];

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
// Returns its length.
size_t copy_record(char* line, char* end) {
    size_t length = trim_trailing_blanks(line, static_cast<size_t>(end - line));
    write_text_line(line, length);
    // A labelled line has at least 79 characters, so the count field is there.
    if (has_label(line, length, TYPES_LABEL, TYPES_LABEL_LENGTH) && !is_continuation(line)) {
        int32_t count = read_leading_int(line);
        if (count < 0 || count > MAX_TYPE) error_exit(ERR_TYPE_COUNT, line);
        type_count = static_cast<int16_t>(count);
    }
    return length;
}

}  // namespace

void read_header() {
    if (!read_optional_line(header_buf)) error_exit(ERR_VERSION, FORMAT_VERSION);
    size_t length = std::strlen(header_buf);
    // Only the version in columns 1 to 3 and the label without its last
    // letter (columns 61 to 79) are compared.
    if (length < 3 || std::memcmp(header_buf, FORMAT_VERSION, 3) != 0 ||
        !has_label(header_buf, length, VERSION_LABEL, sizeof VERSION_LABEL - 2))
        error_exit(ERR_VERSION, FORMAT_VERSION);

    // The program line is not examined; an input that ends here quotes the
    // version line, which the buffer still holds.
    if (!read_optional_line(header_buf)) error_exit(ERR_TRUNCATED, header_buf);

    for (;;) {
        char* end = read_checked_line(header_buf);
        size_t kept = copy_record(header_buf, end);
        if (has_label(header_buf, kept, END_LABEL, END_LABEL_LENGTH)) return;
    }
}

void copy_event_records(char* line) {
    size_t length = std::strlen(line);
    write_text_line(line, length);  // the event line keeps its trailing blanks
    if (length < 30) return;
    int16_t count = saturate16(read_leading_int(line + 29));
    for (int16_t k = 0; k < count; ++k) {
        char* end = read_checked_line(line);
        copy_record(line, end);
    }
}

bool copy_event_epochs(char* line) {
    for (;;) {
        line[0] = ' ';
        int16_t flag = std::strlen(line) >= 27 ? saturate16(read_leading_int(line + 26)) : 0;
        if (flag <= 1) return true;  // an ordinary epoch that starts new arcs
        copy_event_records(line);
        if (!read_optional_line(line)) return false;
        if (line[0] != '&') error_exit(ERR_NOT_INITIALIZED, line);
    }
}
