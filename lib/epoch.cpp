// epoch.cpp - text differencing, the epoch record and the receiver clock.
//
// The epoch line travels as a character-wise difference against the previous
// epoch's line; the clock offset as an integer difference of order up to 5,
// held as a split integer upper * 10^8 + lower in units of 10^-9 s, so that
// the printed digits are exactly the digits that were sent.
#include "decoder.h"

#include <cstring>

namespace {

constexpr int32_t CLOCK_BASE = 100000000;  // 10^8: the lower part's 8 digits

// One level of the clock's difference scheme: to = a + b, then the carry.
// Every lower part lies within +-99,999,999, so the sum lies within
// +-199,999,998 and one division brings it back; the upper part wraps in 16 bits.
void add_clock_levels(int16_t& to_upper, int32_t& to_lower, int16_t a_upper, int32_t a_lower,
                      int16_t b_upper, int32_t b_lower) {
    int32_t lower = a_lower + b_lower;
    int32_t upper = int32_t{a_upper} + int32_t{b_upper} + lower / CLOCK_BASE;
    to_lower = lower % CLOCK_BASE;
    to_upper = static_cast<int16_t>(upper);
}

// Brings the two parts of a clock value to the same sign; the value stays.
void align_clock_signs(int32_t& upper, int32_t& lower) {
    if (upper < 0 && lower > 0) {
        upper += 1;
        lower -= CLOCK_BASE;
    } else if (upper > 0 && lower < 0) {
        upper -= 1;
        lower += CLOCK_BASE;
    }
}

// True when no identifier stands twice in `list` (then each satellite's slot
// is its own position). Identifiers are hashed into a table of epoch stamps,
// so nothing needs clearing between epochs; two identifiers that share a
// slot of the table count as a repetition and send the caller the slow way.
bool all_different(SatelliteListCheck& check, const char* list, int16_t count) {
    // The list last found to be without repetition: most epochs ask about
    // the same list again, and the answer depends on the list alone.
    const size_t bytes = 3 * static_cast<size_t>(count);
    if (count == check.known_count && std::memcmp(list, check.known_list, bytes) == 0) return true;
    if (++check.stamp == 0) {
        std::memset(check.seen, 0, sizeof check.seen);
        check.stamp = 1;
    }
    for (int16_t i = 0; i < count; ++i) {
        const unsigned char* id = reinterpret_cast<const unsigned char*>(list + 3 * i);
        // System letter, then the two digits of the number.
        unsigned key = (id[0] & 0x1Fu) << 8 | (id[1] & 0x0Fu) << 4 | (id[2] & 0x0Fu);
        if (check.seen[key] == check.stamp) return false;
        check.seen[key] = check.stamp;
    }
    std::memcpy(check.known_list, list, bytes);
    check.known_count = count;
    return true;
}

}  // namespace

bool match_satellites(Decoder& d, const char* count_field, const char* prev_list, int16_t prev_count,
                      int16_t* slots) {
    int32_t count = read_leading_int(count_field);
    // The count is judged before it is narrowed: a corrupt 65566 is not 30.
    if (count > MAX_SAT) return fail(d, ERR_TOO_MANY_SATS, count_field);
    if (count < 0) return fail(d, ERR_SAT_COUNT, count_field);
    // The identifiers stand in 3-character columns from column 33 on, that is
    // from offset 3 of the count field; every later step reads them there. A
    // line must reach the count field (column 30); an epoch without
    // satellites has no list, so its line may end right after the count.
    size_t length = std::strlen(count_field);
    if (length == 0 || (count > 0 && length < 3 + 3 * static_cast<size_t>(count)))
        return fail(d, ERR_SHORT_EPOCH_LINE, count_field);
    d.sat_count = static_cast<int16_t>(count);

    const char* id = count_field + 3;
    if (count == prev_count && std::memcmp(id, prev_list, 3 * static_cast<size_t>(count)) == 0 &&
        all_different(d.satellite_check, prev_list, prev_count)) {
        // The usual epoch: the same satellites in the same order.
        for (int16_t i = 0; i < d.sat_count; ++i) slots[i] = i;
        return true;
    }
    for (int16_t i = 0; i < d.sat_count; ++i, id += 3) {
        int16_t slot = -1;
        for (int16_t j = 0; j < prev_count; ++j) {
            const char* prev = prev_list + 3 * j;
            if (prev[0] == id[0] && prev[1] == id[1] && prev[2] == id[2]) {
                slot = j;
                break;
            }
        }
        slots[i] = slot;
    }
    return true;
}

