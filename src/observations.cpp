// observations.cpp - satellite data lines, their difference arcs and the
// RINEX observation lines.
//
// This is the innermost loop of the converter: every observation of every
// satellite passes through read_data_line (split and parse), the integration
// of its arc and format_observation (the 16-character field). Everything is
// integer arithmetic on whole numbers of thousandths, formatted by hand.
#include "test_hooks.h"

#include <bit>
#include <cstring>

namespace {

constexpr int32_t OBS_BASE = 1000;

// Text words: two, four or eight characters in one integer, the first
// character in the lowest byte and each next one a byte higher, on every
// machine. The digit arithmetic below works on such words alone; only their
// loads from and stores to memory depend on the machine's byte order. On a
// little-endian machine a word is the memory as it stands and the helpers
// are plain copies; on a big-endian one they swap the bytes (s390x has
// load and store instructions that do so on the way).
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "text words are defined for little-endian and big-endian machines");

constexpr bool SWAP_BYTES = std::endian::native == std::endian::big;

inline uint16_t text_order(uint16_t word) { return SWAP_BYTES ? __builtin_bswap16(word) : word; }
inline uint32_t text_order(uint32_t word) { return SWAP_BYTES ? __builtin_bswap32(word) : word; }
inline uint64_t text_order(uint64_t word) { return SWAP_BYTES ? __builtin_bswap64(word) : word; }

inline uint16_t load_text16(const char* p) {
    uint16_t word;
    std::memcpy(&word, p, 2);
    return text_order(word);
}

inline uint64_t load_text64(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    return text_order(word);
}

inline void store_text32(char* p, uint32_t word) {
    word = text_order(word);
    std::memcpy(p, &word, 4);
}

inline void store_text64(char* p, uint64_t word) {
    word = text_order(word);
    std::memcpy(p, &word, 8);
}

constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The two digits of value < 100 as a text word.
inline uint64_t digit_pair(uint32_t value) { return load_text16(DIGIT_PAIRS + 2 * value); }

// The eight decimal digits of value < 10^8 as a text word, most significant
// first: four pairs from the table, found by two independent rounds of
// division.
inline uint64_t eight_digits(uint32_t value) {
    uint32_t high = value / 10000;
    uint32_t low = value % 10000;
    // Assembled in a register: four 2-byte stores read back as one 8-byte
    // load would stall the store forwarding.
    uint64_t text = digit_pair(high / 100) | digit_pair(high % 100) << 16 | digit_pair(low / 100) << 32 |
                    digit_pair(low % 100) << 48;
    return text;
}

// Writes `whole` right-justified in the 10 columns at p, with a minus sign
// before its first digit when `negative`; 0 leaves the columns blank but for
// the sign in the last one. A negative value has at most 9 digits here.
inline void put_whole_part(char* p, uint32_t whole, bool negative) {
    constexpr uint64_t ZEROS = 0x3030303030303030ULL;
    constexpr uint64_t BLANKS = 0x2020202020202020ULL;
    if (whole == 0) {
        std::memcpy(p, "          ", 10);
        if (negative) p[9] = '-';
        return;
    }
    if (whole < 10000) {
        // Doppler and signal strength: four digits are enough. The size of a
        // type's values rarely changes, so the branch is well predicted.
        uint32_t text4 = static_cast<uint32_t>(digit_pair(whole / 100) | digit_pair(whole % 100) << 16);
        int zeros = std::countr_zero(text4 ^ 0x30303030u) / 8;  // 0 to 3
        uint32_t mask = (uint32_t{1} << (8 * zeros)) - 1;
        text4 = (text4 & ~mask) | (0x20202020u & mask);
        std::memcpy(p, "      ", 6);
        store_text32(p + 6, text4);
        if (negative) p[5 + zeros] = '-';
        return;
    }
    uint32_t high = whole / 100000000;
    uint64_t text = eight_digits(whole % 100000000);
    if (high == 0) {
        // Leading zero digits become blanks; some digit is not 0 since whole != 0.
        int zeros = std::countr_zero(text ^ ZEROS) / 8;  // 0 to 7
        uint64_t mask = (uint64_t{1} << (8 * zeros)) - 1;
        text = (text & ~mask) | (BLANKS & mask);
        p[0] = ' ';
        p[1] = ' ';
        store_text64(p + 2, text);
        if (negative) p[1 + zeros] = '-';
        return;
    }
    store_text64(p + 2, text);
    if (high >= 10) {
        std::memcpy(p, DIGIT_PAIRS + 2 * high, 2);
    } else {
        p[0] = negative ? '-' : ' ';
        p[1] = static_cast<char>('0' + high);
    }
}

