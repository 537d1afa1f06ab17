// test_epoch.cpp - text differencing, the epoch line and its satellites, the
// RINEX epoch record, and the receiver clock offset with its difference arc.
#include "unit_support.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace {

using Epoch = DecoderTest;

// ---------------------------------------------------------------------------
// Text differencing.

struct DiffCase {
    const char* stored;
    const char* received;
    const char* result;
};

TEST_F(Epoch, TextDifference) {
    const DiffCase cases[] = {
        {"ABCDEF", "  X  Y", "ABXDEY"},   // a blank keeps, any other character replaces
        {"ABCDEF", " & ", "A CDEF"},      // "&" stores a blank; a shorter text leaves the tail
        {"ABC", "   DE&F", "ABCDE F"},    // the rest is appended, "&" in it as a blank
        {"ABC", "X   & ", "XBC   "},      // appended blank and "&" both give a blank
        {"", "A& B", "A  B"},             // an empty stored text takes the received text
        {"ABC", "", "ABC"},               // an empty received text changes nothing
        {"A&C", "   ", "A&C"},            // a stored "&" is not interpreted
        {"", "", ""},
        {"", "   ", "   "},
        {"ABC", "XYZ", "XYZ"},            // same length: nothing appended
        {"ABC", "&&&", "   "},
        {"ABC", "   &", "ABC "},          // "&" beyond the stored text is a blank too
        {"A&C", "  X", "A&X"},
    };
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.stored + "\" + \"" + c.received + "\"");
        char buf[64];
        std::memset(buf, '#', sizeof buf);
        std::strcpy(buf, c.stored);
        apply_text_diff(buf, c.received);
        EXPECT_STREQ(buf, c.result);
        // Nothing is written past the new terminator.
        size_t length = std::strlen(c.result);
        size_t first_untouched = std::max(length, std::strlen(c.stored)) + 1;
        for (size_t k = first_untouched; k < sizeof buf; ++k) ASSERT_EQ(buf[k], '#') << k;
    }
}

TEST_F(Epoch, TrailingBlanks) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {" ", " "}, {"    ", " "}, {"a  ", "a"}, {" a ", " a"},
        {"a\t ", "a\t"}, {"abc", "abc"}, {"a b", "a b"},
    };
    for (const auto& [text, trimmed] : cases) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        char buf[16];
        std::strcpy(buf, text);
        EXPECT_EQ(trim_trailing_blanks(buf, std::strlen(buf)), std::strlen(trimmed));
        EXPECT_STREQ(buf, trimmed);
    }
}

