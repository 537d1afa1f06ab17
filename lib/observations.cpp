// observations.cpp - satellite data lines, their difference arcs and the
// RINEX observation lines.
//
// This is the innermost loop of the converter: every observation of every
// satellite is parsed from its data line, its arc integrated and its
// 16-character field formatted. Three readers do it with the same result:
// the fast one reads the line in place and parses and integrates in one pass
// (parse_line_fast, data_line.h), on x86-64 processors with SSE4.1 the vector
// one finds the line and lays out the fields (observations_simd.cpp), and
// the careful one (read_data_line, parse_data_line) takes every line the
// others do not, deciding every error and its message. Everything is integer
// arithmetic on whole numbers of thousandths, formatted by hand.
#include "data_line.h"
#include "test_hooks.h"

#include <cstring>

namespace {

// Errors 7, 11 and 12, and a value beyond the field once the line has been
// read, quote the data line as the format's converters do after splitting it
// in place: its first field alone, and once that field has been taken apart
// as a number of more than three digits (`first_field_read`), without its
// last three digits, where the split into upper and lower part cuts it.
// The quote is made in data_buf, which the conversion does not read again.
const char* data_line_quote(Decoder& d, bool first_field_read) {
    char* const data_buf = d.data_buf;
    char* end = data_buf + std::strcspn(data_buf, " ");
    if (first_field_read) {
        const char* digits = data_buf + (data_buf[0] != '\0' && data_buf[1] == '&' ? 2 : 0);
        if (*digits == '-') ++digits;
        if (end - digits > 3) end -= 3;
    }
    *end = '\0';
    return data_buf;
}

bool data_line_error(Decoder& d, int16_t code, bool first_field_read) {
    return fail(d, code, data_line_quote(d, first_field_read));
}

// Errors found in one field (not a number, beyond the range) quote that
// field as it stands in the line.
bool data_field_error(Decoder& d, int16_t code, char* field) {
    field[std::strcspn(field, " ")] = '\0';
    return fail(d, code, field);
}

// The number of a value text of more than 18 digits, which only leading
// zeros can keep inside the range of an observation; false when they do not.
bool long_value(const char* digits, const char* end, uint64_t* value) {
    while (digits < end && *digits == '0') ++digits;
    if (end - digits > 18) return false;
    uint64_t number = 0;
    for (; digits < end; ++digits) number = number * 10 + static_cast<unsigned>(*digits - '0');
    *value = number;
    return true;
}

// The integration of a row the careful reader has read: every field's arc
// rebuilt from the previous row (nullptr: a new satellite, whose fields all
// start arcs), the observations in `obs`.
void integrate_row(DataArc* row, const DataArc* prev_row, int types, int64_t* obs) {
    for (int j = 0; j < types; ++j) {
        DataArc& e = row[j];
        if (e.arc_order < 0) continue;
        const bool starts_arc = prev_row == nullptr || e.order < 0;
        obs[j] = continue_arc(e, starts_arc ? nullptr : prev_row[j].value, e.order, e.arc_order,
                              static_cast<uint64_t>(e.value[0]));
    }
}

// The careful reader: every field of the line in data_buf (ending at
// line_end) as the format defines it, every error decided and quoted.
bool parse_data_line(Decoder& d, char* line_end, DataArc* cur_row, const DataArc* prev_row, int16_t slot,
                     char* flag_text) {
    const int types = d.type_count;
    char* s = d.data_buf;
    for (int j = 0; j < types; ++j) {
        // Each field ends at a blank; when the line ends early its end closes
        // every field still missing. The line is read where it stands, never
        // split: the messages work out what they quote (data_line_error).
        DataArc& e = cur_row[j];
        char* field = s;
        if (*s == ' ' || *s == '\0') {
            e.order = -1;  // a blank observation
            e.arc_order = -1;
            if (*s == ' ') ++s;
            continue;
        }
        if (s[1] == '&') {
            unsigned digit = static_cast<unsigned char>(s[0]) - unsigned{'0'};
            e.order = -1;
            e.arc_order = static_cast<int16_t>(digit <= 9 ? digit : 0);
            if (e.arc_order > MAX_DIFF_ORDER) return data_line_error(d, ERR_DIFF_ORDER, j > 0);
            s += 2;
        } else {
            if (slot < 0) return data_line_error(d, ERR_NEW_SATELLITE, j > 0);
            if (prev_row[j].arc_order < 0) return data_line_error(d, ERR_BLANK_BEFORE, j > 0);
            e.order = prev_row[j].order;
            e.arc_order = prev_row[j].arc_order;
        }

        // The value text: an optional minus sign and digits, read eight
        // digits at a time.
        bool negative = *s == '-';
        s += negative ? 1 : 0;
        char* digits = s;
        uint64_t value = 0;
        uint64_t word = load_text64(s);
        unsigned count8 = leading_digits(word);
        // The shift drops the bytes after the digits and moves the digits to
        // the top of the word, the end of the eight characters: the bytes that
        // come in below them are zeros, which count as leading zeros. (A shift
        // by 64 would be undefined, hence the test for no digits.)
        if (count8 > 0) value = eight_digits_value(word << (64 - 8 * count8));
        s += count8;
        if (count8 == 8) {
            // Longer numbers (the first value of an arc) go on digit by digit.
            for (unsigned digit; (digit = static_cast<unsigned char>(*s) - unsigned{'0'}) <= 9; ++s)
                value = value * 10 + digit;
        }
        if (*s != ' ' && *s != '\0') return data_field_error(d, ERR_DATA_NUMBER, field);
        char* end = s;
        if (*s == ' ') ++s;
        size_t count = static_cast<size_t>(end - digits);
        if (negative && count == 0) return data_field_error(d, ERR_DATA_NUMBER, field);
        if (count8 == 8) {
            // Only a number of nine digits or more can leave the 32-bit range.
            if (count > 18 && !long_value(digits, end, &value)) return data_field_error(d, ERR_DATA_RANGE, field);
            if (value / OBS_BASE > uint64_t{INT32_MAX} + (negative ? 1 : 0))
                return data_field_error(d, ERR_DATA_RANGE, field);
        }

        // The sign of the text belongs to the whole number, also when the
        // digits before the last three are all zeros.
        e.value[0] = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    }
    // The flag text is the rest of the line. At most 2 * MAX_TYPE of its
    // characters are ever printed or carried, so a longer text is cut to the
    // row's size without changing the output.
    size_t length = static_cast<size_t>(line_end - s);
    if (length > FLAG_SIZE - 1) length = FLAG_SIZE - 1;
    std::memcpy(flag_text, s, length);
    flag_text[length] = '\0';
    return true;
}

}  // namespace

