// data_line.h - the pieces of a data line's decoding that its readers share:
// text words, digit arithmetic, the integration of one field's arc and the
// observation lines. Only observations.cpp and observations_simd.cpp include
// it. Everything here has internal linkage, so the copy compiled for the
// vector instructions of one file never stands in for the plain copy of the
// other.
#pragma once

#include "decoder.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

/*! observation_range_error() : an observation beyond the 14 columns of its
 *  field: error 20, quoting the data line as data_buf holds it.
 *  @return : false. */
bool observation_range_error(Decoder& d);

/*! decode_lines_simd() : the data lines of the satellites `first` on,
 *  read and decoded with the vector instructions of observations_simd.cpp
 *  (only on a processor that has them): each line's fields into its row of
 *  cur_arcs from the row of prev_arcs at its slot in `slots`, its flags into
 *  its row of cur_flags, its observation lines at out_ptr. It stops at the
 *  first line it does not finish, and after a line with a value beyond its
 *  field (`out_of_range`: error 20 for the caller to give).
 *  @return : the index of that satellite, sat_count when all are done. For
 *  that satellite `taken` tells whether its line has been taken (counted,
 *  `length` characters), so that the caller decodes it, or is still to be
 *  read (nothing read). */
int decode_lines_simd(Decoder& d, int first, const int16_t* slots, size_t* length, bool* taken,
                      bool* out_of_range);

namespace {

constexpr int32_t OBS_BASE = 1000;  // a value is a whole number of thousandths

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

// The same for the 4 characters of a 32-bit text word.
inline uint64_t four_digits_value(uint32_t word) {
    word = ((word & 0x0F0F0F0Fu) * 2561) >> 8;
    return ((word & 0x00FF00FFu) * 6553601) >> 16;
}

// The value of the first `count` (1 to 8) characters of the text word
// `word`, all digits: shifted to the top of four or of eight characters, as
// the two functions above read them. The shift, 32 - 8 * count or 64 - 8 *
// count, is -8 * count within the bits that a shift of the width looks at,
// which the instruction takes as it stands. Four digits or fewer are the
// usual case.
inline uint64_t digits_value(uint64_t word, unsigned count) {
    const unsigned shift = 0u - 8 * count;
    if (count <= 4) [[likely]]
        return four_digits_value(static_cast<uint32_t>(word) << (shift & 31));
    return eight_digits_value(word << (shift & 63));
}

constexpr uint64_t POWERS_OF_TEN[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};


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
    std::memcpy(&word, FOUR_DIGITS.data() + 4 * size_t{value}, 4);
    return text_order(word);
}

// The magnitude of an observation in thousandths, and its sign. The whole
// part is an upper part of 32 bits, and fourteen columns hold -999999999.999
// at the least: anything beyond is refused (error 20), never printed wrapped
// or with the field widened. Such a value sets `out_of_range` and reads as
// 0, so that its field is laid out within its columns; the caller gives the
// error once the line is done. The result is below 2^41.
// (A call, out of the way of the usual path: the test then costs a compare
// and a branch per field.)
[[gnu::cold, gnu::noinline]] inline uint64_t beyond_field(bool& out_of_range) {
    out_of_range = true;
    return 0;
}

inline uint64_t field_magnitude(int64_t value, bool& negative, bool& out_of_range) {
    negative = value < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    if (magnitude > (negative ? 999999999999ULL : 2147483647999ULL)) [[unlikely]]
        return beyond_field(out_of_range);
    return magnitude;
}

// The thirteen digits of a magnitude below 2^41: those of two numbers below
// 10^8, the upper (below 21475: a first digit 0 to 2 and a group of four)
// and the lower eight (two groups), the groups as text words from the table.
struct FieldDigits {
    uint32_t first;  // the first whole digit, a character
    uint64_t group1, group2, group3;
};

// x / 10000 for x below 10^8, as the high part of one multiplication by a
// constant that fits the instruction itself (below 2^31): exact there, as
// 10^8 * (1759218605 - 2^44 / 10^4) / 2^44 is far below 1 / 10^4.
inline uint32_t ten_thousands(uint32_t x) { return static_cast<uint32_t>(uint64_t{x} * 1759218605 >> 44); }

inline FieldDigits field_digits(uint64_t magnitude) {
    const uint32_t upper = static_cast<uint32_t>(magnitude / 100000000);
    const uint32_t lower = static_cast<uint32_t>(magnitude % 100000000);
    const uint32_t upper_high = ten_thousands(upper);
    const uint32_t lower_high = ten_thousands(lower);
    return {'0' + upper_high, four_digits(upper - 10000 * upper_high), four_digits(lower_high),
            four_digits(lower - 10000 * lower_high)};
}