// An epoch line difference that changes the minute and the seconds,
// then one that also drops the last satellite.
TEST_F(Epoch, EpochLineDifferenceAndRecord) {
    const std::string first = " 96  3 14  0  0 30.0000000  0  8G01G04G05G07G14G15G24G25";
    ASSERT_EQ(first.size(), 56u);
    struct Case {
        std::string received;
        std::string rebuilt;
    };
    const Case cases[] = {
        {std::string(14, ' ') + "1 &",
         " 96  3 14  0  1  0.0000000  0  8G01G04G05G07G14G15G24G25"},
        {std::string(14, ' ') + "1 &" + std::string(14, ' ') + "7" + std::string(21, ' ') + "&&&",
         " 96  3 14  0  1  0.0000000  0  7G01G04G05G07G14G15G24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rebuilt);
        std::strcpy(d.epoch_line, first.c_str());
        apply_text_diff(d.epoch_line, c.received.c_str());
        size_t length = trim_trailing_blanks(d.epoch_line, std::strlen(d.epoch_line));
        EXPECT_EQ(std::string(d.epoch_line), c.rebuilt);
        EXPECT_EQ(length, c.rebuilt.size());

        ASSERT_TRUE(match_satellites(d, d.epoch_line + 29, d.prev_sat_list, 0, d.prev_slot)) << d.message;
        d.clock_order = -1;
        begin_capture();
        write_epoch_record(d);
        EXPECT_EQ(captured_text(), c.rebuilt + "\n");

        d.clock_order = 0;
        d.cur_clock.upper[0] = 1;
        d.cur_clock.lower[0] = 23456789;
        begin_capture();
        write_epoch_record(d);
        EXPECT_EQ(captured_text(),
                  c.rebuilt + std::string(68 - c.rebuilt.size(), ' ') + "  .123456789\n");
    }
}

// ---------------------------------------------------------------------------
// Satellites and their slots in the previous epoch.

std::string satellite_ids(int from, int to) {  // G01 ... for satellites from..to, from 1
    std::string ids;
    for (int k = from; k <= to; ++k) {
        ids += 'G';
        ids += static_cast<char>('0' + k / 10);
        ids += static_cast<char>('0' + k % 10);
    }
    return ids;
}

std::string count_field(int count) {
    std::string field = "   " + std::to_string(count);
    return field.substr(field.size() - 3);
}

// Slots 0 to count - 1, then `tail`.
std::vector<int16_t> in_order_then(int16_t count, std::initializer_list<int16_t> tail) {
    std::vector<int16_t> slots;
    for (int16_t i = 0; i < count; ++i) slots.push_back(i);
    slots.insert(slots.end(), tail);
    return slots;
}

// Each satellite's slot is the first position of its identifier among the
// previous epoch's prev_count identifiers, -1 when it is not there.
struct MatchCase {
    const char* name;
    std::string count_field;  // the epoch line from column 30
    std::string prev_list;
    int16_t prev_count;
    std::vector<int16_t> slots;
};

TEST_F(Epoch, MatchSatellites) {
    const std::string ids28 = satellite_ids(1, 28), ids29 = satellite_ids(1, 29);
    const std::string count30 = count_field(30);
    const MatchCase cases[] = {
        {"no satellites", "  0", "G01", 1, {}},
        {"same order", "  2G01G02", "G01G02", 2, {0, 1}},
        {"other order", "  3G02R05G01", "G01G02R05", 3, {1, 2, 0}},
        {"new satellite", "  2G01R07", "G01G02", 2, {0, -1}},
        {"first of duplicates", "  1G01", "G05G01G01", 3, {1}},
        {"blank system character differs from a letter", "  2 01G01", "G01 01", 2, {1, 0}},
        {"only the previous count is searched", "  1G03", "G01G02G03", 2, {-1}},
        {"after new arcs nothing matches", "  2G01G02", "G01G02", 0, {-1, -1}},
        {"count with extra digits and no blank", " 12G01G02G03G04G05G06G07G08G09G10G11G12",
         "G12", 1, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0}},
        // The list repeats the previous epoch's, every identifier once.
        {"30 satellites unchanged", count30 + ids29 + "G30", ids29 + "G30", 30,
         in_order_then(30, {})},
        // The same count and text, but an identifier stands twice: both take
        // its first slot.
        {"unchanged, an identifier twice", "  3G01G02G01", "G01G02G01", 3, {0, 1, 0}},
        {"30 unchanged, the last repeats the first", count30 + ids29 + "G01", ids29 + "G01", 30,
         in_order_then(29, {0})},
        // The same count, the identifiers differ only at the end of the list:
        // it is compared in full.
        {"30 satellites, the last one new", count30 + ids29 + "G31", ids29 + "G30", 30,
         in_order_then(29, {-1})},
        {"30 satellites, the last two swapped", count30 + ids28 + "G30G29", ids28 + "G29G30", 30,
         in_order_then(28, {29, 28})},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(d.prev_sat_list, 0, sizeof d.prev_sat_list);
        std::memcpy(d.prev_sat_list, c.prev_list.data(), c.prev_list.size());
        int16_t slots[MAX_SAT + 1];
        std::fill(std::begin(slots), std::end(slots), int16_t{99});
        ASSERT_TRUE(match_satellites(d, c.count_field.c_str(), d.prev_sat_list, c.prev_count, slots)) << d.message;
        ASSERT_EQ(d.sat_count, static_cast<int16_t>(c.slots.size()));
        EXPECT_EQ(std::vector<int16_t>(slots, slots + d.sat_count), c.slots);
        EXPECT_EQ(slots[d.sat_count], 99) << "only sat_count slots are written";
    }
}