// The number of decimal digits at the start of the 8 characters of the text
// word `word`, 0 to 8. A byte b is a digit when b ^ 0x30 is below 10; the
// first other byte sets its top bit in one of the two terms, and the bytes
// before it, all digits, carry nothing into it.
inline unsigned leading_digits(uint64_t word) {
    uint64_t x = word ^ 0x3030303030303030ULL;
    uint64_t other = ((x + 0x7676767676767676ULL) | x) & 0x8080808080808080ULL;
    return other == 0 ? 8 : static_cast<unsigned>(std::countr_zero(other)) / 8;
}

// The value of the 8 decimal digit characters of a text word; NUL bytes in
// front of them count as leading zeros. The first character of the text is
// the lowest byte of the word, so each step folds neighbouring lanes with the
// lower lane as the more significant one:
//   2561 = 10 * 2^8 + 1: each 16-bit lane gets low * 10 + high in its upper
//     byte, so after >> 8 every byte pair holds the value of its two digits;
//   6553601 = 100 * 2^16 + 1: each 32-bit lane gets the values of its two
//     pairs as one of four digits, 0 to 9999, after >> 16;
//   42949672960001 = 10000 * 2^32 + 1: the two halves of four digits each
//     become the value of all eight, 0 to 99999999, in the upper half.
inline uint64_t eight_digits_value(uint64_t word) {
    word = ((word & 0x0F0F0F0F0F0F0F0FULL) * 2561) >> 8;
    word = ((word & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
    return ((word & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
}

// Errors 7, 11 and 12, and a value beyond the field once the line has been
// read, quote the data line as the format's converters do after splitting it
// in place: its first field alone, and once that field has been taken apart
// as a number of more than three digits (`first_field_read`), without its
// last three digits, where the split into upper and lower part cuts it.
// The quote is made in data_buf, which the run does not read again.
const char* data_line_quote(bool first_field_read) {
    char* end = data_buf + std::strcspn(data_buf, " ");
    if (first_field_read) {
        const char* digits = data_buf + (data_buf[0] != '\0' && data_buf[1] == '&' ? 2 : 0);
        if (*digits == '-') ++digits;
        if (end - digits > 3) end -= 3;
    }
    *end = '\0';
    return data_buf;
}

[[noreturn]] void data_line_error(int16_t code, bool first_field_read) {
    error_exit(code, data_line_quote(first_field_read));
}

// Errors found in one field (not a number, beyond the range) quote that
// field as it stands in the line.
[[noreturn]] void data_field_error(int16_t code, char* field) {
    field[std::strcspn(field, " ")] = '\0';
    error_exit(code, field);
}

// The number of a value text of more than 18 digits, which only leading
// zeros can keep inside the range of an observation.
uint64_t long_value(const char* digits, const char* end, char* field) {
    while (digits < end && *digits == '0') ++digits;
    if (end - digits > 18) data_field_error(ERR_DATA_RANGE, field);
    uint64_t value = 0;
    for (; digits < end; ++digits) value = value * 10 + static_cast<unsigned>(*digits - '0');
    return value;
}

// Rebuilds the observation of `e` from its difference and the previous
// epoch's levels `p`: level k + 1 becomes level k plus the previous epoch's
// level k (building up) or k + 1 (steady state). The sums are taken modulo
// 2^64, so that no input can overflow them; the printing refuses what lies
// beyond the field.
inline void integrate(DataArc& e, const DataArc& p) {
    int step = 1;  // steady state: take the previous epoch's level k + 1
    if (e.order < e.arc_order) {
        // Building up, also in the epoch of the initialisation (order -1 -> 0).
        ++e.order;
        step = 0;
    }
    uint64_t level = static_cast<uint64_t>(e.value[0]);
    for (int k = 0; k < e.order; ++k) {
        level += static_cast<uint64_t>(p.value[k + step]);
        e.value[k + 1] = static_cast<int64_t>(level);
    }
}

}  // namespace

void read_data_line(DataArc* cur_row, const DataArc* prev_row, int16_t slot, char* flag_text) {
    const int types = type_count;
    // With more than nine types a line may need more than the usual length.
    const size_t longest = static_cast<size_t>(DATA_FIELD_WIDTH) * static_cast<size_t>(types);
    const char* line_end = read_checked_line(data_buf, longest > MAX_LINE_LENGTH ? longest : MAX_LINE_LENGTH);
    // A missing data line is reported with the previous data line, quoted as
    // every message about a data line that has been read quotes it.
    if (line_end == nullptr) missing_line(data_line_quote(true));
    char* s = data_buf;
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
            if (e.arc_order > MAX_DIFF_ORDER) data_line_error(ERR_DIFF_ORDER, j > 0);
            s += 2;
        } else {
            if (slot < 0) data_line_error(ERR_NEW_SATELLITE, j > 0);
            if (prev_row[j].arc_order < 0) data_line_error(ERR_BLANK_BEFORE, j > 0);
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
        // Kept as two tests: measured, one combined test of the field's end
        // and of a lone minus sign made the whole run about a tenth slower.
        if (*s != ' ' && *s != '\0') data_field_error(ERR_DATA_NUMBER, field);
        char* end = s;
        if (*s == ' ') ++s;
        size_t count = static_cast<size_t>(end - digits);
        if (negative && count == 0) data_field_error(ERR_DATA_NUMBER, field);
        if (count8 == 8) {
            // Only a number of nine digits or more can leave the 32-bit range.
            if (count > 18) value = long_value(digits, end, field);
            if (value / OBS_BASE > uint64_t{INT32_MAX} + (negative ? 1 : 0))
                data_field_error(ERR_DATA_RANGE, field);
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
}

namespace {

// The body of put_obs_value, inlined into the loop of decode_data: writes the
// 16-character field at p and returns the position after it. The position is
// kept in a local rather than in out_ptr, which every character store could
// otherwise alias.
inline char* format_observation(char* p, const DataArc& entry, const char* flags) {
    int64_t value = entry.value[entry.order];
    bool negative = value < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // The whole part is an upper part of 32 bits, and fourteen columns hold
    // -999999999.999 at the least: anything beyond is refused, never printed
    // wrapped or with the field widened.
    if (magnitude > (negative ? 999999999999ULL : 2147483647999ULL)) data_line_error(ERR_DATA_RANGE, true);
    uint32_t whole = static_cast<uint32_t>(magnitude / OBS_BASE);
    uint32_t fraction = static_cast<uint32_t>(magnitude % OBS_BASE);

    put_whole_part(p, whole, negative);
    p[10] = '.';
    p[11] = static_cast<char>('0' + fraction / 100);
    std::memcpy(p + 12, DIGIT_PAIRS + 2 * (fraction % 100), 2);
    p[14] = flags[0];
    p[15] = flags[1];
    return p + 16;
}

}  // namespace

void put_obs_value(const DataArc& entry, const char* flags) {
    out_ptr = format_observation(out_ptr, entry, flags);
}

void decode_data(const int16_t* slots) {
    const int types = type_count;
    const size_t flag_width = 2 * static_cast<size_t>(types);
    char flag_text[FLAG_SIZE];
    // The tables and counts in locals: the character stores below may alias
    // any global, which would otherwise be read again for every satellite.
    DataArc* const cur_table = cur_arcs;
    const DataArc* const prev_table = prev_arcs;
    char (*const cur_flag_rows)[FLAG_SIZE] = cur_flags;
    const char (*const prev_flag_rows)[FLAG_SIZE] = prev_flags;
    const int sats = sat_count;
    for (int i = 0; i < sats; ++i) {
        const int16_t slot = slots[i];
        DataArc* row = arc_row(cur_table, i, types);
        const DataArc* prev_row = slot >= 0 ? arc_row(prev_table, slot, types) : nullptr;
        read_data_line(row, prev_row, slot, flag_text);

        // A new satellite's flags are its flag text, padded to two blanks per
        // type; a continuing satellite's are a text difference against its
        // previous flags.
        char* flags = cur_flag_rows[i];
        if (slot < 0) {
            size_t length = std::strlen(flag_text);
            std::memcpy(flags, flag_text, length);
            if (length < flag_width) {
                std::memset(flags + length, ' ', flag_width - length);
                length = flag_width;
            }
            flags[length] = '\0';
        } else {
            // A copy of fixed size is faster than one of the used length: up
            // to 15 types take the first 32 bytes of the row, more the whole row.
            if (flag_width < 32)
                std::memcpy(flags, prev_flag_rows[slot], 32);
            else
                std::memcpy(flags, prev_flag_rows[slot], FLAG_SIZE);
            flags[flag_width] = '\0';
            if (flag_text[0] != '\0') apply_text_diff(flags, flag_text);
        }

        // The arcs first, then the text: the fields' digit conversions do
        // not depend on each other, so they overlap in the processor.
        for (int j = 0; j < types; ++j) {
            DataArc& e = row[j];
            if (e.arc_order < 0) {
                flags[2 * j] = ' ';  // a blank observation carries no flag
                flags[2 * j + 1] = ' ';
            } else if (prev_row != nullptr) {
                integrate(e, prev_row[j]);
            } else {
                ++e.order;  // a new satellite's entries are all initialisations
            }
        }

        // Five fields to an output line.
        char* out = out_ptr;
        for (int j = 0; j < types;) {
            const int line_end = j + 5 < types ? j + 5 : types;
            // The line ends with its last field that is not blank; only that
            // field's flags can be blanks at its end, its value ends in a digit.
            char* kept = out;
            for (; j < line_end; ++j) {
                const DataArc& e = row[j];
                if (e.arc_order < 0) {
                    std::memcpy(out, "                ", 16);
                    out += 16;
                } else {
                    out = format_observation(out, e, flags + 2 * j);
                    kept = out;
                    if (kept[-1] == ' ') kept -= kept[-2] == ' ' ? 2 : 1;
                }
            }
            out = kept;
            *out++ = '\n';
        }
        out_ptr = out;
    }
}
