// observations.cpp - satellite data lines, their difference arcs and the
// RINEX observation lines.
//
// This is the innermost loop of the converter: every observation of every
// satellite passes through read_data_line (split and parse), the integration
// of its arc and format_observation (the 16-character field). Everything is
// integer arithmetic on whole numbers of thousandths, formatted by hand.
#include "test_hooks.h"

#include <array>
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

inline uint32_t text_order(uint32_t word) { return SWAP_BYTES ? __builtin_bswap32(word) : word; }
inline uint64_t text_order(uint64_t word) { return SWAP_BYTES ? __builtin_bswap64(word) : word; }

inline uint64_t load_text64(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    return text_order(word);
}

inline void store_text64(char* p, uint64_t word) {
    word = text_order(word);
    std::memcpy(p, &word, 8);
}

constexpr uint64_t ZEROS = 0x3030303030303030ULL;
constexpr uint64_t BLANKS = 0x2020202020202020ULL;

// The four decimal digits of every number below 10^4, 40,000 characters:
// a field takes its thirteen digits from three entries, found with three
// divisions, instead of working out each digit.
constexpr auto FOUR_DIGITS = [] {
    std::array<char, 40000> text{};
    for (size_t value = 0; value < 10000; ++value) {
        text[4 * value] = static_cast<char>('0' + value / 1000);
        text[4 * value + 1] = static_cast<char>('0' + value / 100 % 10);
        text[4 * value + 2] = static_cast<char>('0' + value / 10 % 10);
        text[4 * value + 3] = static_cast<char>('0' + value % 10);
    }
    return text;
}();

// The four digits of value < 10^4 as a text word.
inline uint64_t four_digits(uint32_t value) {
    uint32_t word;
    std::memcpy(&word, FOUR_DIGITS.data() + 4 * value, 4);
    return text_order(word);
}

