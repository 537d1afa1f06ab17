// observations_simd.cpp - data lines found and observation fields laid out
// with the SSE4.1 vector instructions of x86-64 processors.
//
// Nothing here is needed to understand the conversion: observations.cpp
// decodes every line without it, and calls decode_lines_simd only when the
// build has this file (x86-64) and the processor has SSE4.1, checked once at
// run time. The file alone is compiled with -msse4.1. What it does with
// vectors is finding the line and its fields, and laying out each
// 16-character field; the digit arithmetic, the integration of the arcs and
// the parser of the lines it does not read itself are the portable code of
// data_line.h.
//
// Finding the line. The 64 characters from the reading position (a look)
// are loaded as 16-byte vectors and compared with the newline, all at once.
// Each comparison gives one bit per character (movemask), so a look gives a
// 64-bit mask, bit i standing for character i:
//
//   text     "-3 -8 3022 4756 -1901 -97\n3 -24 582 ..."
//   newline   0000000000000000000000000100000000 ...
//   blank     0010010000100001000001000000010000 ...
//
// Its lowest set bit (count trailing zeros) is the length of the line, with
// no call and no loop over the characters. A longer line takes further
// looks, up to the longest line its types allow. A line with no newline
// there, or one whose newline lies past the data of the input block (a look
// starts inside the data and may read up to 63 bytes beyond it, within
// IN_BLOCK_SLACK), is not taken here: the caller reads it the portable way.
//
// Finding the fields. The same loads compared with the blank give the blank
// mask. In a data line every blank ends a field (a blank field is a blank
// alone), and the line's end ends all fields still missing; so with the bits
// from the line's end on set as well, the j-th set bit of the masks is the
// end of field j, and clearing the lowest set bit each time walks the
// fields, look after look. Where a field ends is then known without reading
// the field before it, and the work on the fields of a line overlaps in the
// processor instead of waiting field by field. A field that this reader
// does not take (a value of more than eight digits, the first line of a
// satellite) sends the line to parse_line_fast; a line neither parser
// accepts goes to the careful reader, which decides every error with its
// message.
//
// Plain lines. Two more masks of the same loads, of the digits and of the
// minus signs, show whether the line holds nothing but digits, blanks and
// minus signs just after a blank or at the start: the usual line of a
// continuing satellite. Then no field starts a new arc and every field is a
// sign and digits, and its fields are read without looking for either.
//
// Most files have 1 to 12 types; each of these counts has a decoder of its
// own, compiled with the count known, so that the loops over the plain
// lines of one look are unrolled. Every other count has one decoder: its
// plain lines shorter than 63 characters are read by a loop over one look,
// and longer lines and lines that are not plain (a new arc: a few in a
// file), of any count, by one loop over as many looks as the line takes.
//
// Laying out a field. The thirteen digits of the magnitude come from the
// four-digit table as in format_observation; one shuffle (pshufb) puts them
// and the point into their columns, leaving a hole for the flags. The
// number of leading zeros of the whole part (all ten columns when it is 0)
// comes from the magnitude itself, its highest bit and one compare
// (leading_blank_columns), worked out beside the digits instead of from them
// once they are in their columns, which is about 3 % faster on the model
// files:
//
//   field    "0022193409.360  "    leading zeros: 2
//   lead     "  " FF FF ...        from a table: blanks in those columns, the
//            " -" FF FF ...        last a minus sign when negative, 0xFF after
//
// and the field becomes the bytewise minimum of the two (pminub): '0' is
// above the blank and the minus sign, and no byte is above 0xFF, so the
// zeros become blanks with the sign just before the first digit, and every
// other column keeps its character. A negative number has at most nine whole
// digits, so there is always a column for its sign.
#include "data_line.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace {

// The masks of the 64 characters at p that the fields are read with: bit i
// set where character i is a newline, a blank, a digit, a minus sign.
struct LineMasks {
    uint64_t newlines;
    uint64_t blanks;
    uint64_t digits;
    uint64_t minus;  // '-' signs
};