void write_epoch_record(Decoder& d) {
    const char* const epoch_line = d.epoch_line;
    size_t length = std::strlen(epoch_line);
    char* out_ptr = d.out_ptr;
    size_t first = length < 68 ? length : 68;
    std::memcpy(out_ptr, epoch_line, first);
    out_ptr += first;
    if (d.clock_order >= 0) {
        // The clock field takes columns 69 to 80, so a short line is padded.
        std::memset(out_ptr, ' ', 68 - first);
        d.out_ptr = out_ptr + (68 - first);
        put_clock(d, d.cur_clock.upper[d.clock_order], d.cur_clock.lower[d.clock_order]);
        out_ptr = d.out_ptr;
    } else {
        *out_ptr++ = '\n';
    }
    // Satellites 13 and on go to continuation lines, 12 to a line, in
    // columns 33 to 68 behind 32 blanks.
    size_t position = 68;
    for (int remaining = d.sat_count - 12; remaining > 0; remaining -= 12, position += 36) {
        std::memset(out_ptr, ' ', 32);
        out_ptr += 32;
        size_t left = position < length ? length - position : 0;
        size_t part = left < 36 ? left : 36;
        std::memcpy(out_ptr, epoch_line + position, part);
        out_ptr += part;
        *out_ptr++ = '\n';
    }
    d.out_ptr = out_ptr;
}

bool split_clock_value(Decoder& d, const char* text, int16_t* upper, int32_t* lower) {
    const char* digits = text;
    bool negative = *digits == '-';
    if (negative) ++digits;
    size_t count = 0;
    while (digits[count] >= '0' && digits[count] <= '9') ++count;
    if (digits[count] != '\0' || (negative && count == 0)) return fail(d, ERR_CLOCK_NUMBER, text);

    // The last 8 digits are the lower part, the rest the upper part. The sign
    // of the text belongs to both, also when the upper digits are all zeros.
    size_t upper_digits = count > 8 ? count - 8 : 0;
    int32_t high = 0;
    for (size_t i = 0; i < upper_digits; ++i) {
        high = high * 10 + (digits[i] - '0');
        if (high > INT16_MAX + 1) return fail(d, ERR_CLOCK_RANGE, text);
    }
    if (!negative && high > INT16_MAX) return fail(d, ERR_CLOCK_RANGE, text);
    int32_t low = 0;
    for (size_t i = upper_digits; i < count; ++i) low = low * 10 + (digits[i] - '0');
    *upper = static_cast<int16_t>(negative ? -high : high);
    *lower = negative ? -low : low;
    return true;
}

bool read_clock(Decoder& d, char* line) {
    if (read_checked_line(d, line) == nullptr) return false;
    ClockArc& cur_clock = d.cur_clock;
    const ClockArc& prev_clock = d.prev_clock;
    int16_t& clock_order = d.clock_order;
    int16_t& clock_arc_order = d.clock_arc_order;
    if (line[0] == '\0') {
        clock_order = -1;  // no clock offset in this epoch
        return true;
    }
    const char* value = line;
    if (line[1] == '&') {
        int32_t order = read_leading_int(line);
        if (order > MAX_DIFF_ORDER) return fail(d, ERR_DIFF_ORDER, line);
        clock_arc_order = static_cast<int16_t>(order);
        clock_order = -1;
        value = line + 2;
    }
    if (!split_clock_value(d, value, &cur_clock.upper[0], &cur_clock.lower[0])) return false;

    // Level k + 1 is level k plus the previous epoch's level k while the arc
    // builds up (one more level than in the previous epoch), or its level
    // k + 1 once the arc has reached its order.
    int step = 1;
    if (clock_order < clock_arc_order) {
        ++clock_order;
        step = 0;
    }
    for (int k = 0; k < clock_order; ++k)
        add_clock_levels(cur_clock.upper[k + 1], cur_clock.lower[k + 1], cur_clock.upper[k],
                         cur_clock.lower[k], prev_clock.upper[k + step], prev_clock.lower[k + step]);

    // The field shows -9.999999999 to 99.999999999 s: the whole offset in
    // units of 10^-8 s is at most 999 and at least -99 once its parts agree
    // in sign. The message quotes the clock line.
    int32_t upper = cur_clock.upper[clock_order];
    int32_t lower = cur_clock.lower[clock_order];
    align_clock_signs(upper, lower);
    if (upper < -99 || upper > 999) return fail(d, ERR_CLOCK_RANGE, line);
    return true;
}

void put_clock(Decoder& d, int16_t upper, int32_t lower) {
    int32_t u = upper;
    int32_t l = lower;
    align_clock_signs(u, l);

    // u as "%3d", then the point moves one place to the left: the last digit
    // of u is the tenths of a second. read_clock has kept u within -99 to 999.
    char c[3] = {' ', ' ', ' '};
    char* first = put_decimal(c + 3, static_cast<uint32_t>(u < 0 ? -u : u));
    if (u < 0) first[-1] = '-';
    if (u == 0) c[1] = l < 0 ? '-' : ' ';
    char* p = d.out_ptr;
    p[0] = c[0];
    p[1] = c[1];
    p[2] = '.';
    p[3] = c[2];
    put_zero_padded(p + 12, static_cast<uint32_t>(l < 0 ? -l : l), 8);
    p[12] = '\n';
    d.out_ptr = p + 13;
}