TEST_F(Epoch, ThirtySatellitesAccepted) {
    std::string field = count_field(30) + satellite_ids(1, 30);
    ASSERT_TRUE(match_satellites(d, field.c_str(), d.prev_sat_list, 0, d.prev_slot)) << d.message;
    EXPECT_EQ(d.sat_count, 30);
    EXPECT_EQ(d.stop, Stop::none);
}

TEST_F(Epoch, SatelliteCountErrors) {
    const std::string ids31 = satellite_ids(1, 31);
    const std::pair<std::string, Reason> cases[] = {
        {" 31" + ids31, TOO_MANY_SATS},
        // 65566 would read as 30 in 16 bits.
        {"65566" + ids31, TOO_MANY_SATS},
        {" -1", NEGATIVE_SATS},
        {"  3G01G02", SHORT_EPOCH_LINE},
        {"  1G0", SHORT_EPOCH_LINE},
    };
    for (const auto& [count_field, reason] : cases) {
        SCOPED_TRACE(count_field);
        reset();
        d.line_number = 9;
        EXPECT_FALSE(match_satellites(d, count_field.c_str(), d.prev_sat_list, 0, d.prev_slot));
        EXPECT_TRUE(has_failed(d, at_line(reason, 9, count_field)));
    }
}

// ---------------------------------------------------------------------------
// The epoch record: up to 12 satellites on the epoch line, 12 more on each
// continuation line behind 32 blanks, the clock field in columns 69 to 80.

TEST_F(Epoch, EpochRecordLines) {
    const std::string start = " 96  3 14  0  0 30.0000000  0";  // columns 1 to 29
    const std::string blanks32(32, ' ');
    struct Case {
        int count;
        std::vector<std::pair<int, int>> continuation;  // satellites on each continuation line
    };
    const Case cases[] = {
        {0, {}},
        {12, {}},
        {13, {{13, 13}}},
        {24, {{13, 24}}},
        {25, {{13, 24}, {25, 25}}},
        {30, {{13, 24}, {25, 30}}},
    };
    for (const Case& c : cases) {
        for (bool with_clock : {false, true}) {
            SCOPED_TRACE(std::to_string(c.count) + " satellites" + (with_clock ? ", clock" : ""));
            std::string line = start + count_field(c.count) + satellite_ids(1, c.count);
            std::strcpy(d.epoch_line, line.c_str());
            d.sat_count = static_cast<int16_t>(c.count);
            // The field shows the level that clock_order names, not level 0.
            d.clock_order = with_clock ? 1 : -1;
            d.cur_clock.upper[0] = 0;
            d.cur_clock.lower[0] = 5;
            d.cur_clock.upper[1] = -12;
            d.cur_clock.lower[1] = -345678;

            std::string first = start + count_field(c.count) + satellite_ids(1, std::min(c.count, 12));
            if (with_clock) first += std::string(68 - first.size(), ' ') + "-1.200345678";
            std::string expected = first + "\n";
            for (const auto& [from, to] : c.continuation)
                expected += blanks32 + satellite_ids(from, to) + "\n";

            begin_capture();
            write_epoch_record(d);
            EXPECT_EQ(captured_text(), expected);
        }
    }
}

// ---------------------------------------------------------------------------
// Clock values: split at the last 8 digits, printed as seconds with 9 decimals.

struct SplitCase {
    const char* text;
    int16_t upper;
    int32_t lower;
};

TEST_F(Epoch, SplitClockValue) {
    const SplitCase cases[] = {
        {"12345678", 0, 12345678},
        {"-12345678", 0, -12345678},
        {"123456789", 1, 23456789},
        {"-123456789", -1, -23456789},
        {"1200345678", 12, 345678},
        {"", 0, 0},
        {"0", 0, 0},
        {"-5", 0, -5},
        {"99999999", 0, 99999999},
        {"100000000", 1, 0},
        {"000000001", 0, 1},
        // The sign belongs to both parts, also when the upper digits are zeros.
        {"-012345678", 0, -12345678},
        {"-0000000012345678", 0, -12345678},
        // The upper part at the limits of its 16 bits.
        {"3276799999999", 32767, 99999999},
        {"-3276899999999", -32768, -99999999},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.text);
        char text[32];
        std::strcpy(text, c.text);
        int16_t upper = 77;
        int32_t lower = 77;
        ASSERT_TRUE(split_clock_value(d, text, &upper, &lower)) << d.message;
        EXPECT_EQ(upper, c.upper);
        EXPECT_EQ(lower, c.lower);
    }
}