inline LineMasks line_masks(const char* p) {
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i minus = _mm_set1_epi8('-');
    LineMasks m{0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        auto bits = [i](__m128i is) {
            return uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(is))} << (16 * i);
        };
        // A digit is a byte whose distance above '0', taken unsigned, is at
        // most 9.
        const __m128i above_zero = _mm_sub_epi8(text, zero);
        m.newlines |= bits(_mm_cmpeq_epi8(text, newline));
        m.blanks |= bits(_mm_cmpeq_epi8(text, blank));
        m.digits |= bits(_mm_cmpeq_epi8(_mm_min_epu8(above_zero, nine), above_zero));
        m.minus |= bits(_mm_cmpeq_epi8(text, minus));
    }
    return m;
}

// Bit i set where character i of the 64 at p is a newline.
inline uint64_t newline_mask(const char* p) {
    const __m128i newline = _mm_set1_epi8('\n');
    uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        mask |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, newline)))} << (16 * i);
    }
    return mask;
}

// What the masks of a line of one look (`length` below 64) tell of its
// fields: the ends (every blank, and every column from the line's end on)
// and whether it is plain, holding nothing but digits, blanks and minus
// signs that start a field; any other line is read with every check.
struct LineFields {
    uint64_t ends;
    bool plain;
};

inline LineFields line_fields(const LineMasks& masks, unsigned length) {
    const uint64_t in_line = (uint64_t{1} << length) - 1;
    const uint64_t field_starts = masks.blanks << 1 | 1;
    const uint64_t others = in_line & ~(masks.digits | masks.blanks | (masks.minus & field_starts));
    return {masks.blanks | ~uint64_t{0} << length, others == 0};
}


// The looks of 64 characters that a data line of any length takes: up to
// the longest line of MAX_TYPE types.
constexpr unsigned MAX_LOOKS = (DATA_LINE_SIZE + 63) / 64;