// Writes the 14-character number of `magnitude` thousandths, with a minus
// sign when `negative`, and the two flag characters of `flags` (a text word)
// at p, as two 8-character words: columns 0 to 9 the whole part, right-
// justified, a blank whole part for 0; column 10 the point, 11 to 13 the
// thousandths. The last five digits of the whole part are the first five of
// the lower eight.
inline void put_number(char* p, uint64_t magnitude, bool negative, uint64_t flags) {
    const FieldDigits d = field_digits(magnitude);
    uint64_t left = d.first | d.group1 << 8 | (d.group2 & 0xFFFFFF) << 40;  // columns 0 to 7
    uint64_t right =
        d.group2 >> 24 | (d.group3 & 0xFF) << 8 | uint64_t{'.'} << 16 | (d.group3 >> 8) << 24 | flags << 48;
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

// The 16-character field of observation `value` with its two flag
// characters at p; returns the position after it. A value beyond the field
// sets `out_of_range`.
inline char* format_observation(char* p, int64_t value, const char* flags, bool& out_of_range) {
    bool negative;
    const uint64_t magnitude = field_magnitude(value, negative, out_of_range);
    uint16_t flag_pair;
    std::memcpy(&flag_pair, flags, 2);
    put_number(p, magnitude, negative, SWAP_BYTES ? __builtin_bswap16(flag_pair) : flag_pair);
    return p + 16;
}

// A DataArc's order and arc order, both 3, as one word (the same in either
// byte order).
static_assert(offsetof(DataArc, arc_order) == offsetof(DataArc, order) + 2, "the orders stand side by side");
constexpr uint32_t STEADY_THIRD_ORDER = 0x00030003;

// The orders of the previous epoch's entry `p` as one word: both 3
// (STEADY_THIRD_ORDER) is the steady state of the usual arc.
inline uint32_t orders_of(const DataArc& p) {
    uint32_t orders;
    std::memcpy(&orders, reinterpret_cast<const char*>(&p) + offsetof(DataArc, order), 4);
    return orders;
}

// The steady state of the usual third-order arc, integrated as
// continue_arc does, with one store of the orders instead of two. Returns
// the observation.
inline int64_t continue_steady_arc(DataArc& e, const DataArc& p, uint64_t level) {
    const uint64_t level1 = level + static_cast<uint64_t>(p.value[1]);
    const uint64_t level2 = level1 + static_cast<uint64_t>(p.value[2]);
    const uint64_t level3 = level2 + static_cast<uint64_t>(p.value[3]);
    e.value[0] = static_cast<int64_t>(level);
    e.value[1] = static_cast<int64_t>(level1);
    e.value[2] = static_cast<int64_t>(level2);
    e.value[3] = static_cast<int64_t>(level3);
    std::memcpy(reinterpret_cast<char*>(&e) + offsetof(DataArc, order), &STEADY_THIRD_ORDER, 4);
    return static_cast<int64_t>(level3);
}

// Stores the field's difference `level` (the value of the text, as an
// unsigned 64-bit number) in `e` and rebuilds its arc from the previous
// epoch's levels `prev_levels` (nullptr: the field starts an arc, which is
// then of order `arc_order`; otherwise `order` and `arc_order` are the
// previous entry's). Level k + 1 becomes level k plus the previous epoch's
// level k while the arc builds up, k + 1 in the steady state. The sums are
// taken modulo 2^64, so that no input can overflow them; the printing
// refuses what lies beyond the field. Returns the observation.
inline int64_t continue_arc(DataArc& e, const int64_t* prev_levels, int order, int arc_order,
                            uint64_t level) {
    e.value[0] = static_cast<int64_t>(level);
    if (prev_levels == nullptr) {
        order = 0;  // an initialisation
    } else if (order == 3 && arc_order == 3) {
        // The steady state of the usual third-order arc, unrolled.
        uint64_t level1 = level + static_cast<uint64_t>(prev_levels[1]);
        uint64_t level2 = level1 + static_cast<uint64_t>(prev_levels[2]);
        level = level2 + static_cast<uint64_t>(prev_levels[3]);
        e.value[1] = static_cast<int64_t>(level1);
        e.value[2] = static_cast<int64_t>(level2);
        e.value[3] = static_cast<int64_t>(level);
    } else {
        if (order < arc_order)
            ++order;  // building up: from the previous level k
        else
            ++prev_levels;  // steady state: from the previous level k + 1
        for (int k = 0; k < order; ++k) {
            level += static_cast<uint64_t>(prev_levels[k]);
            e.value[k + 1] = static_cast<int64_t>(level);
        }
    }
    e.order = static_cast<int16_t>(order);
    e.arc_order = static_cast<int16_t>(arc_order);
    return static_cast<int64_t>(level);
}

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
    // A new satellite's line, once per arc, is left to the careful reader.
    if (prev_row == nullptr) return nullptr;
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
            if (prev_row[j].arc_order < 0) return nullptr;
            order = prev_row[j].order;
            arc_order = prev_row[j].arc_order;
            prev_levels = orders_of(prev_row[j]) == STEADY_THIRD_ORDER ? nullptr : prev_row[j].value;
        }

        const bool negative = *s == '-';
        s += negative ? 1 : 0;
        uint64_t word = load_text64(s);
        unsigned count = leading_digits(word);
        if (count == 0) return nullptr;
        uint64_t value = digits_value(word, count);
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

        const uint64_t level = negative ? 0 - value : value;
        // A continuing field has prev_levels unless its arc is steady.
        if (prev_levels == nullptr && order >= 0)
            obs[j] = continue_steady_arc(e, prev_row[j], level);
        else
            obs[j] = continue_arc(e, prev_levels, order, arc_order, level);
    }
    return s;
}

