// observations.cpp - satellite data lines, their difference arcs and the
// RINEX observation lines.
//
// This is the innermost loop of the converter: every observation of every
// satellite passes through read_data_line (split and parse), the integration
// of its arc and put_obs_value (format). Everything is integer arithmetic on
// split integers upper * 1000 + lower thousandths, formatted by hand.
#include "vorlanx.h"

#include <cstring>

namespace {

// The data line's own buffer. It keeps its content from one data line to the
// next: a missing data line is reported with what the buffer last held.
char data_buf[LINE_SIZE];

constexpr int32_t OBS_BASE = 1000;

// Splits the value text [text, end) of a data field into level 0 of `entry`:
// the last three digits are the lower part, the digits before them the upper
// part, and the sign of the text belongs to both. The text must be an optional
// minus sign and digits; `field` is the whole field, quoted by the errors.
void split_obs_value(DataArc& entry, const char* text, const char* end, const char* field) {
    bool negative = text < end && *text == '-';
    const char* digits = text + (negative ? 1 : 0);
    if (negative && digits == end) error_exit(ERR_DATA_NUMBER, field);
    const char* lower_start = end - digits > 3 ? end - 3 : digits;

    uint64_t high = 0;
    for (const char* p = digits; p < lower_start; ++p) {
        unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digit > 9) error_exit(ERR_DATA_NUMBER, field);
        high = high * 10 + digit;
        if (high > uint64_t{INT32_MAX} + 1) error_exit(ERR_DATA_RANGE, field);
    }
    if (!negative && high > uint64_t{INT32_MAX}) error_exit(ERR_DATA_RANGE, field);
    int32_t low = 0;
    for (const char* p = lower_start; p < end; ++p) {
        unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digit > 9) error_exit(ERR_DATA_NUMBER, field);
        low = low * 10 + static_cast<int32_t>(digit);
    }
    int64_t signed_high = negative ? -static_cast<int64_t>(high) : static_cast<int64_t>(high);
    entry.upper[0] = static_cast<int32_t>(signed_high);
    entry.lower[0] = static_cast<int16_t>(negative ? -low : low);
}

// level `to` of e = level `from` of e + level `from_prev` of p, then the carry.
// Lower parts lie within +-999, so their sum lies within +-1998 and one
// truncating division brings it back; upper parts wrap in 32 bits.
inline void add_obs_levels(DataArc& e, int to, int from, const DataArc& p, int from_prev) {
    int32_t lower = int32_t{e.lower[from]} + int32_t{p.lower[from_prev]};
    uint32_t upper = static_cast<uint32_t>(e.upper[from]) + static_cast<uint32_t>(p.upper[from_prev]) +
                     static_cast<uint32_t>(lower / OBS_BASE);
    e.lower[to] = static_cast<int16_t>(lower % OBS_BASE);
    e.upper[to] = static_cast<int32_t>(upper);
}

// Rebuilds the observation of `e` from its difference and the previous
// epoch's levels `p`.
inline void integrate(DataArc& e, const DataArc& p) {
    if (e.order < e.arc_order) {
        // Building up, also in the epoch of the initialisation (order -1 -> 0).
        ++e.order;
        for (int k = 0; k < e.order; ++k) add_obs_levels(e, k + 1, k, p, k);
    } else {
        for (int k = 0; k < e.order; ++k) add_obs_levels(e, k + 1, k, p, k + 1);
    }
}

}  // namespace