TEST_F(Epoch, SplitClockValueErrors) {
    const std::pair<const char*, Reason> cases[] = {
        {"12a", CLOCK_NUMBER},
        {"-", CLOCK_NUMBER},
        {"1 2", CLOCK_NUMBER},
        {"3276800000000", CLOCK_RANGE},
        {"-3276900000000", CLOCK_RANGE},
    };
    for (const auto& [value, reason] : cases) {
        SCOPED_TRACE(value);
        reset();
        d.line_number = 12;
        char text[32];
        std::strcpy(text, value);
        int16_t upper = 0;
        int32_t lower = 0;
        EXPECT_FALSE(split_clock_value(d, text, &upper, &lower));
        EXPECT_TRUE(has_failed(d, at_line(reason, 12, value)));
    }
}

TEST_F(Epoch, ClockField) {
    const SplitCase cases[] = {
        {" 1.200345678", 12, 345678},
        {"-1.200345678", -12, -345678},
        {" -.000000005", 0, -5},
        {"  .000000005", 0, 5},
        {"  .000000000", 0, 0},
        {" -.099999995", -1, 5},
        {"  .099999995", 1, -5},
        {" -.200000001", -3, 99999999},
        {" -.100000000", -1, 0},
        {"  .500000000", 5, 0},
        {"99.999999999", 999, 99999999},
        {"-9.999999999", -99, -99999999},
        {" 1.000000000", 10, 0},
        {"-1.000000000", -10, 0},
        {"10.000000000", 100, 0},
        {" -.900000005", -9, -5},
        // Brought into line first, these fit the field.
        {"99.999999999", 1000, -1},
        {"-9.999999999", -100, 1},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.text);
        begin_capture();
        put_clock(d, c.upper, c.lower);
        EXPECT_EQ(captured_text(), std::string(c.text) + "\n");
    }
}

// The clock field shows -9.999999999 to 99.999999999 s; an offset beyond it,
// given or rebuilt, is refused with the clock line that made it.
TEST_F(Epoch, ClockFieldOutOfRange) {
    struct Case {
        const char* lines;
        int32_t bad_line;   // line number of the refused clock line
        const char* quote;
    };
    const Case cases[] = {
        {"1&100000000000\n", 1, "1&100000000000"},        // 100 s
        {"-10000000000\n", 1, "-10000000000"},            // -10 s
        {"-10000000001\n", 1, "-10000000001"},
        {"100099999999\n", 1, "100099999999"},
        {"1&3276799999999\n", 1, "1&3276799999999"},      // the widest upper part
        {"1&99999999999\n1\n", 2, "1"},                   // 99.999999999 s, then 100 s
        {"1&-9999999999\n-1\n", 2, "-1"},                 // -9.999999999 s, then -10 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        reset();
        feed(c.lines);
        for (int32_t k = 1; k < c.bad_line; ++k) {
            ASSERT_TRUE(read_clock(d, d.line_buf)) << d.message;
            rotate_epoch_state(d);
        }
        EXPECT_FALSE(read_clock(d, d.line_buf));
        EXPECT_TRUE(has_failed(d, at_line(CLOCK_RANGE, c.bad_line, c.quote)));
    }
}

// ---------------------------------------------------------------------------
// The clock arc over several epochs, read from clock lines as the driver
// does: read_clock, the field, then the rotation.

struct ClockEpoch {
    int16_t order;                                // clock_order after the line
    std::vector<std::pair<int16_t, int32_t>> levels;  // levels 0 to order (or as kept)
    const char* field;                            // nullptr: not printed
};

struct ClockArcCase {
    const char* name;
    std::string lines;
    std::vector<ClockEpoch> epochs;
};