bool observation_range_error(Decoder& d) {
    keep_data_line(d);  // the quote is made from data_buf
    return data_line_error(d, ERR_DATA_RANGE, true);
}

namespace {

bool simd_supported() {
#if VORLANX_SIMD_SSE41
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.1");
#else
    return false;
#endif
}

}  // namespace

DataLinePath choose_data_line_path(DataLinePath path) {
    return path == DataLinePath::best && !simd_supported() ? DataLinePath::portable : path;
}

bool read_data_line(Decoder& d, DataArc* cur_row, const DataArc* prev_row, int16_t slot, char* flag_text) {
    // data_buf holds the last data line, however it was read, so that a
    // missing line is reported with it.
    keep_data_line(d);
    // With more than nine types a line may need more than the usual length.
    const size_t longest = static_cast<size_t>(DATA_FIELD_WIDTH) * static_cast<size_t>(d.type_count);
    char* line_end = read_checked_line(d, d.data_buf, longest > MAX_LINE_LENGTH ? longest : MAX_LINE_LENGTH);
    if (line_end == nullptr) {
        if (d.stop != Stop::none) return false;
        // A missing data line is reported with the previous data line,
        // quoted as every message about a data line that has been read
        // quotes it. Without types a line is all flag text, with no field
        // to cut the quote at: it is quoted whole.
        return missing_line(d, d.type_count > 0 ? data_line_quote(d, true) : d.data_buf);
    }
    return parse_data_line(d, line_end, cur_row, prev_row, slot, flag_text);
}