void read_data_line(DataArc* cur_row, const DataArc* prev_row, int16_t slot, char* flag_text) {
    read_checked_line(data_buf);
    char* s = data_buf;
    const int types = type_count;
    for (int j = 0; j < types; ++j) {
        // Each field ends at a blank, which becomes its terminator; when the
        // line ends early its end closes every field still missing.
        char* field = s;
        while (*s != ' ' && *s != '\0') ++s;
        char* end = s;
        if (*s == ' ') *s++ = '\0';

        DataArc& e = cur_row[j];
        if (end == field) {
            e.order = -1;
            e.arc_order = -1;
            continue;
        }
        const char* value = field;
        if (field[1] == '&') {
            unsigned digit = static_cast<unsigned char>(field[0]) - unsigned{'0'};
            e.order = -1;
            e.arc_order = static_cast<int16_t>(digit <= 9 ? digit : 0);
            if (e.arc_order > MAX_DIFF_ORDER) error_exit(ERR_DIFF_ORDER, data_buf);
            value = field + 2;
        } else {
            if (slot < 0) error_exit(ERR_NEW_SATELLITE, data_buf);
            if (prev_row[j].arc_order < 0) error_exit(ERR_BLANK_BEFORE, data_buf);
            e.order = prev_row[j].order;
            e.arc_order = prev_row[j].arc_order;
        }
        split_obs_value(e, value, end, field);
        // The messages quote the buffer up to its first NUL: the first field,
        // cut before its last three digits once its value has been split.
        if (j == 0 && end - value > (*value == '-' ? 4 : 3)) end[-3] = '\0';
    }
    // The flag text is the rest of the line. At most 2 * MAX_TYPE of its
    // characters are ever printed or carried, so a longer text is cut to the
    // row's size without changing the output.
    size_t length = std::strlen(s);
    if (length > FLAG_SIZE - 1) length = FLAG_SIZE - 1;
    std::memcpy(flag_text, s, length);
    flag_text[length] = '\0';
}

void put_obs_value(const DataArc& entry, const char* flags) {
    int32_t u = entry.upper[entry.order];
    int32_t l = entry.lower[entry.order];
    if (u < 0 && l > 0) {
        u += 1;
        l -= OBS_BASE;
    } else if (u > 0 && l < 0) {
        u -= 1;
        l += OBS_BASE;
    }
    // Fourteen columns hold -999999999.999 at the least.
    if (u < -999999999) error_exit(ERR_DATA_RANGE, data_buf);

    char* p = out_ptr;
    std::memcpy(p, "          ", 10);
    char* q = p + 10;
    if (u == 0) {
        if (l < 0) p[9] = '-';
    } else {
        uint32_t magnitude = u < 0 ? 0U - static_cast<uint32_t>(u) : static_cast<uint32_t>(u);
        do {
            *--q = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (u < 0) *--q = '-';
    }
    uint32_t fraction = static_cast<uint32_t>(l < 0 ? -l : l);
    p[10] = '.';
    p[11] = static_cast<char>('0' + fraction / 100);
    p[12] = static_cast<char>('0' + fraction / 10 % 10);
    p[13] = static_cast<char>('0' + fraction % 10);
    p[14] = flags[0];
    p[15] = flags[1];
    out_ptr = p + 16;
}

void decode_data(const int16_t* slots) {
    const int types = type_count;
    const size_t flag_width = 2 * static_cast<size_t>(types);
    char flag_text[FLAG_SIZE];
    for (int i = 0; i < sat_count; ++i) {
        const int16_t slot = slots[i];
        DataArc* row = cur_arcs[i];
        const DataArc* prev_row = slot >= 0 ? prev_arcs[slot] : nullptr;
        read_data_line(row, prev_row, slot, flag_text);

        // A new satellite's flags are its flag text, padded to two blanks per
        // type; a continuing satellite's are a text difference against its
        // previous flags.
        char* flags = cur_flags[i];
        if (slot < 0) {
            size_t length = std::strlen(flag_text);
            std::memcpy(flags, flag_text, length);
            if (length < flag_width) {
                std::memset(flags + length, ' ', flag_width - length);
                length = flag_width;
            }
            flags[length] = '\0';
        } else {
            std::memcpy(flags, prev_flags[slot], flag_width);
            flags[flag_width] = '\0';
            apply_text_diff(flags, flag_text);
        }

        for (int j = 0; j < types; ++j) {
            DataArc& e = row[j];
            if (e.arc_order < 0) {
                std::memcpy(out_ptr, "                ", 16);
                out_ptr += 16;
                flags[2 * j] = ' ';  // a blank observation carries no flag
                flags[2 * j + 1] = ' ';
            } else {
                if (prev_row != nullptr) integrate(e, prev_row[j]);
                else ++e.order;  // a new satellite's entries are all initialisations
                put_obs_value(e, flags + 2 * j);
            }
            if ((j + 1) % 5 == 0 || j + 1 == types) {
                // The epoch line's newline always stands before, so the step
                // back over the line's trailing blanks ends there at the latest.
                while (out_ptr[-1] == ' ') --out_ptr;
                *out_ptr++ = '\n';
            }
        }
    }
}