// Writes the 14-character number of `magnitude` thousandths, with a minus
// sign when `negative`, and the two flag characters of `flags` (a text word)
// at p, as two 8-character words: columns 0 to 9 the whole part, right-
// justified, a blank whole part for 0; column 10 the point, 11 to 13 the
// thousandths. magnitude is below 2^41, so its digits are those of two
// numbers below 10^8: the upper (at most five digits) and the lower eight,
// whose first five are the last five of the whole part.
inline void put_number(char* p, uint64_t magnitude, bool negative, uint64_t flags) {
    // The digits in four-digit groups: the upper part below 21475 gives the
    // first whole digit (0 to 2) and a group, the lower eight digits two.
    uint32_t upper = static_cast<uint32_t>(magnitude / 100000000);
    uint32_t lower = static_cast<uint32_t>(magnitude % 100000000);
    uint64_t group1 = four_digits(upper % 10000);
    uint64_t group2 = four_digits(lower / 10000);
    uint64_t group3 = four_digits(lower % 10000);
    uint64_t left = ('0' + upper / 10000) | group1 << 8 | (group2 & 0xFFFFFF) << 40;  // columns 0 to 7
    uint64_t right = group2 >> 24 | (group3 & 0xFF) << 8 | uint64_t{'.'} << 16 | (group3 >> 8) << 24 | flags << 48;
    // Leading zeros of the whole part become blanks and the sign stands just
    // before its first digit ('-' is a blank with the bits 0x0D added). A
    // negative number has at most nine whole digits, so its sign always has
    // a column.
    uint64_t sign = 0x0D & (0 - uint64_t{negative});
    uint64_t nonzero = left ^ ZEROS;
    if (nonzero != 0) {
        unsigned zeros = static_cast<unsigned>(std::countr_zero(nonzero)) / 8;  // 0 to 7
        uint64_t mask = (uint64_t{1} << (8 * zeros)) - 1;
        left = (left & ~mask) | (BLANKS & mask) | (sign << (8 * zeros)) >> 8;
    } else {
        // Columns 0 to 7 are blank; the whole part has two digits or fewer.
        uint64_t rest = ((right ^ ZEROS) & 0xFFFF) | 0x10000;
        unsigned zeros = static_cast<unsigned>(std::countr_zero(rest)) / 8;  // 0 to 2 of columns 8, 9
        uint64_t mask = (uint64_t{1} << (8 * zeros)) - 1;
        right = (right & ~mask) | (BLANKS & mask);
        left = BLANKS | (zeros == 0 ? sign << 56 : 0);
        right |= (sign << (8 * zeros)) >> 8;
    }
    store_text64(p, left);
    store_text64(p + 8, right);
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

// The careful reader: every field of the line in data_buf (ending at
// line_end) as the format defines it, every error decided and quoted.
void parse_data_line(char* line_end, DataArc* cur_row, const DataArc* prev_row, int16_t slot,
                     char* flag_text) {
    const int types = type_count;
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

constexpr uint64_t POWERS_OF_TEN[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// The fast reader, for a line read in place: the fields of an ordinary line
// parsed and integrated in one pass. It gives up (nullptr) on anything the
// careful reader must decide, an error or a rare form (a value of 16 digits
// or more, an empty value, a lone sign); the careful reader then reads the
// whole line again and rewrites every entry of the row, which is why the
// fast one may leave them half done. Otherwise it leaves the row exactly as
// the careful reader and the integration do, the observations in `obs`,
// and returns the flag text, the rest of the line.
inline const char* parse_line_fast(const char* s, DataArc* row, const DataArc* prev_row, int types,
                                   int64_t* obs) {
    for (int j = 0; j < types; ++j) {
        DataArc& e = row[j];
        const unsigned char first = static_cast<unsigned char>(s[0]);
        if (first == ' ' || first == '\0') {
            e.order = -1;
            e.arc_order = -1;
            s += first == ' ' ? 1 : 0;
            continue;
        }
        int order;
        int arc_order;
        const int64_t* prev_levels;
        if (s[1] == '&') {
            unsigned digit = first - unsigned{'0'};
            if (digit > MAX_DIFF_ORDER) return nullptr;
            arc_order = static_cast<int>(digit);
            order = -1;
            prev_levels = nullptr;
            s += 2;
        } else {
            if (prev_row == nullptr || prev_row[j].arc_order < 0) return nullptr;
            order = prev_row[j].order;
            arc_order = prev_row[j].arc_order;
            prev_levels = prev_row[j].value;
        }

        const bool negative = *s == '-';
        s += negative ? 1 : 0;
        uint64_t word = load_text64(s);
        unsigned count = leading_digits(word);
        if (count == 0) return nullptr;
        uint64_t value = eight_digits_value(word << (64 - 8 * count));
        s += count;
        if (count == 8) {
            word = load_text64(s);
            count = leading_digits(word);
            if (count == 8) return nullptr;
            if (count > 0) value = value * POWERS_OF_TEN[count] + eight_digits_value(word << (64 - 8 * count));
            s += count;
            if (value / OBS_BASE > uint64_t{INT32_MAX} + (negative ? 1 : 0)) return nullptr;
        }
        if (*s == ' ')
            ++s;
        else if (*s != '\0')
            return nullptr;

        // The integration of the arc, as integrate() does it.
        uint64_t level = negative ? 0 - value : value;
        e.value[0] = static_cast<int64_t>(level);
        if (prev_levels == nullptr) {
            order = 0;  // an initialisation
        } else {
            if (order == 3 && arc_order == 3) {
                // The steady state of the usual third-order arc, unrolled.
                uint64_t level1 = level + static_cast<uint64_t>(prev_levels[1]);
                uint64_t level2 = level1 + static_cast<uint64_t>(prev_levels[2]);
                level = level2 + static_cast<uint64_t>(prev_levels[3]);
                e.value[1] = static_cast<int64_t>(level1);
                e.value[2] = static_cast<int64_t>(level2);
                e.value[3] = static_cast<int64_t>(level);
            } else {
                if (order < arc_order) {
                    ++order;  // building up: level k + 1 from the previous level k
                } else {
                    ++prev_levels;  // steady state: from the previous level k + 1
                }
                for (int k = 0; k < order; ++k) {
                    level += static_cast<uint64_t>(prev_levels[k]);
                    e.value[k + 1] = static_cast<int64_t>(level);
                }
            }
        }
        e.order = static_cast<int16_t>(order);
        e.arc_order = static_cast<int16_t>(arc_order);
        obs[j] = static_cast<int64_t>(level);
    }
    return s;
}

[[noreturn]] void observation_range_error() {
    keep_data_line();  // the quote is made from data_buf
    data_line_error(ERR_DATA_RANGE, true);
}

// The 16-character field of observation `value` with its two flag
// characters at p; returns the position after it.
inline char* format_observation(char* p, int64_t value, const char* flags) {
    bool negative = value < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // The whole part is an upper part of 32 bits, and fourteen columns hold
    // -999999999.999 at the least: anything beyond is refused, never printed
    // wrapped or with the field widened.
    if (magnitude > (negative ? 999999999999ULL : 2147483647999ULL)) observation_range_error();
    uint16_t flag_pair;
    std::memcpy(&flag_pair, flags, 2);
    put_number(p, magnitude, negative, SWAP_BYTES ? __builtin_bswap16(flag_pair) : flag_pair);
    return p + 16;
}

}  // namespace

void read_data_line(DataArc* cur_row, const DataArc* prev_row, int16_t slot, char* flag_text) {
    // data_buf holds the last data line, however it was read, so that a
    // missing line is reported with it.
    keep_data_line();
    // With more than nine types a line may need more than the usual length.
    const size_t longest = static_cast<size_t>(DATA_FIELD_WIDTH) * static_cast<size_t>(type_count);
    char* line_end = read_checked_line(data_buf, longest > MAX_LINE_LENGTH ? longest : MAX_LINE_LENGTH);
    // A missing data line is reported with the previous data line, quoted as
    // every message about a data line that has been read quotes it.
    if (line_end == nullptr) missing_line(data_line_quote(true));
    parse_data_line(line_end, cur_row, prev_row, slot, flag_text);
}

void put_obs_value(const DataArc& entry, const char* flags) {
    out_ptr = format_observation(out_ptr, entry.value[entry.order], flags);
}

void decode_data(const int16_t* slots) {
    const int types = type_count;
    const size_t flag_width = 2 * static_cast<size_t>(types);
    const size_t longest_line = static_cast<size_t>(DATA_FIELD_WIDTH) * static_cast<size_t>(types);
    const size_t max_length = longest_line > MAX_LINE_LENGTH ? longest_line : MAX_LINE_LENGTH;
    char flag_buf[FLAG_SIZE];
    int64_t obs[MAX_TYPE];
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

        // Most lines are read in place and parsed and integrated at once;
        // the rest, and every line with an error, take the careful way.
        size_t length = 0;
        const char* line = take_data_line(max_length, &length);
        const char* flag_text = line != nullptr ? parse_line_fast(line, row, prev_row, types, obs) : nullptr;
        size_t flag_length = flag_text != nullptr ? static_cast<size_t>(line + length - flag_text) : 0;
        if (flag_text == nullptr || flag_length > FLAG_SIZE - 1) {
            if (line != nullptr) {
                keep_data_line();
                parse_data_line(data_buf + length, row, prev_row, slot, flag_buf);
            } else {
                read_data_line(row, prev_row, slot, flag_buf);
            }
            for (int j = 0; j < types; ++j) {
                DataArc& e = row[j];
                if (e.arc_order < 0) continue;
                if (prev_row != nullptr)
                    integrate(e, prev_row[j]);
                else
                    ++e.order;  // a new satellite's entries are all initialisations
                obs[j] = e.value[e.order];
            }
            flag_text = flag_buf;
            flag_length = std::strlen(flag_buf);
        }

        // A new satellite's flags are its flag text, padded to two blanks per
        // type; a continuing satellite's are a text difference against its
        // previous flags.
        char* flags = cur_flag_rows[i];
        if (slot < 0) {
            std::memcpy(flags, flag_text, flag_length);
            if (flag_length < flag_width) {
                std::memset(flags + flag_length, ' ', flag_width - flag_length);
                flag_length = flag_width;
            }
            flags[flag_length] = '\0';
        } else {
            // A copy of fixed size is faster than one of the used length: up
            // to 15 types take the first 32 bytes of the row, more the whole row.
            if (flag_width < 32)
                std::memcpy(flags, prev_flag_rows[slot], 32);
            else
                std::memcpy(flags, prev_flag_rows[slot], FLAG_SIZE);
            flags[flag_width] = '\0';
            if (flag_length != 0) apply_text_diff(flags, flag_text);
        }

        // Five fields to an output line.
        char* out = out_ptr;
        for (int j = 0; j < types;) {
            const int line_end = j + 5 < types ? j + 5 : types;
            // The line ends with its last field that is not blank; only that
            // field's flags can be blanks at its end, its value ends in a digit.
            char* kept = out;
            for (; j < line_end; ++j) {
                char* flag_pair = flags + 2 * j;
                if (row[j].arc_order < 0) {
                    flag_pair[0] = ' ';  // a blank observation carries no flag
                    flag_pair[1] = ' ';
                    std::memcpy(out, "                ", 16);
                    out += 16;
                } else {
                    out = format_observation(out, obs[j], flag_pair);
                    kept = out - (flag_pair[1] != ' ' ? 0 : flag_pair[0] != ' ' ? 1 : 2);
                }
            }
            out = kept;
            *out++ = '\n';
        }
        out_ptr = out;
    }
}