// The fields of a line, found from `ends`, one mask for each of the `looks`
// looks of 64 characters that the line takes: bit i set where character i
// is a blank or lies at or past the line's end (every column after the
// looks too). Every field ends at the next such character, so field j ends
// at the j-th set bit and the next one starts after it; a field that ends
// where it starts is blank. Finding a field needs no look at the one before
// it, so the fields of a line are worked on side by side. Up to eight
// digits are read; anything else (nullptr) goes to parse_line_fast, which
// reads longer values, and from there to the careful reader.
//
// TYPES, when not 0, is the count of types known when compiling, for a line
// of one look whose columns after its end can end every field it leaves
// out; the loop is then unrolled (the decoders of their own use it for
// plain lines only). 0 is any count and any number of looks.
//
// PLAIN: the caller has found from the line's masks that it holds nothing
// but digits, blanks and minus signs that start a field. Then no field
// starts a new arc and what follows a field's sign is its digits, so neither
// is looked for. Otherwise each field is checked: a new arc's order, and
// digits up to its end.
//
// `minus`, for a plain line of one look with a known count or ONE_LOOK, is
// the line's mask of minus signs: a field's sign is then its bit, without
// reading the character.
//
// ONE_LOOK, with any count: a plain line of fewer than 63 characters, whose
// one look holds every end the walk takes. A field that starts inside the
// line ends at a blank there or at the line's end; the one after starts at
// most one column past the end, which is still inside the look and set, and
// a field that starts at or past the end ends the walk (all later fields are
// blank too). So no field waits for a further look, and the loop is one the
// compiler unrolls. The same holds for the first part of a longer plain
// line given as 64 characters with no more types than the look has ends
// (take_long_line): every field it walks ends at one of them.
template <int TYPES, bool PLAIN, bool ONE_LOOK = false>
inline const char* parse_line_masked(const char* line, unsigned length, const uint64_t* ends, unsigned looks,
                                     DataArc* row, const DataArc* prev_row, int types, int64_t* obs,
                                     [[maybe_unused]] uint64_t minus = 0) {
    if (prev_row == nullptr) return nullptr;
    // Columns: with a known count as 64-bit numbers, which the addresses
    // take as they are (1.3 % fewer instructions with 9 types); the loop for
    // any count is shorter with 32-bit ones.
    using Column = std::conditional_t<(TYPES > 0), size_t, unsigned>;
    Column start = 0;
    [[maybe_unused]] Column base = 0;  // the column of the look's first character
    [[maybe_unused]] unsigned look = 0;
    uint64_t end_bits = ends[0];
    const int count_of_types = TYPES > 0 ? TYPES : types;
#pragma GCC unroll 16
    for (int j = 0; j < count_of_types; ++j) {
        Column end;
        if constexpr (TYPES == 0 && !ONE_LOOK) {
            while (end_bits == 0) {
                ++look;
                base += 64;
                end_bits = look < looks ? ends[look] : ~uint64_t{0};
            }
            end = base + static_cast<Column>(__builtin_ctzll(end_bits));
        } else {
            end = static_cast<Column>(__builtin_ctzll(end_bits));
        }
        end_bits &= end_bits - 1;
        const Column field_start = start;
        start = end + 1;
        DataArc& e = row[j];
        if (end == field_start) {
            e.order = -1;
            e.arc_order = -1;
            if constexpr (TYPES == 0) {
                // A blank field at or past the line's end: so are all the
                // fields after it, which need no walk.
                if (field_start >= length) [[unlikely]] {
                    for (int k = j + 1; k < count_of_types; ++k) {
                        row[k].order = -1;
                        row[k].arc_order = -1;
                    }
                    break;
                }
            }
            continue;
        }
        const char* s = line + field_start;
        int new_arc = -1;  // the order of an arc the field starts, -1 when it continues one
        if (!PLAIN && s[1] == '&') {
            const unsigned digit = static_cast<unsigned char>(s[0]) - unsigned{'0'};
            if (digit > MAX_DIFF_ORDER) return nullptr;
            new_arc = static_cast<int>(digit);
            s += 2;
        }
        bool negative;
        if constexpr (PLAIN && (TYPES > 0 || ONE_LOOK))
            negative = (minus >> field_start & 1) != 0;
        else
            negative = *s == '-';
        s += negative ? 1 : 0;
        const Column count = static_cast<Column>(line + end - s);
        if (count - 1 > 7) return nullptr;  // no digits, or more than eight
        const uint64_t word = load_text64(s);
        if (!PLAIN && leading_digits(word) < count) return nullptr;  // digits up to the field's end
        const uint64_t value = digits_value(word, static_cast<unsigned>(count));
        const uint64_t level = negative ? 0 - value : value;
        // The previous epoch's order and arc order side by side, read as one
        // word: both 3 is the steady state of the usual arc, integrated with
        // one test and one store of the orders instead of two each (about
        // 5 % of the run's time).
        const DataArc& p = prev_row[j];
        if (new_arc < 0 && orders_of(p) == STEADY_THIRD_ORDER) [[likely]] {
            obs[j] = continue_steady_arc(e, p, level);
        } else if (new_arc >= 0) {
            obs[j] = continue_arc(e, nullptr, -1, new_arc, level);
        } else {
            if (p.arc_order < 0) return nullptr;
            obs[j] = continue_arc(e, p.value, p.order, p.arc_order, level);
        }
    }
    return line + (start < length ? start : Column{length});
}

// The reader of every other line, one copy for every count.
template <bool PLAIN>
[[gnu::noinline]] const char* parse_line_looks(const char* line, unsigned length, const uint64_t* ends,
                                               unsigned looks, DataArc* row, const DataArc* prev_row,
                                               int types, int64_t* obs) {
    return parse_line_masked<0, PLAIN>(line, length, ends, looks, row, prev_row, types, obs);
}