bool put_obs_value(Decoder& d, const DataArc& entry, const char* flags) {
    bool out_of_range = false;
    d.out_ptr = format_observation(d.out_ptr, entry.value[entry.order], flags, out_of_range);
    return !out_of_range || observation_range_error(d);
}

bool decode_data(Decoder& d, const int16_t* slots) {
    const int types = d.type_count;
    const size_t flag_width = 2 * static_cast<size_t>(types);
    const size_t longest_line = static_cast<size_t>(DATA_FIELD_WIDTH) * static_cast<size_t>(types);
    const size_t max_length = longest_line > MAX_LINE_LENGTH ? longest_line : MAX_LINE_LENGTH;
    char flag_buf[FLAG_SIZE];
    int64_t obs[MAX_TYPE];
    // The tables and counts in locals: the character stores below may alias
    // any field of the decoder, which would otherwise be read again for
    // every satellite.
    DataArc* const cur_table = d.cur_arcs;
    const DataArc* const prev_table = d.prev_arcs;
    char (*const cur_flag_rows)[FLAG_SIZE] = d.cur_flags;
    const char (*const prev_flag_rows)[FLAG_SIZE] = d.prev_flags;
    const int sats = d.sat_count;
    const DataLinePath path = d.data_line_path;
    char* out = d.out_ptr;
    bool out_of_range = false;
    for (int i = 0; i < sats; ++i) {
        // Most lines are read in place and parsed and integrated at once;
        // the rest, and every line with an error, take the careful way.
        size_t length = 0;
        bool taken = false;  // the line has been taken in place
#if VORLANX_SIMD_SSE41
        if (path == DataLinePath::best) {
            d.out_ptr = out;
            i = decode_lines_simd(d, i, slots, &length, &taken, &out_of_range);
            out = d.out_ptr;
            if (out_of_range) return observation_range_error(d);
            if (i == sats) break;
        }
#endif
        const int16_t slot = slots[i];
        DataArc* row = arc_row(cur_table, i, types);
        const DataArc* prev_row = slot >= 0 ? arc_row(prev_table, slot, types) : nullptr;
        const char* prev_flag_row = slot >= 0 ? prev_flag_rows[slot] : nullptr;
        const char* flag_text = nullptr;
        size_t flag_length = 0;
        if (!taken && path != DataLinePath::careful) {
            const char* line = take_data_line(d, max_length, &length);
            if (line != nullptr) {
                taken = true;
                flag_text = parse_line_fast(line, row, prev_row, types, obs);
                if (flag_text != nullptr) flag_length = static_cast<size_t>(line + length - flag_text);
            }
        }
        if (flag_text == nullptr || flag_length > FLAG_SIZE - 1) {
            if (taken) {
                keep_data_line(d);
                if (!parse_data_line(d, d.data_buf + length, row, prev_row, slot, flag_buf)) return false;
            } else if (!read_data_line(d, row, prev_row, slot, flag_buf)) {
                return false;
            }
            integrate_row(row, prev_row, types, obs);
            flag_text = flag_buf;
            flag_length = std::strlen(flag_buf);
        }
        char* flags = cur_flag_rows[i];
        rebuild_flags(flags, prev_flag_row, flag_text, flag_length, flag_width);
        out = put_observation_lines(out, row, flags, obs, types, format_observation, out_of_range);
        if (out_of_range) return observation_range_error(d);
    }
    d.out_ptr = out;
    return true;
}