TEST_F(Epoch, ClockArcs) {
    const ClockArcCase cases[] = {
        {"order 2 with an epoch without clock",
         "2&123456789\n100\n100\n100\n\n100\n",
         {
             {0, {{1, 23456789}}, "  .123456789"},
             {1, {{0, 100}, {1, 23456889}}, "  .123456889"},
             {2, {{0, 100}, {0, 200}, {1, 23457089}}, "  .123457089"},
             {2, {{0, 100}, {0, 300}, {1, 23457389}}, "  .123457389"},
             {-1, {{0, 100}, {0, 300}, {1, 23457389}}, nullptr},
             {0, {{0, 100}}, "  .000000100"},
         }},
        {"carry up and down",
         "1&199999999\n2\n-400000010\n",
         {
             {0, {{1, 99999999}}, "  .199999999"},
             {1, {{0, 2}, {2, 1}}, "  .200000001"},
             {1, {{-4, -10}, {-2, -9}}, " -.200000009"},
         }},
        {"lower parts at their widest",
         "1&-99999999\n-99999999\n99999999\n99999999\n",
         {
             {0, {{0, -99999999}}, " -.099999999"},
             {1, {{0, -99999999}, {-1, -99999998}}, " -.199999998"},
             {1, {{0, 99999999}, {-1, 1}}, " -.099999999"},
             {1, {{0, 99999999}, {0, 0}}, "  .000000000"},
         }},
        {"carry at exactly one unit", "1&-50000000\n-50000000\n",
         {{0, {{0, -50000000}}, " -.050000000"}, {1, {{0, -50000000}, {-1, 0}}, " -.100000000"}}},
        {"order 0: every number is the offset",
         "0&5\n7\n-3\n",
         {
             {0, {{0, 5}}, "  .000000005"},
             {0, {{0, 7}}, "  .000000007"},
             {0, {{0, -3}}, " -.000000003"},
         }},
        {"before any arc the numbers are offsets", "123\n456\n",
         {{0, {{0, 123}}, "  .000000123"}, {0, {{0, 456}}, "  .000000456"}}},
        {"an arc start without value is 0", "3&\n", {{0, {{0, 0}}, "  .000000000"}}},
        {"after a gap the old order builds up again", "1&100\n\n200\n300\n",
         {
             {0, {{0, 100}}, "  .000000100"},
             {-1, {{0, 100}}, nullptr},
             {0, {{0, 200}}, "  .000000200"},
             {1, {{0, 300}, {0, 500}}, "  .000000500"},
         }},
        {"order 5 is accepted", "5&1\n1\n", {{0, {{0, 1}}, "  .000000001"}, {1, {{0, 1}, {0, 2}}, nullptr}}},
        {"the widest offsets", "1&99999999999\n-109999999998\n",
         {{0, {{999, 99999999}}, "99.999999999"}, {1, {{-1099, -99999998}, {-100, 1}}, "-9.999999999"}}},
    };
    for (const ClockArcCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        feed(c.lines);
        for (size_t e = 0; e < c.epochs.size(); ++e) {
            SCOPED_TRACE("epoch " + std::to_string(e + 1));
            const ClockEpoch& want = c.epochs[e];
            ASSERT_TRUE(read_clock(d, d.line_buf)) << d.message;
            ASSERT_EQ(d.clock_order, want.order);
            for (size_t k = 0; k < want.levels.size(); ++k) {
                EXPECT_EQ(d.cur_clock.upper[k], want.levels[k].first) << "level " << k;
                EXPECT_EQ(d.cur_clock.lower[k], want.levels[k].second) << "level " << k;
            }
            if (want.field != nullptr) {
                begin_capture();
                put_clock(d, d.cur_clock.upper[d.clock_order], d.cur_clock.lower[d.clock_order]);
                EXPECT_EQ(captured_text(), std::string(want.field) + "\n");
            }
            rotate_epoch_state(d);
        }
    }
}

TEST_F(Epoch, ClockOrderAboveFive) {
    const char* cases[] = {"6&1", "9&123456789"};
    for (const char* line : cases) {
        SCOPED_TRACE(line);
        reset();
        feed(std::string(line) + "\n");
        d.line_number = 30;
        EXPECT_FALSE(read_clock(d, d.line_buf));
        EXPECT_TRUE(has_failed(d, at_line(DIFF_ORDER, 31, line)));
    }
}

}  // namespace