// The reader of the plain lines of any count shorter than 63 characters,
// and of the parts of a plain line of two looks (ONE_LOOK above): about 3 %
// fewer instructions on files of 22 types than the reader of every other
// line.
[[gnu::noinline]] const char* parse_line_one_look(const char* line, unsigned length, uint64_t ends, DataArc* row,
                                                  const DataArc* prev_row, int types, int64_t* obs, uint64_t minus) {
    return parse_line_masked<0, true, true>(line, length, &ends, 1, row, prev_row, types, obs, minus);
}

// The two tables of the leading columns, in one object so that one address
// serves both.
//
// `leads`: for each sign and count of leading zero columns (0 to 10), what
// those columns become, blanks with or without a minus sign in the last of
// them, and 0xFF in the other columns. The smaller of it and the field's
// byte is then the blank or the sign in a leading column ('0' is above
// both) and the field's own byte everywhere else.
//
// `blank_from` and `blank_columns`: the leading columns of the whole part
// that are blank for a magnitude (in thousandths, below 2^41), found from
// its highest set bit alone, so that they are known while its digits are
// still being worked out. The magnitudes of one highest bit have the same
// number of digits, or one more from a power of ten within their range on:
// `blank_columns` is the blank columns of the smallest of them, one fewer
// from `blank_from` on (no such power: all ones). A whole part of 0, below
// 1000, has all ten columns blank. There is an entry for every bit, so no
// magnitude can read past them.
struct LeadingColumns {
    uint64_t blank_from[64];
    uint64_t blank_columns[64];
    alignas(16) unsigned char leads[2][11][16];
};

constexpr LeadingColumns LEADING = [] {
    LeadingColumns tables{};
    for (int negative = 0; negative < 2; ++negative) {
        for (int zeros = 0; zeros <= 10; ++zeros) {
            for (int column = 0; column < 16; ++column) {
                unsigned char c = 0xFF;
                if (column < zeros) c = negative == 1 && column == zeros - 1 ? '-' : ' ';
                tables.leads[negative][zeros][column] = c;
            }
        }
    }
    auto columns_of = [](uint64_t magnitude) {
        unsigned digits = 0;
        for (uint64_t rest = magnitude; rest != 0; rest /= 10) ++digits;
        return digits >= 13 ? 0u : digits > 3 ? 13 - digits : 10u;
    };
    for (unsigned bit = 0; bit < 64; ++bit) {
        const uint64_t low = bit == 0 ? 0 : uint64_t{1} << bit;
        const uint64_t high = bit == 63 ? ~uint64_t{0} : (uint64_t{2} << bit) - 1;
        tables.blank_from[bit] = ~uint64_t{0};
        tables.blank_columns[bit] = columns_of(low);
        if (columns_of(high) != columns_of(low)) {
            uint64_t power = 1;
            while (power <= low) power *= 10;
            tables.blank_from[bit] = power;
        }
    }
    return tables;
}();

inline unsigned leading_blank_columns(uint64_t magnitude) {
    const unsigned bit = 63 - static_cast<unsigned>(__builtin_clzll(magnitude | 1));
    return static_cast<unsigned>(LEADING.blank_columns[bit]) - (magnitude >= LEADING.blank_from[bit] ? 1 : 0);
}

