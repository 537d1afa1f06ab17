// observations_simd.cpp - data lines read and observation fields laid out
// with the SSE4.1 vector instructions of x86-64 processors.
//
// Nothing here is needed to understand the conversion: observations.cpp
// decodes every line without it, and uses this file only when the processor
// has SSE4.1 (checked once, at run time) and only for lines it accepts. This
// file is compiled with -msse4.1 and is called only after that check.
//
// Reading a line. The first 64 characters after the reading position are
// loaded as four 16-byte vectors and compared, all at once, against the
// newline, the blank and the digits. Each comparison gives one bit per
// character (movemask), so a line becomes three 64-bit masks, bit i standing
// for character i:
//
//   text    "-3 12 3&4567 ..\n"
//   newline  ...............1   the first set bit is the line's length
//   blank    0010010000001...   a field ends at the next blank or the end
//   digit    0101101011110...   (all cut to the line's length)
//
// A field starts at `pos`; its end is the first set bit of (blank | end) at
// or after pos, one count-trailing-zeros. The digits of its value are then
// known to run from after the optional "n&" and "-" to that end, and a single
// test of the digit mask over that run checks them all. Anything else (a
// line longer than 63 characters, a line that crosses the end of the input
// block, a character out of place, a value of 16 digits or more) is not read
// here: the caller reads it the portable way, which leaves every error to
// the careful reader, with its messages.
//
// Laying out a field. The thirteen digits of the magnitude come from four
// groups of four (three divisions), which two multiply-high steps split into
// sixteen digit bytes in one vector; one shuffle puts them in their columns
// with room for the point and the flags. The leading zeros of the whole part
// are found by comparing every column with '0' (movemask again, then count
// trailing zeros), and one compare against the column numbers 0 to 15 blanks
// them; the sign lands in the column before the first digit.
#include "data_line.h"

#include <immintrin.h>

namespace {

// Bit i set where character i of the 64 loaded is `c`.
inline uint64_t mask_of(__m128i c0, __m128i c1, __m128i c2, __m128i c3, __m128i c) {
    uint64_t m0 = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(c0, c)));
    uint64_t m1 = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(c1, c)));
    uint64_t m2 = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(c2, c)));
    uint64_t m3 = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(c3, c)));
    return m0 | m1 << 16 | m2 << 32 | m3 << 48;
}

// The 16-character field of observation `value` with its two flag
// characters at p, as format_observation in observations.cpp lays it out.
inline char* put_field(char* p, int64_t value, const char* flags) {
    const bool negative = value < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    if (magnitude > (negative ? 999999999999ULL : 2147483647999ULL)) observation_range_error();
    // The digits in four-digit groups from the table, as format_observation
    // takes them: the first whole digit (0 to 2), then three groups.
    const uint32_t upper = static_cast<uint32_t>(magnitude / 100000000);
    const uint32_t lower = static_cast<uint32_t>(magnitude % 100000000);
    const uint32_t group1 = static_cast<uint32_t>(four_digits(upper % 10000));
    const uint32_t group2 = static_cast<uint32_t>(four_digits(lower / 10000));
    const uint32_t group3 = static_cast<uint32_t>(four_digits(lower % 10000));
    // Bytes 0 to 15: the first digit, the three groups, and three unused.
    __m128i digits = _mm_insert_epi32(_mm_cvtsi32_si128(static_cast<int>('0' + upper / 10000)),
                                      static_cast<int>(group1), 1);
    digits = _mm_insert_epi32(digits, static_cast<int>(group2), 2);
    digits = _mm_insert_epi32(digits, static_cast<int>(group3), 3);
    // Columns 0 to 9 the whole part, 10 the point, 11 to 13 the thousandths,
    // 14 and 15 the flags.
    const __m128i layout = _mm_setr_epi8(0, 4, 5, 6, 7, 8, 9, 10, 11, 12, -1, 13, 14, 15, -1, -1);
    __m128i field = _mm_or_si128(_mm_shuffle_epi8(digits, layout),
                                 _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '.', 0, 0, 0, 0, 0));
    uint16_t flag_pair;
    std::memcpy(&flag_pair, flags, 2);
    field = _mm_insert_epi16(field, flag_pair, 7);
    // The leading zeros of the whole part, all ten columns when it is 0.
    const unsigned zero_columns = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(field, _mm_set1_epi8('0'))));
    const int zeros = __builtin_ctz(~zero_columns | 0x400);
    const __m128i columns = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    field = _mm_blendv_epi8(field, _mm_set1_epi8(' '),
                            _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(zeros)), columns));
    // '-' is a blank with the bits 0x0D added; a negative number has at
    // most nine whole digits, so the column before its first is a blank.
    const __m128i sign_column = _mm_cmpeq_epi8(columns, _mm_set1_epi8(static_cast<char>(zeros - 1)));
    field = _mm_or_si128(field, _mm_and_si128(sign_column, _mm_set1_epi8(negative ? 0x0D : 0)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), field);
    return p + 16;
}

}  // namespace

SimdLine decode_line_simd(DataArc* row, const DataArc* prev_row, const char* prev_flag_row, char* flags, int types,
                          size_t* length) {
    size_t avail = 0;
    char* p = input_at(&avail);
    if (p == nullptr) return SimdLine::not_taken;
    const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i c2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i c3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
    const uint64_t newline = mask_of(c0, c1, c2, c3, _mm_set1_epi8('\n'));
    if (newline == 0) return SimdLine::not_taken;
    const unsigned line_length = static_cast<unsigned>(__builtin_ctzll(newline));
    if (line_length >= avail) return SimdLine::not_taken;  // what lies past the block's data
    take_line_at(p, line_length);
    *length = line_length;

    int64_t obs[MAX_TYPE];
    const char* flag_text = parse_line_fast(p, row, prev_row, types, obs);
    if (flag_text == nullptr) return SimdLine::taken;
    // A line of 63 characters holds no flag text longer than a row takes.
    rebuild_flags(flags, prev_flag_row, flag_text, static_cast<size_t>(p + line_length - flag_text),
                  2 * static_cast<size_t>(types));
    out_ptr = put_observation_lines(out_ptr, row, flags, obs, types, put_field);
    return SimdLine::done;
}