// The satellite's flag string in `flags` (its row of cur_flags): for a new
// satellite (no `prev_flags`) its flag text, padded to two blanks per type;
// for a continuing one the text difference of the flag text against its
// previous flags.
inline void rebuild_flags(char* flags, const char* prev_flags, const char* flag_text, size_t flag_length,
                          size_t flag_width) {
    if (prev_flags == nullptr) {
        std::memcpy(flags, flag_text, flag_length);
        if (flag_length < flag_width) {
            std::memset(flags + flag_length, ' ', flag_width - flag_length);
            flag_length = flag_width;
        }
        flags[flag_length] = '\0';
    } else {
        // A copy of fixed size is faster than one of the used length: up to
        // 15 types take the first 32 bytes of the row, up to 31 the first
        // 64, more the whole row.
        if (flag_width < 32)
            std::memcpy(flags, prev_flags, 32);
        else if (flag_width < 64)
            std::memcpy(flags, prev_flags, 64);
        else
            std::memcpy(flags, prev_flags, FLAG_SIZE);
        flags[flag_width] = '\0';
        if (flag_length != 0) apply_text_diff(flags, flag_text);
    }
}

// One observation line of `fields` fields, those of the row from `first` on,
// at `out`, as put_observation_lines describes; returns the position after
// its newline. FIELDS, when not 0, is `fields` known when compiling.
template <int FIELDS, typename PutField>
[[gnu::always_inline]] inline char* put_observation_line(char* out, const DataArc* row, char* flags,
                                                         const int64_t* obs, int first, int fields,
                                                         PutField put_field, bool& out_of_range) {
    const int end = first + (FIELDS > 0 ? FIELDS : fields);
    char* const line = out;
#pragma GCC unroll 5
    for (int j = first; j < end; ++j) {
        char* flag_pair = flags + 2 * j;
        if (row[j].arc_order < 0) {
            flag_pair[0] = ' ';
            flag_pair[1] = ' ';
            std::memcpy(out, "                ", 16);
            out += 16;
        } else {
            out = put_field(out, obs[j], flag_pair, out_of_range);
        }
    }
    // The last field that is not blank, found once the line is laid out:
    // mostly the last of all, at the first look.
    int last = end - 1;
    while (last >= first && row[last].arc_order < 0) --last;
    if (last >= first) {
        const char* flag_pair = flags + 2 * last;
        out = line + 16 * (last + 1 - first) - (flag_pair[1] != ' ' ? 0 : flag_pair[0] != ' ' ? 1 : 2);
    } else {
        out = line;
    }
    *out++ = '\n';
    return out;
}

// The observation lines of one satellite at `out`, five fields to a line,
// each field written by `put_field(out, observation, flag_pair,
// out_of_range)`; returns the position after them. A blank observation is
// 16 blanks and its flags in the row become blanks. A line ends with its
// last field that is not blank, without the blanks its flags may end in
// (its value ends in a digit). TYPES, when not 0, is the count of types
// known when compiling, and the loops are then unrolled: `types` is not
// read. With any count, the full lines of five fields still have a loop of
// known length; only the last, shorter line has not.
template <int TYPES = 0, typename PutField>
inline char* put_observation_lines(char* out, const DataArc* row, char* flags, const int64_t* obs, int types,
                                   PutField put_field, bool& out_of_range) {
    const int count = TYPES > 0 ? TYPES : types;
    int first = 0;
#pragma GCC unroll 4
    for (; first + 5 <= count; first += 5)
        out = put_observation_line<5>(out, row, flags, obs, first, 5, put_field, out_of_range);
    if (first < count)
        out = put_observation_line<0>(out, row, flags, obs, first, count - first, put_field, out_of_range);
    return out;
}

}  // namespace