// The 16-character field of observation `value` with its two flag
// characters at p, as format_observation in observations.cpp lays it out.
inline char* put_field(char* p, int64_t value, const char* flags, bool& out_of_range) {
    bool negative;
    const uint64_t magnitude = field_magnitude(value, negative, out_of_range);
    const FieldDigits d = field_digits(magnitude);
    // Bytes 0 to 15: the first digit and the point, two unused, the three
    // groups.
    __m128i digits = _mm_cvtsi32_si128(static_cast<int>(d.first | uint32_t{'.'} << 8));
    digits = _mm_insert_epi32(digits, static_cast<int>(d.group1), 1);
    digits = _mm_insert_epi32(digits, static_cast<int>(d.group2), 2);
    digits = _mm_insert_epi32(digits, static_cast<int>(d.group3), 3);
    // Columns 0 to 9 the whole part, 10 the point, 11 to 13 the thousandths,
    // 14 and 15 the flags.
    const __m128i layout = _mm_setr_epi8(0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 13, 14, 15, -1, -1);
    __m128i field = _mm_shuffle_epi8(digits, layout);
    uint16_t flag_pair;
    std::memcpy(&flag_pair, flags, 2);
    field = _mm_insert_epi16(field, flag_pair, 7);
    // The leading zeros of the whole part, all ten columns when it is 0,
    // become blanks, and the sign stands in the column before the first digit
    // (a negative number has at most nine whole digits, so there is one).
    const unsigned zeros = leading_blank_columns(magnitude);
    const __m128i lead = _mm_load_si128(reinterpret_cast<const __m128i*>(LEADING.leads[negative][zeros]));
    field = _mm_min_epu8(field, lead);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), field);
    return p + 16;
}

