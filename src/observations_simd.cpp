// observations_simd.cpp - data lines found and observation fields laid out
// with the SSE4.1 vector instructions of x86-64 processors.
//
// Nothing here is needed to understand the conversion: observations.cpp
// decodes every line without it, and calls decode_line_simd only when the
// build has this file (x86-64) and the processor has SSE4.1, checked once at
// run time. The file alone is compiled with -msse4.1. Its fields are parsed
// and integrated by the portable code of data_line.h; what it does with
// vectors is finding the line and laying out each 16-character field.
//
// Finding the line. Up to 128 characters from the reading position are
// loaded as 16-byte vectors and compared with the newline, all at once. Each
// comparison gives one bit per character (movemask), so 64 characters give a
// 64-bit mask, bit i standing for character i:
//
//   text     "-3 -8 3022 4756 -1901 -97\n3 -24 582 ..."
//   newline   0000000000000000000000000100000000 ...
//
// Its lowest set bit (count trailing zeros) is the length of the line, with
// no call and no loop over the characters. A line with no newline in those
// characters, or one whose newline lies past the data of the input block
// (the loads may read up to IN_BLOCK_SLACK bytes beyond it), is not taken
// here: the caller reads it the portable way. A line taken here whose fields
// the portable parser does not accept goes to the careful reader, which
// decides every error with its message.
//
// Laying out a field. The thirteen digits of the magnitude come from the
// four-digit table as in format_observation; one shuffle (pshufb) puts them
// into their columns, leaving holes for the point and the flags. Comparing
// all sixteen columns with '0' gives a mask whose count of trailing set bits
// is the number of leading zeros of the whole part (all ten columns when it
// is 0):
//
//   field    "0022193409.360  "    leading zeros: 2
//   lead     FF FF 00 00 ...       the mask of those columns, from a table
//   fill     "  " or " -"          blanks, the last a minus sign when negative
//
// and the field becomes (field & ~lead) | fill: blanks for the zeros and the
// sign just before the first digit. A negative number has at most nine whole
// digits, so there is always a column for its sign.
#include "data_line.h"

#include <immintrin.h>

namespace {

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

// For each count of leading zero columns (0 to 10): the mask of those
// columns, and what they become, blanks, with or without a minus sign in the
// last of them.
struct LeadingColumns {
    alignas(16) char columns[11][16];
    alignas(16) char text[2][11][16];
};

constexpr LeadingColumns LEADS = [] {
    LeadingColumns leads{};
    for (int zeros = 0; zeros <= 10; ++zeros) {
        for (int column = 0; column < zeros; ++column) {
            leads.columns[zeros][column] = static_cast<char>(0xFF);
            leads.text[0][zeros][column] = ' ';
            leads.text[1][zeros][column] = column == zeros - 1 ? '-' : ' ';
        }
    }
    return leads;
}();

// The 16-character field of observation `value` with its two flag
// characters at p, as format_observation in observations.cpp lays it out.
inline char* put_field(char* p, int64_t value, const char* flags) {
    bool negative;
    const FieldDigits d = field_digits(field_magnitude(value, negative));
    // Bytes 0 to 15: the first digit, the three groups, and three unused.
    __m128i digits = _mm_insert_epi32(_mm_cvtsi32_si128(static_cast<int>(d.first)), static_cast<int>(d.group1), 1);
    digits = _mm_insert_epi32(digits, static_cast<int>(d.group2), 2);
    digits = _mm_insert_epi32(digits, static_cast<int>(d.group3), 3);
    // Columns 0 to 9 the whole part, 10 the point, 11 to 13 the thousandths,
    // 14 and 15 the flags.
    const __m128i layout = _mm_setr_epi8(0, 4, 5, 6, 7, 8, 9, 10, 11, 12, -1, 13, 14, 15, -1, -1);
    __m128i field = _mm_or_si128(_mm_shuffle_epi8(digits, layout),
                                 _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '.', 0, 0, 0, 0, 0));
    uint16_t flag_pair;
    std::memcpy(&flag_pair, flags, 2);
    field = _mm_insert_epi16(field, flag_pair, 7);
    // The leading zeros of the whole part, all ten columns when it is 0,
    // become blanks, and the sign stands in the column before the first digit
    // (a negative number has at most nine whole digits, so there is one).
    const unsigned zero_columns = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(field, _mm_set1_epi8('0'))));
    const unsigned zeros = static_cast<unsigned>(__builtin_ctz(~zero_columns | 0x400));
    const __m128i lead = _mm_load_si128(reinterpret_cast<const __m128i*>(LEADS.columns[zeros]));
    const __m128i fill = _mm_load_si128(reinterpret_cast<const __m128i*>(LEADS.text[negative][zeros]));
    field = _mm_or_si128(_mm_andnot_si128(lead, field), fill);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), field);
    return p + 16;
}

}  // namespace

SimdLine decode_line_simd(DataArc* row, const DataArc* prev_row, const char* prev_flag_row, char* flags, int types,
                          size_t* length) {
    size_t avail = 0;
    char* p = input_at(&avail);
    if (p == nullptr) return SimdLine::not_taken;
    unsigned line_length;
    uint64_t newline = newline_mask(p);
    if (newline != 0) {
        line_length = static_cast<unsigned>(__builtin_ctzll(newline));
    } else {
        newline = newline_mask(p + 64);  // a line of more than 63 characters
        if (newline == 0) return SimdLine::not_taken;
        line_length = 64 + static_cast<unsigned>(__builtin_ctzll(newline));
    }
    if (line_length >= avail) return SimdLine::not_taken;  // what lies past the block's data
    take_line_at(p, line_length);
    *length = line_length;

    int64_t obs[MAX_TYPE];
    const char* flag_text = parse_line_fast(p, row, prev_row, types, obs);
    if (flag_text == nullptr) return SimdLine::taken;
    // A line of 127 characters holds no flag text longer than a row takes.
    rebuild_flags(flags, prev_flag_row, flag_text, static_cast<size_t>(p + line_length - flag_text),
                  2 * static_cast<size_t>(types));
    out_ptr = put_observation_lines(out_ptr, row, flags, obs, types, put_field);
    return SimdLine::done;
}