// The number of set bits of x, worked out in place: SSE4.1 processors need
// not have the instruction, and the library function is a call.
inline int set_bits(uint64_t x) {
    x -= x >> 1 & 0x5555555555555555ULL;
    x = (x & 0x3333333333333333ULL) + (x >> 2 & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>(x * 0x0101010101010101ULL >> 56);
}

// A line of 64 characters or more, whose first look (`masks`) holds no
// newline: further looks until its newline, each one only while it starts
// inside the block's data (so that no load reads more than 63 bytes past
// it) and inside the longest line the types allow (`limit`: the line and
// its newline within it). The masks carry from one look to the next: a
// blank in the last column of one starts a field in the first column of
// the next. Takes the line, reads it with parse_line_looks and returns its
// flag text (nullptr when that reader does not take it); the line's length
// goes to `length`, 0 when the line is not taken (not all there, or
// longer).
[[gnu::noinline]] const char* take_long_line(Decoder& dec, char* p, size_t limit, LineMasks masks, DataArc* row,
                                             const DataArc* prev_row, int types, int64_t* obs, unsigned* length) {
    uint64_t ends[MAX_LOOKS];
    uint64_t minus[2] = {0, 0};  // of the first two looks
    uint64_t others = 0;
    uint64_t field_start_carry = 1;  // the line's first character starts a field
    unsigned look = 0;
    unsigned line_length;
    *length = 0;
    for (;;) {
        const uint64_t field_starts = masks.blanks << 1 | field_start_carry;
        field_start_carry = masks.blanks >> 63;
        if (look < 2) minus[look] = masks.minus;
        if (masks.newlines != 0) {
            const unsigned at = static_cast<unsigned>(__builtin_ctzll(masks.newlines));
            const uint64_t in_line = (uint64_t{1} << at) - 1;
            others |= in_line & ~(masks.digits | masks.blanks | (masks.minus & field_starts));
            ends[look] = masks.blanks | ~uint64_t{0} << at;
            line_length = 64 * look + at;
            ++look;
            break;
        }
        others |= ~(masks.digits | masks.blanks | (masks.minus & field_starts));
        ends[look] = masks.blanks;
        ++look;
        if (look == MAX_LOOKS || 64 * size_t{look} >= limit) return nullptr;
        masks = line_masks(p + 64 * look);
    }
    if (line_length >= limit) return nullptr;
    take_line_at(dec, p, line_length);
    *length = line_length;
    if (others == 0 && look == 2 && ends[0] != 0) {
        // A plain line of two looks, read in two parts with the reader of
        // one look: the fields that end in the first look (as many as it
        // has ends, so that none waits for a further one), then, when they
        // take fewer than 63 characters, the rest of the line from the
        // column after the first look's last end.
        const int in_first = std::min(set_bits(ends[0]), types);
        const unsigned from = 64 - static_cast<unsigned>(std::countl_zero(ends[0]));  // 1 to 64
        const unsigned rest = line_length - from;
        if (rest < 63) {
            const char* after = parse_line_one_look(p, 64, ends[0], row, prev_row, in_first, obs, minus[0]);
            if (after == nullptr || in_first == types) return after;
            auto window = [from](uint64_t first, uint64_t second) {
                return from == 64 ? second : first >> from | second << (64 - from);
            };
            return parse_line_one_look(p + from, rest, window(ends[0], ends[1]) | ~uint64_t{0} << rest,
                                       row + in_first, prev_row + in_first, types - in_first, obs + in_first,
                                       window(minus[0], minus[1]));
        }
    }
    return others == 0 ? parse_line_looks<true>(p, line_length, ends, look, row, prev_row, types, obs)
                       : parse_line_looks<false>(p, line_length, ends, look, row, prev_row, types, obs);
}

// What became of a data line: not taken (nothing read, the caller reads
// it), taken but left to the caller to decode, or done (with a value beyond
// its field, out_of_range, for the caller to report).
enum class SimdLine : uint8_t { not_taken, taken, done };

// The next data line, read and decoded as decode_lines_simd describes, of
// TYPES types (0: any count, `types`).
template <int TYPES>
[[gnu::always_inline]] inline SimdLine decode_line_typed(Decoder& dec, DataArc* row, const DataArc* prev_row,
                                                         const char* prev_flag_row, char* flags, int types,
                                                         size_t max_length, size_t* length, bool& out_of_range) {
    size_t avail = 0;
    char* p = input_at(dec, &avail);
    if (p == nullptr) return SimdLine::not_taken;
    const LineMasks masks = line_masks(p);
    int64_t obs[MAX_TYPE];
    const char* flag_text = nullptr;
    unsigned line_length;
    if constexpr (TYPES > 0) {
        // A decoder of a known count reads a line of one look from its masks
        // when the columns after its end can end every field that it leaves
        // out; any other line, up to 127 characters, with parse_line_fast.
        if (masks.newlines != 0) {
            line_length = static_cast<unsigned>(__builtin_ctzll(masks.newlines));
        } else {
            const uint64_t newline = newline_mask(p + 64);
            if (newline == 0) return SimdLine::not_taken;
            line_length = 64 + static_cast<unsigned>(__builtin_ctzll(newline));
        }
        if (line_length >= avail) return SimdLine::not_taken;  // what lies past the block's data
        take_line_at(dec, p, line_length);
        *length = line_length;
        if (line_length + TYPES <= 64) {
            const LineFields fields = line_fields(masks, line_length);
            const uint64_t* ends = &fields.ends;
            if (fields.plain)
                flag_text =
                    parse_line_masked<TYPES, true>(p, line_length, ends, 1, row, prev_row, types, obs, masks.minus);
            else  // a new arc, a rare line: the copy for every count reads it
                flag_text = parse_line_looks<false>(p, line_length, ends, 1, row, prev_row, types, obs);
        }
    } else if (masks.newlines != 0) {
        // Any count: a line of one look, then as many looks as the line takes.
        line_length = static_cast<unsigned>(__builtin_ctzll(masks.newlines));
        if (line_length >= avail) return SimdLine::not_taken;
        take_line_at(dec, p, line_length);
        *length = line_length;
        const LineFields fields = line_fields(masks, line_length);
        // A plain line shorter than 63 characters needs no further look.
        if (fields.plain && line_length < 63)
            flag_text = parse_line_one_look(p, line_length, fields.ends, row, prev_row, types, obs, masks.minus);
        else
            flag_text = fields.plain
                            ? parse_line_looks<true>(p, line_length, &fields.ends, 1, row, prev_row, types, obs)
                            : parse_line_looks<false>(p, line_length, &fields.ends, 1, row, prev_row, types, obs);
    } else {
        const size_t limit = avail < max_length + 1 ? avail : max_length + 1;
        flag_text = take_long_line(dec, p, limit, masks, row, prev_row, types, obs, &line_length);
        if (line_length == 0) return SimdLine::not_taken;
        *length = line_length;
    }
    if (flag_text == nullptr) flag_text = parse_line_fast(p, row, prev_row, types, obs);
    if (flag_text == nullptr) return SimdLine::taken;
    // A flag text longer than a row holds is cut by the careful reader; a
    // line of 127 characters holds none.
    const size_t flag_length = static_cast<size_t>(p + line_length - flag_text);
    if (TYPES == 0 && flag_length > FLAG_SIZE - 1) return SimdLine::taken;
    rebuild_flags(flags, prev_flag_row, flag_text, flag_length, 2 * static_cast<size_t>(types));
    dec.out_ptr = put_observation_lines<TYPES>(dec.out_ptr, row, flags, obs, types, put_field, out_of_range);
    return SimdLine::done;
}

// decode_lines_simd for TYPES types (0: any count).
template <int TYPES>
int decode_lines_typed(Decoder& d, int first, const int16_t* slots, int types, size_t* length, bool* taken,
                       bool* out_of_range) {
    // A known count as a constant: the rows' addresses, the flags' width and
    // the lines' lengths are then worked out when compiling.
    if constexpr (TYPES > 0) types = TYPES;
    // The tables and counts in locals: the character stores of the lines
    // may alias any field of the decoder, which would otherwise be read
    // again for every satellite.
    DataArc* const cur_table = d.cur_arcs;
    const DataArc* const prev_table = d.prev_arcs;
    char (*const cur_flag_rows)[FLAG_SIZE] = d.cur_flags;
    const char (*const prev_flag_rows)[FLAG_SIZE] = d.prev_flags;
    const int sats = d.sat_count;
    // The longest data line the types allow, as the careful reader takes it.
    const size_t longest = static_cast<size_t>(DATA_FIELD_WIDTH) * static_cast<size_t>(types);
    const size_t max_length = longest > MAX_LINE_LENGTH ? longest : MAX_LINE_LENGTH;
    bool beyond = false;
    for (int i = first; i < sats; ++i) {
        const int16_t slot = slots[i];
        DataArc* row = arc_row(cur_table, i, types);
        const DataArc* prev_row = slot >= 0 ? arc_row(prev_table, slot, types) : nullptr;
        const char* prev_flag_row = slot >= 0 ? prev_flag_rows[slot] : nullptr;
        const SimdLine got =
            decode_line_typed<TYPES>(d, row, prev_row, prev_flag_row, cur_flag_rows[i], types, max_length, length,
                                     beyond);
        if (got != SimdLine::done || beyond) {
            *taken = got == SimdLine::taken;
            *out_of_range = beyond;
            return i;
        }
    }
    return sats;
}

using LinesDecoder = int (*)(Decoder&, int, const int16_t*, int, size_t*, bool*, bool*);

// The counts of types of most files, 1 to 12, have a decoder each whose
// loops the compiler unrolls; more types take the one for any count.
constexpr int TYPED_DECODERS = 12;

template <size_t... Count>
constexpr std::array<LinesDecoder, sizeof...(Count)> lines_decoders(std::index_sequence<Count...>) {
    return {&decode_lines_typed<static_cast<int>(Count)>...};
}

constexpr auto LINES_DECODERS = lines_decoders(std::make_index_sequence<TYPED_DECODERS + 1>());

}  // namespace

int decode_lines_simd(Decoder& d, int first, const int16_t* slots, size_t* length, bool* taken,
                      bool* out_of_range) {
    const int types = d.type_count;
    return LINES_DECODERS[static_cast<size_t>(types <= TYPED_DECODERS ? types : 0)](d, first, slots, types, length,
                                                                                    taken, out_of_range);
}
