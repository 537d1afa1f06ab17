// test_observations.cpp - satellite data lines: splitting into difference
// fields and flag text, the split integers, the integration of the arcs and
// the RINEX observation fields and lines.
#include "compact_text.h"
#include "unit_support.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char UNUSED = 'Z';

class Observations : public DecoderTest {
protected:
    // Reads one data line of `types` fields for a satellite at `slot`, with
    // the decoder as new, into the fixture's rows.
    bool read_line(const std::string& line, int16_t types, int16_t slot) {
        reset();
        feed(line + "\n");
        d.type_count = types;
        std::memset(flag_text, UNUSED, sizeof flag_text);
        return read_data_line(d, cur, prev, slot, flag_text);
    }

    // Decodes one epoch's data lines, already fed, behind a stand-in epoch
    // record line, into the decoder's own tables; returns the observation lines.
    std::string decode_lines(const std::vector<int16_t>& slots) {
        start_lines(slots);
        EXPECT_TRUE(decode_data(d, slots.data())) << d.message;
        return captured_text().substr(6);
    }

    // The same up to the data lines, for a decoding that fails.
    void start_lines(const std::vector<int16_t>& slots) {
        d.sat_count = static_cast<int16_t>(slots.size());
        begin_capture();
        std::memcpy(d.out_ptr, "EPOCH\n", 6);
        d.out_ptr += 6;
    }

    DataArc cur[MAX_TYPE]{};
    DataArc prev[MAX_TYPE]{};
    char flag_text[FLAG_SIZE + 64];
};

int64_t value_of(const DataArc& e, int level) { return e.value[level]; }

// The value of the split integer upper * 1000 + lower.
int64_t split_value(int32_t upper, int16_t lower) { return int64_t{upper} * 1000 + lower; }

// ---------------------------------------------------------------------------
// Number split: the last three characters are the lower part.

struct SplitCase {
    const char* text;
    int32_t upper;
    int16_t lower;
};

TEST_F(Observations, NumberSplit) {
    const SplitCase cases[] = {
        {"450", 0, 450},
        {"-5", 0, -5},
        {"-123", 0, -123},
        {"1234", 1, 234},
        {"-1234", -1, -234},
        {"1000", 1, 0},
        {"23619095450", 23619095, 450},
        {"-23619095450", -23619095, -450},
        {"", 0, 0},
        {"0", 0, 0},
        {"0123", 0, 123},
        // The sign belongs to both parts, also when the upper digits are zeros.
        {"-0123", 0, -123},
        {"-0001", 0, -1},
        {"2147483647999", 2147483647, 999},
        {"-2147483648999", INT32_MIN, -999},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // As the value of an arc initialisation of a new satellite.
        ASSERT_TRUE(read_line(std::string("0&") + c.text, 1, -1)) << d.message;
        EXPECT_EQ(cur[0].order, -1);
        EXPECT_EQ(cur[0].arc_order, 0);
        EXPECT_EQ(cur[0].value[0], split_value(c.upper, c.lower));
        if (c.text[0] == '\0') continue;  // an empty continuation is a blank field

        // As a continuation, which takes the orders of the previous epoch.
        prev[0].order = 1;
        prev[0].arc_order = 2;
        ASSERT_TRUE(read_line(c.text, 1, 0)) << d.message;
        EXPECT_EQ(cur[0].order, 1);
        EXPECT_EQ(cur[0].arc_order, 2);
        EXPECT_EQ(cur[0].value[0], split_value(c.upper, c.lower));
    }
}

// ---------------------------------------------------------------------------
// Splitting a whole line into type_count fields and the flag text.

struct FieldWant {
    int16_t order;
    int16_t arc_order;  // -1: a blank field
    int32_t upper;
    int16_t lower;
};
constexpr FieldWant BLANK{-1, -1, 0, 0};

struct LineCase {
    const char* name;
    std::string line;
    int16_t types;
    std::vector<FieldWant> fields;
    std::string flags;
};

TEST_F(Observations, LineSplitting) {
    const FieldWant init3{-1, 3, 23619095, 450};
    const LineCase cases[] = {
        {"fields and flag text", "3&23619095450  -1234 5  1", 4,
         {init3, BLANK, {1, 3, -1, -234}, {3, 3, 0, 5}}, " 1"},
        {"no flag text", "3&23619095450  -1234 5", 4,
         {init3, BLANK, {1, 3, -1, -234}, {3, 3, 0, 5}}, ""},
        {"one blank after the last field", "3&23619095450  -1234 5 ", 4,
         {init3, BLANK, {1, 3, -1, -234}, {3, 3, 0, 5}}, ""},
        {"the line ends after the first field", "3&23619095450", 4, {init3, BLANK, BLANK, BLANK}, ""},
        {"empty line", "", 3, {BLANK, BLANK, BLANK}, ""},
        {"blanks before the flag text are kept", "  abc", 2, {BLANK, BLANK}, "abc"},
        {"all of the rest is flag text", "7  a b  ", 1, {{1, 3, 0, 7}}, " a b  "},
        {"orders 0 and 5", "0&1 5&-2", 2, {{-1, 0, 0, 1}, {-1, 5, 0, -2}}, ""},
        {"no types", "1&5 x", 0, {}, "1&5 x"},
        {"an order that is not a digit counts as 0", "x&5", 1, {{-1, 0, 0, 5}}, ""},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (DataArc& p : prev) {
            p.order = 3;
            p.arc_order = 3;
        }
        prev[2].order = 1;
        prev[0].order = 1;
        ASSERT_TRUE(read_line(c.line, c.types, 0)) << d.message;
        for (size_t j = 0; j < c.fields.size(); ++j) {
            SCOPED_TRACE("field " + std::to_string(j));
            const FieldWant& want = c.fields[j];
            EXPECT_EQ(cur[j].arc_order, want.arc_order);
            EXPECT_EQ(cur[j].order, want.order);
            if (want.arc_order < 0) continue;
            EXPECT_EQ(cur[j].value[0], split_value(want.upper, want.lower));
        }
        EXPECT_STREQ(flag_text, c.flags.c_str());
    }
}

// A flag text of any length fits the flag buffer of FLAG_SIZE bytes, cut to
// two characters per type of the most types and one more; the characters
// beyond the types are never printed anyway.
TEST_F(Observations, LongFlagTextStaysInItsBuffer) {
    std::string flags;
    while (flags.size() < 250) flags += "1234567890";  // the longest a line of 254 allows
    ASSERT_TRUE(read_line("1&5 " + flags, 1, -1)) << d.message;
    EXPECT_EQ(std::string(flag_text), flags.substr(0, FLAG_SIZE - 1));
    for (size_t k = FLAG_SIZE; k < sizeof flag_text; ++k) ASSERT_EQ(flag_text[k], UNUSED) << k;

    // Through decode_data: the row of the next satellite stays untouched.
    reset();
    feed("1&5 " + flags + "\n");
    d.type_count = 1;
    std::memset(d.cur_flags[1], UNUSED, FLAG_SIZE);
    EXPECT_EQ(decode_lines({-1}), "          .00512\n");
    for (int k = 0; k < FLAG_SIZE; ++k) ASSERT_EQ(d.cur_flags[1][k], UNUSED) << k;
}

// ---------------------------------------------------------------------------
// Errors 7, 11 and 12 quote the first field of the line, without its last
// three characters once its value has been split.

struct ErrorCase {
    const char* name;
    std::string line;
    int16_t types;
    int16_t slot;  // 0: every type was there but type 1; 1: every type was blank
    Reason reason;
    std::string echo;
};

void expect_data_line_errors(Decoder& d, const std::vector<ErrorCase>& cases) {
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        DataArc cur[MAX_TYPE]{};
        DataArc there[MAX_TYPE]{};
        DataArc blank[MAX_TYPE]{};
        for (DataArc& b : blank) b.order = b.arc_order = -1;
        there[1].order = there[1].arc_order = -1;
        init_decoder(d);
        const std::string input = c.line + "\n";
        feed_input(d, input.data(), input.size(), true);
        d.type_count = c.types;
        d.line_number = 41;
        char flags[FLAG_SIZE];
        EXPECT_FALSE(read_data_line(d, cur, c.slot == 1 ? blank : there, c.slot, flags));
        EXPECT_TRUE(has_failed(d, at_line(c.reason, 42, c.echo)));
    }
}

TEST_F(Observations, DataLineErrors) {
    expect_data_line_errors(d, {
        {"order 6 in the only field", "6&123", 1, -1, DIFF_ORDER, "6&123"},
        {"order 7 in a later field", "1&5 7&1", 2, -1, DIFF_ORDER, "1&5"},
        {"new satellite, continuation in field 2", "3&23619095450  -1234 5", 4, -1, NEW_SATELLITE,
         "3&23619095"},
        {"new satellite, the line begins with a blank", " 5", 2, -1, NEW_SATELLITE, ""},
        {"blank before, in a later field", "0&1 77", 2, 0, BLANK_BEFORE, "0&1"},
        {"a split first field quotes its upper digits", "-12345 77", 2, 0, BLANK_BEFORE, "-12"},
        {"a first field of four digits is split", "1234 77", 2, 0, BLANK_BEFORE, "1"},
        {"a first field of three digits and a sign is not split", "-123 77", 2, 0, BLANK_BEFORE,
         "-123"},
    });
}

// The line is split at its blanks before any field is judged, so an error in
// the first field quotes that field alone, not the rest of the line.
TEST_F(Observations, DataLineErrorsInTheFirstFieldQuoteThatField) {
    expect_data_line_errors(d, {
        {"order 9 in the first of two fields", "9&123 456", 2, -1, DIFF_ORDER, "9&123"},
        {"order 6 in the first field, flag text behind", "6&1 ab", 1, -1, DIFF_ORDER, "6&1"},
        {"new satellite, continuation in the first field", "123 0&1", 2, -1, NEW_SATELLITE, "123"},
        {"blank before, in the first field", "-1234 5", 2, 1, BLANK_BEFORE, "-1234"},
    });
}

// A missing data line quotes the data line before it, as the messages about
// a data line quote it: cut after its first field, which loses its last
// three digits once it has been split; without types the line is all flag
// text, quoted whole. In a decoder made new there is none before it, so the
// quote is empty.
TEST_F(Observations, MissingDataLineQuotesThePreviousOne) {
    struct Case {
        int16_t types;
        std::string line;
        std::string quote;
    };
    const Case cases[] = {
        {2, "3&23619095450 1&5 12", "3&23619095"},
        {1, "3&1000 3", "3&1"},
        {0, "                3", "                3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        reset();
        feed(c.line + "\n");
        d.type_count = c.types;
        d.line_number = 7;
        start_lines({-1, -1});
        const int16_t slots[] = {-1, -1};
        EXPECT_FALSE(decode_data(d, slots));
        EXPECT_TRUE(has_failed(d, truncated(9, c.quote)));
    }

    ASSERT_TRUE(read_line("1&5 0&77", 2, -1)) << d.message;
    reset();
    feed("");
    d.type_count = 1;
    EXPECT_FALSE(read_data_line(d, cur, prev, -1, flag_text));
    EXPECT_TRUE(has_failed(d, truncated(1, "")));
}

// ---------------------------------------------------------------------------
// One observation field: 14 columns of value and the two flag characters.

struct FieldCase {
    int16_t order;
    int32_t upper;
    int16_t lower;
    const char* flags;
    const char* field;
};

TEST_F(Observations, ObservationField) {
    const FieldCase cases[] = {
        {0, 23619095, 450, "  ", "  23619095.450  "},
        {0, 0, -5, "  ", "         -.005  "},
        {0, 0, 5, "  ", "          .005  "},
        {0, 0, 0, "  ", "          .000  "},
        {0, -1, -234, "  ", "        -1.234  "},
        {0, -5, 300, "  ", "        -4.700  "},
        {0, 5, -300, "  ", "         4.700  "},
        {0, 1, -1, "  ", "          .999  "},
        {0, -1, 1, "  ", "         -.999  "},
        {0, 123, 4, "16", "       123.00416"},
        {0, -12, -40, " 7", "       -12.040 7"},
        {3, 2147483647, 999, "  ", "2147483647.999  "},
        {5, -999999999, -999, "  ", "-999999999.999  "},
        {2, 100000000, 0, "&1", " 100000000.000&1"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.field);
        DataArc e{};
        e.order = c.order;
        e.arc_order = c.order;
        // Only the level of the order is printed.
        for (int k = 0; k <= MAX_DIFF_ORDER; ++k) e.value[k] = 555555;
        e.value[c.order] = split_value(c.upper, c.lower);
        begin_capture();
        EXPECT_TRUE(put_obs_value(d, e, c.flags)) << d.message;
        EXPECT_EQ(captured_text(), c.field);
    }
}

// A value text of every length, read from a data line and printed. The field
// shows the value in thousandths as a number with three decimals: the whole
// part right-justified in the first 10 columns with a minus sign before its
// first digit, no digit before the point when it is below 1 ("-.005"), then
// the point, the three decimals and the two flag characters.
struct DigitCase {
    const char* text;      // the digits of the value text
    const char* positive;  // its 14 columns
    const char* negative;  // those of "-" and the digits; nullptr: beyond the field
};

TEST_F(Observations, ValuesOfEveryLength) {
    const DigitCase cases[] = {
        // Ascending digits.
        {"1", "          .001", "         -.001"},
        {"12", "          .012", "         -.012"},
        {"123", "          .123", "         -.123"},
        {"1234", "         1.234", "        -1.234"},
        {"12345", "        12.345", "       -12.345"},
        {"123456", "       123.456", "      -123.456"},
        {"1234567", "      1234.567", "     -1234.567"},
        {"12345678", "     12345.678", "    -12345.678"},
        {"123456789", "    123456.789", "   -123456.789"},
        {"1234567890", "   1234567.890", "  -1234567.890"},
        {"12345678901", "  12345678.901", " -12345678.901"},
        {"123456789012", " 123456789.012", "-123456789.012"},
        {"1234567890123", "1234567890.123", nullptr},
        // Zeros after the first digit.
        {"10", "          .010", "         -.010"},
        {"100", "          .100", "         -.100"},
        {"1000", "         1.000", "        -1.000"},
        {"10000", "        10.000", "       -10.000"},
        {"100000", "       100.000", "      -100.000"},
        {"1000000", "      1000.000", "     -1000.000"},
        {"10000000", "     10000.000", "    -10000.000"},
        {"100000000", "    100000.000", "   -100000.000"},
        {"1000000000", "   1000000.000", "  -1000000.000"},
        {"10000000000", "  10000000.000", " -10000000.000"},
        {"100000000000", " 100000000.000", "-100000000.000"},
        {"1000000000000", "1000000000.000", nullptr},
        // Zeros between the digits.
        {"1020", "         1.020", "        -1.020"},
        {"10203", "        10.203", "       -10.203"},
        {"102030", "       102.030", "      -102.030"},
        {"1020304", "      1020.304", "     -1020.304"},
        {"10203040", "     10203.040", "    -10203.040"},
        {"102030405", "    102030.405", "   -102030.405"},
        {"1020304050", "   1020304.050", "  -1020304.050"},
        {"10203040506", "  10203040.506", " -10203040.506"},
        {"102030405060", " 102030405.060", "-102030405.060"},
        {"1020304050607", "1020304050.607", nullptr},
        // Nines: every digit at its largest.
        {"9", "          .009", "         -.009"},
        {"99", "          .099", "         -.099"},
        {"999", "          .999", "         -.999"},
        {"9999", "         9.999", "        -9.999"},
        {"99999", "        99.999", "       -99.999"},
        {"999999", "       999.999", "      -999.999"},
        {"9999999", "      9999.999", "     -9999.999"},
        {"99999999", "     99999.999", "    -99999.999"},
        {"999999999", "    999999.999", "   -999999.999"},
        {"9999999999", "   9999999.999", "  -9999999.999"},
        {"99999999999", "  99999999.999", " -99999999.999"},
        {"999999999999", " 999999999.999", "-999999999.999"},
        // Leading zeros in the text.
        {"00012345", "        12.345", "       -12.345"},
        {"000000001", "          .001", "         -.001"},
        {"0000000012345", "        12.345", "       -12.345"},
        {"000000000000000012", "          .012", "         -.012"},
    };
    for (const DigitCase& c : cases) {
        for (bool negative : {false, true}) {
            if (negative && c.negative == nullptr) continue;
            std::string text = negative ? "-" : "";
            text += c.text;
            const std::string field = std::string(negative ? c.negative : c.positive) + "47";
            const int64_t value = std::stoll(text);
            // The text as the last field of the line and with a field after it.
            for (const std::string& line : {text, text + " 5"}) {
                SCOPED_TRACE("line \"" + line + "\"");
                for (DataArc& p : prev) p.order = p.arc_order = 0;
                ASSERT_TRUE(read_line(line, line == text ? 1 : 2, 0)) << d.message;
                ASSERT_EQ(cur[0].order, 0);
                EXPECT_EQ(cur[0].value[0], value);
                begin_capture();
                EXPECT_TRUE(put_obs_value(d, cur[0], "47")) << d.message;
                EXPECT_EQ(captured_text(), field);
            }
            // As the first value of a new arc, through the epoch's decoding.
            SCOPED_TRACE("new arc, line \"0&" + text + " 47\"");
            reset();
            d.type_count = 1;
            feed("0&" + text + " 47\n");
            EXPECT_EQ(decode_lines({-1}), field + "\n");
        }
    }
}

// The digits of a value end at its first other character, and only a blank
// or the end of the line may stand there. The characters next to the digits
// in the character table and bytes above 0x7F, after 0 to 9 digits (the
// first eight are looked at as one word, the ninth alone), make the field no
// number: error 19, which quotes the field.
TEST_F(Observations, CharactersBesideTheDigitsAreNoDigits) {
    const std::string digits = "123456789";
    for (char other : std::string("/:;<=>?\x80\xff")) {
        for (size_t n = 0; n <= digits.size(); ++n) {
            const std::string field = digits.substr(0, n) + other;
            SCOPED_TRACE("field \"" + field + "\"");
            for (DataArc& p : prev) p.order = p.arc_order = 0;
            EXPECT_FALSE(read_line(field + " 5", 2, 0));
            EXPECT_TRUE(has_failed(d, at_line(DATA_NUMBER, 1, field)));
        }
    }
}

// ---------------------------------------------------------------------------
// Arcs of one satellite and type over several epochs.

struct ArcEpoch {
    int16_t order;                // -1: a blank observation
    std::vector<int64_t> levels;  // values of levels 0 to order, in thousandths
    const char* line;             // the observation line, without newline
};

struct ArcCase {
    const char* name;
    std::string fields;  // one data line per epoch
    std::vector<ArcEpoch> epochs;
};

TEST_F(Observations, Arcs) {
    const ArcCase cases[] = {
        {"order 3 over five epochs", "3&23619095450\n1234\n2\n0\n0\n",
         {
             {0, {23619095450}, "  23619095.450"},
             {1, {1234, 23619096684}, "  23619096.684"},
             {2, {2, 1236, 23619097920}, "  23619097.920"},
             {3, {0, 2, 1238, 23619099158}, "  23619099.158"},
             {3, {0, 2, 1240, 23619100398}, "  23619100.398"},
         }},
        {"sign change", "2&3100\n-1200\n0\n",
         {
             {0, {3100}, "         3.100"},
             {1, {-1200, 1900}, "         1.900"},
             {2, {0, -1200, 700}, "          .700"},
         }},
        {"carry up", "1&999\n999\n", {{0, {999}, "          .999"}, {1, {999, 1998}, "         1.998"}}},
        {"carry down", "1&-999\n-999\n",
         {{0, {-999}, "         -.999"}, {1, {-999, -1998}, "        -1.998"}}},
        {"the widest upper part", "1&2147483646999\n1\n",
         {{0, {2147483646999}, "2147483646.999"}, {1, {1, 2147483647000}, "2147483647.000"}}},
        {"the lowest value that fits", "1&-999999998999\n-1000\n",
         {{0, {-999999998999}, "-999999998.999"}, {1, {-1000, -999999999999}, "-999999999.999"}}},
        {"order 0", "0&5\n7\n", {{0, {5}, "          .005"}, {0, {7}, "          .007"}}},
        {"a blank epoch, then a new arc", "1&100\n\n1&200\n50\n",
         {
             {0, {100}, "          .100"},
             {-1, {}, ""},
             {0, {200}, "          .200"},
             {1, {50, 250}, "          .250"},
         }},
        {"a new arc in the middle of an arc", "2&1000\n10\n0&7\n8\n",
         {
             {0, {1000}, "         1.000"},
             {1, {10, 1010}, "         1.010"},
             {0, {7}, "          .007"},
             {0, {8}, "          .008"},
         }},
    };
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        d.type_count = 1;
        feed(c.fields);
        for (size_t n = 0; n < c.epochs.size(); ++n) {
            SCOPED_TRACE("epoch " + std::to_string(n + 1));
            const ArcEpoch& want = c.epochs[n];
            EXPECT_EQ(decode_lines({static_cast<int16_t>(n == 0 ? -1 : 0)}), std::string(want.line) + "\n");
            const DataArc& e = arc_row(d.cur_arcs, 0, d.type_count)[0];
            if (want.order < 0) {
                EXPECT_LT(e.arc_order, 0);
            } else {
                EXPECT_EQ(e.order, want.order);
                for (size_t k = 0; k < want.levels.size(); ++k) {
                    EXPECT_EQ(value_of(e, static_cast<int>(k)), want.levels[k]) << "level " << k;
                }
            }
            rotate_epoch_state(d);
        }
    }
}

// A satellite with six types: trailing blanks and blank
// observations are cut from each line, so the second line is empty.
TEST_F(Observations, SixTypesOnTwoLines) {
    d.type_count = 6;
    // Fields: 23619095.450, blank, -0.005, 0.000, blank, blank; flag text " 6".
    feed(std::string("0&23619095450") + " " + "" + " " + "0&-5" + " " + "0&0" + " " + "" + " " + "" +
         " " + " 6" + "\n");
    std::string first = "  23619095.450 6" + std::string(16, ' ') + "         -.005  " + "          .000";
    ASSERT_EQ(first.size(), 62u);
    EXPECT_EQ(decode_lines({-1}), first + "\n\n");
}

// Flags of a new satellite are its flag text; those of a continuing one a
// text difference against the previous epoch's, where a blank observation
// has left blanks.
TEST_F(Observations, FlagsAcrossEpochs) {
    d.type_count = 2;
    feed("0&1000 0&2000 &234\n5 6  &9\n7\n8 0&1\n");
    const char* const lines[] = {
        "         1.000&2         2.00034",
        "          .005&           .00694",
        "          .007&",
        "          .008&           .001",
    };
    const char* const carried[] = {"&234", "& 94", "&   ", "&   "};
    for (size_t n = 0; n < 4; ++n) {
        SCOPED_TRACE("epoch " + std::to_string(n + 1));
        EXPECT_EQ(decode_lines({static_cast<int16_t>(n == 0 ? -1 : 0)}), std::string(lines[n]) + "\n");
        EXPECT_EQ(std::string(d.cur_flags[0], 4), carried[n]);
        rotate_epoch_state(d);
    }
}

// Satellites listed in another order continue from their own slots.
TEST_F(Observations, SatellitesChangeOrder) {
    d.type_count = 1;
    feed("1&1000 1\n1&2000 2\n5\n1&7\n3\n");
    EXPECT_EQ(decode_lines({-1, -1}), "         1.0001\n         2.0002\n");
    rotate_epoch_state(d);
    // Now: the second satellite first, a new one, then the first.
    EXPECT_EQ(decode_lines({1, -1, 0}), "         2.0052\n          .007\n         1.0031\n");
}

// A value whose whole part no longer fits the field, or an upper part of 32
// bits, is refused: it is never printed wrapped or with the field widened.
TEST_F(Observations, ValuesBeyondTheFieldAreRefused) {
    struct RangeCase {
        const char* name;
        std::string lines;  // one data line per epoch, one type; the last one is refused
        Failure failure;
    };
    const RangeCase cases[] = {
        {"a sum above the largest upper part", "1&2147483647999\n1\n", at_line(DATA_RANGE, 8, "1")},
        {"a sum below the field's width", "1&-999999999999\n-1\n", at_line(DATA_RANGE, 8, "-1")},
        {"a value text beyond 32 bits", "0&2147483648000\n", at_line(DATA_RANGE, 7, "0&2147483648000")},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        feed(c.lines);
        d.type_count = 1;
        d.line_number = 6;
        const size_t epochs = static_cast<size_t>(std::count(c.lines.begin(), c.lines.end(), '\n'));
        for (size_t n = 0; n + 1 < epochs; ++n) {
            decode_lines({static_cast<int16_t>(n == 0 ? -1 : 0)});
            rotate_epoch_state(d);
        }
        const std::vector<int16_t> slots = {static_cast<int16_t>(epochs == 1 ? -1 : 0)};
        start_lines(slots);
        EXPECT_FALSE(decode_data(d, slots.data()));
        EXPECT_TRUE(has_failed(d, c.failure));
    }
}

// ---------------------------------------------------------------------------
// The messages of the fast readers. The portable and the vector reader take a
// data line where it stands in the input block, parse and integrate it in one
// pass and leave every line they do not accept to the careful reader. Every
// message must still quote the line as the careful reader holds it in
// data_buf: a missing data line the previous one, even when that one was
// read in place, in an earlier piece of the input, or before the next
// epoch's epoch and clock lines; a value that leaves its field after
// integration the line it stands in; and the errors of a line a fast reader
// gave up on, as the careful reader quotes them. Each case runs whole
// conversions through the public API with each reader, the input in pieces
// that end just after, inside and just before the line that matters, both
// copied by the decoder and put into its block; the latter with an output
// buffer small enough for one step a call, so that the block moves its
// unread input to its front between any two steps, while the last data line
// may still stand in it.

// The readers, each compared with the careful one on the whole input.
const struct {
    const char* name;
    DataLinePath path;
} READERS[] = {{"careful", DataLinePath::careful}, {"best", DataLinePath::best}, {"portable", DataLinePath::portable}};

// Epoch lines: the first, initialising, with one or two satellites; then a
// text difference that sets the seconds to n.
const std::string EPOCH_1SAT = "&24  1  1  0  0  0.0000000  0  1G01";
const std::string EPOCH_2SAT = "&24  1  1  0  0  0.0000000  0  2G01G02";
std::string next_epoch(int n) { return std::string(17, ' ') + static_cast<char>('0' + n); }

struct QuoteCase {
    const char* name;
    int types;
    std::vector<std::string> body;  // the lines after the header
    bool final_newline;             // false: the input ends inside its last line
    size_t key;                     // the line of `body` that matters: quoted, or holding the error
    Failure failure;                // what the careful reader reports
};

// The careful reader given the whole input reports the case's error; every
// reader, with pieces ending where the key line starts and ends, gives the
// same text and error.
void expect_messages(const std::vector<QuoteCase>& cases) {
    for (const QuoteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string header = crxw::compact_header(c.types);
        std::string input = header;
        size_t key_begin = 0;
        size_t key_end = 0;
        for (size_t k = 0; k < c.body.size(); ++k) {
            if (k == c.key) key_begin = input.size();
            input += c.body[k];
            if (k + 1 < c.body.size() || c.final_newline) input += "\n";
            if (k == c.key) key_end = input.size();
        }
        ASSERT_LT(c.key, c.body.size());
        std::vector<size_t> pieces = {0, key_end, key_end - 1, key_begin, key_begin + 1, 64, 7};
        if (!c.final_newline) {
            // Pieces whose last one, shorter, holds the end of the line
            // before the cut one and ends just before a newline that a
            // piece before it left in the block, past the input: a reader
            // that looks past the input must not take that for the end of
            // the cut line.
            const size_t n = input.size();
            const size_t last_start = input.rfind('\n') + 1;
            for (size_t piece = 2; piece < n; ++piece) {
                if (input[n - piece] == '\n' && (n - 1) / piece * piece < last_start) {
                    pieces.push_back(piece);
                    break;
                }
            }
            EXPECT_EQ(pieces.size(), 8u) << "no such piece size";
        }
        const Conversion whole = convert_in_pieces(input, 0, Feed::copied, DataLinePath::careful);
        EXPECT_EQ(whole.status, VORLANX_FAILED);
        EXPECT_EQ(whole.code, c.failure.code);
        EXPECT_EQ(whole.line, c.failure.line);
        EXPECT_EQ(whole.message, c.failure.message);
        for (size_t piece : pieces) {
            for (Feed feed : {Feed::copied, Feed::in_place}) {
                SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes (0: one piece)" +
                             (feed == Feed::in_place ? " put in place" : " copied") + "; key line at bytes " +
                             std::to_string(key_begin) + " to " + std::to_string(key_end));
                for (const auto& reader : READERS) {
                    SCOPED_TRACE(std::string("reader ") + reader.name);
                    const Conversion got = convert_in_pieces(input, piece, feed, reader.path,
                                                             feed == Feed::in_place ? 1000 : size_t{1} << 16);
                    EXPECT_EQ(got.status, whole.status);
                    EXPECT_EQ(got.text, whole.text);
                    EXPECT_EQ(got.code, whole.code);
                    EXPECT_EQ(got.line, whole.line);
                    EXPECT_EQ(got.message, whole.message);
                }
            }
        }
    }
}

// The new satellites' lines of the first epoch go to the careful reader; the
// continuing ones after them are the fast readers' lines.
TEST(FastReaderMessages, MissingDataLineQuotesThePreviousOne) {
    const std::string init1 = "3&23619095450 3&-1234";
    const std::string init2 = "3&1000 3&2000";
    const std::string init12 = crxw::repeated_fields("3&11111111111", 12);  // 167 characters
    expect_messages({
        {"missing in the same epoch; the previous line's first field split", 2,
         {EPOCH_2SAT, "", init1, init2, next_epoch(1), "", "1234 -15", "5 6", next_epoch(2), "", "-98765 4 12"},
         true, 10, truncated(17, "-98")},
        {"missing in the next epoch, after its epoch line and clock line", 2,
         {EPOCH_2SAT, "3&123456789", init1, init2, next_epoch(1), "7", "1234 -15", "12345678 6", next_epoch(2),
          "-3"},
         true, 7, truncated(16, "12345")},
        {"the previous line begins with a blank field", 2,
         {EPOCH_2SAT, "", init1, init2, next_epoch(1), "", "1234 -15", " 6", next_epoch(2), ""}, true, 7,
         truncated(16, "")},
        {"the previous line starts a new arc in its first field", 2,
         {EPOCH_2SAT, "", init1, init2, next_epoch(1), "", "2&-1234 5"}, true, 6, truncated(13, "2&-1")},
        {"the previous line has three characters in its first field", 2,
         {EPOCH_2SAT, "", init1, init2, next_epoch(1), "", "-12 5"}, true, 6, truncated(13, "-12")},
        {"the previous line, of 12 fields, is longer than 127 characters", 12,
         {EPOCH_2SAT, "", init12, init12, next_epoch(1), "", crxw::repeated_fields("12345678901", 12)}, true, 6,
         truncated(14, "12345678")},
        {"the missing line is cut short: it is quoted as far as it goes", 2,
         {EPOCH_2SAT, "", init1, init2, next_epoch(1), "", "1234 -15", "5 6"}, false, 6, truncated(13, "5 6")},
        // Without types a data line is all flag text: the previous one is
        // quoted whole. With one type its first field is cut as ever.
        {"no types: the previous line, read in place, quoted whole", 0,
         {EPOCH_1SAT, "", "  12", next_epoch(1), "", "                3", next_epoch(2), ""}, true, 5,
         truncated(14, "                3")},
        {"one type: the previous line, read in place, cut after its first field", 1,
         {EPOCH_1SAT, "", "1&5 1", next_epoch(1), "", "3&1000 3", next_epoch(2), ""}, true, 5,
         truncated(14, "3&1")},
    });
}

// The fast readers parse and integrate such a line and find the value beyond
// the 14 columns only as they print it.
TEST(FastReaderMessages, ValueBeyondTheFieldQuotesItsLine) {
    std::string wide = "3&7";
    for (int k = 1; k < 11; ++k) wide += " 12345678901";
    wide += " 1000";  // 128 characters
    expect_messages({
        {"the first field passes the largest upper part", 2,
         {EPOCH_1SAT, "", "1&2147483647000 1&5", next_epoch(1), "", "1000 1"}, true, 5,
         at_line(DATA_RANGE, 11, "1")},
        {"the second field falls below the field's width", 2,
         {EPOCH_1SAT, "", "1&0 1&-999999999000", next_epoch(1), "", "-12345 -1000"}, true, 5,
         at_line(DATA_RANGE, 11, "-12")},
        {"the first field of three characters is quoted whole", 2,
         {EPOCH_1SAT, "", "1&0 1&2147483647999", next_epoch(1), "", "999 1"}, true, 5,
         at_line(DATA_RANGE, 11, "999")},
        {"in the second satellite's line, with a difference of 13 digits", 2,
         {EPOCH_2SAT, "", "1&5 1&5", "1&5 1&1000", next_epoch(1), "", "5 5", "-5 2147483647000"}, true, 7,
         at_line(DATA_RANGE, 13, "-5")},
        {"the 12th field of a line of 128 characters", 12,
         {EPOCH_1SAT, "", crxw::repeated_fields("1&5", 11) + " 1&2147483647000", next_epoch(1), "", wide}, true, 5,
         at_line(DATA_RANGE, 12, "3&7")},
    });
}

// Lines the fast readers leave to the careful reader, which decides the error
// and its quote: the field itself for 19 and for a value text beyond 32 bits
// (20), the first field for 7, 11 and 12 (split after the first field), the
// line up to its NUL byte for 13.
TEST(FastReaderMessages, ErrorsOfLinesTheFastReadersGiveUp) {
    std::string third(41, ' ');  // the second epoch, with a third satellite
    third[17] = '1';
    third[31] = '3';
    third.replace(38, 3, "G03");
    std::string nul_line = "12";
    nul_line += '\0';
    nul_line += " 5";
    const std::vector<std::string> start = {EPOCH_1SAT, "", "1&5 1&5", next_epoch(1), ""};
    auto after_start = [&](std::vector<std::string> lines) {
        std::vector<std::string> body = start;
        body.insert(body.end(), lines.begin(), lines.end());
        return body;
    };
    expect_messages({
        {"19: a letter after the digits", 2, after_start({"12x 5"}), true, 5, at_line(DATA_NUMBER, 11, "12x")},
        {"19: a minus sign alone", 2, after_start({"- 5"}), true, 5, at_line(DATA_NUMBER, 11, "-")},
        {"19: in the second field", 2, after_start({"1234 5y"}), true, 5, at_line(DATA_NUMBER, 11, "5y")},
        {"7: order 6 in the first field", 2, after_start({"6&5 1"}), true, 5, at_line(DIFF_ORDER, 11, "6&5")},
        {"7: order 6 in the second field", 2, after_start({"12345 6&5"}), true, 5, at_line(DIFF_ORDER, 11, "12")},
        {"11: a new satellite continues an arc", 2,
         {EPOCH_2SAT, "", "1&5 1&5", "1&5 1&5", third, "", "5 5", "5 5", "-12345 5"}, true, 8,
         at_line(NEW_SATELLITE, 14, "-12345")},
        {"12: the field was blank in the previous epoch", 2,
         {EPOCH_1SAT, "", "1&5", next_epoch(1), "", "-7654321 8"}, true, 5, at_line(BLANK_BEFORE, 11, "-7654")},
        {"20: a value text beyond 32 bits", 2, after_start({"2147483648000 5"}), true, 5,
         at_line(DATA_RANGE, 11, "2147483648000")},
        {"20: a negative value text beyond 32 bits in the second field", 2, after_start({"5 -2147483649000"}),
         true, 5, at_line(DATA_RANGE, 11, "-2147483649000")},
        {"13: a NUL byte in the line", 2, after_start({nul_line, next_epoch(2), ""}), true, 5, too_long(11, "12")},
    });
}

// Data lines of one look and of several: every field width from one digit
// to eight (blanks after the fields then fall on every column, the last of a
// look among them), signs, fixed blank fields, arcs started again midway
// (lines that are not plain), a flag text, and a line that ends after half
// its fields, so that the fields after it end in columns past the line and
// past its looks. Every reader, whole and in pieces, gives the careful
// reader's text.
TEST(FastReaderLines, LinesOfSeveralLooksAsTheCarefulReaderReadsThem) {
    for (const int types : {12, 13, 40, 64}) {
        SCOPED_TRACE(std::to_string(types) + " types");
        const auto blank = [](int j) { return j % 7 == 3; };
        std::string input = crxw::compact_header(types) + EPOCH_1SAT + "\n\n";
        std::string first;
        for (int j = 0; j < types; ++j) {
            if (j > 0) first += ' ';
            if (!blank(j)) first += "3&" + std::to_string(1000 + j);
        }
        input += first + "\n";
        for (int n = 1; n <= 10; ++n) {
            const int width = n <= 8 ? n : 1 + (n % 8);
            std::string line;
            const int fields = n == 10 ? types / 2 : types;
            for (int j = 0; j < fields; ++j) {
                if (j > 0) line += ' ';
                if (blank(j)) continue;
                if (n == 9 && j % 11 == 5) line += "2&";
                if ((j + n) % 3 == 0) line += '-';
                line += std::string(static_cast<size_t>(width), static_cast<char>('1' + (j + n) % 9));
            }
            if (n == 7) line += "  1  2 3";
            input += next_epoch(n % 10) + "\n\n" + line + "\n";
        }
        const Conversion whole = convert_in_pieces(input, 0, Feed::copied, DataLinePath::careful);
        ASSERT_EQ(whole.status, VORLANX_FINISHED) << whole.message;
        for (size_t piece : {size_t{0}, size_t{1}, size_t{61}, size_t{200}}) {
            for (const auto& reader : READERS) {
                SCOPED_TRACE(std::string("reader ") + reader.name + ", pieces of " + std::to_string(piece));
                const Conversion got = convert_in_pieces(input, piece, Feed::copied, reader.path);
                EXPECT_EQ(got.status, whole.status);
                EXPECT_EQ(got.text, whole.text);
            }
        }
    }
}

// Plain lines of many types that end at each column around the end of the
// first 64 characters and, with more types, the end of the first 128, their
// fields starting at every column of seven: with the fields they leave out
// after their last digit, with blank fields among theirs, or with a flag
// text after the fields they leave out; and lines of every field and a flag
// text that reaches past the first look. Each line follows a first epoch
// that starts the arcs of its fields; every reader reads it as the careful
// reader does.
TEST(FastReaderLines, LinesEndingAroundEachLookAsTheCarefulReaderReadsThem) {
    int cases = 0;
    const auto expect_as_careful = [&cases](int types, const std::string& first, const std::string& line) {
        std::string input = crxw::compact_header(types) + EPOCH_1SAT + "\n\n" + first + "\n";
        for (int n = 1; n <= 3; ++n) input += next_epoch(n) + "\n\n" + line + "\n";
        const Conversion whole = convert_in_pieces(input, 0, Feed::copied, DataLinePath::careful);
        ASSERT_EQ(whole.status, VORLANX_FINISHED) << whole.message;
        for (size_t piece : {size_t{0}, size_t{61}}) {
            for (const auto& reader : READERS) {
                SCOPED_TRACE(std::string("reader ") + reader.name + ", pieces of " + std::to_string(piece));
                const Conversion got = convert_in_pieces(input, piece, Feed::copied, reader.path);
                EXPECT_EQ(got.status, whole.status);
                EXPECT_EQ(got.text, whole.text);
            }
        }
        ++cases;
    };
    for (const int types : {14, 26, 32}) {
        std::vector<unsigned> lengths;
        for (unsigned length = 56; length <= 66; ++length) lengths.push_back(length);
        for (unsigned length = 118; types > 14 && length <= 130; ++length) lengths.push_back(length);
        for (const unsigned length : lengths) {
            for (unsigned lead = 1; lead <= 7; ++lead) {
                for (const int form : {0, 1, 2}) {  // fields alone, with blank ones, with a flag text
                    SCOPED_TRACE(std::to_string(types) + " types, " + std::to_string(length) +
                                 " characters, first field of " + std::to_string(lead) + ", form " +
                                 std::to_string(form));
                    // A first field of `lead` characters, then fields of six
                    // (some with a sign), and a last one that fills the line
                    // to its length; a blank field is a blank alone.
                    const std::string flags = form == 2 ? "  1 5" : "";
                    const size_t room_for_fields = length - flags.size();
                    std::string line(lead, '5');
                    std::string first = "3&1000";
                    int fields = 1;
                    while (room_for_fields - line.size() > 9) {
                        line += ' ';
                        first += ' ';
                        if (form == 1 && fields % 4 == 2) {
                            line += ' ';
                            first += ' ';
                            ++fields;
                        }
                        const bool negative = fields % 3 == 1;
                        if (negative) line += '-';
                        line.append(negative ? 5 : 6, '4');
                        first += "3&1000";
                        ++fields;
                    }
                    line += ' ';
                    first += " 3&1000";
                    line.append(room_for_fields - line.size(), '7');
                    ++fields;
                    ASSERT_LT(fields, types);
                    if (form == 2) {
                        // The flag text follows the fields left out, each a blank.
                        line.append(static_cast<size_t>(types - fields), ' ');
                        line += flags;
                    }
                    expect_as_careful(types, first, line);
                }
            }
        }
    }
    // Every field in the first look, and a flag text of two characters a
    // type that ends in the second.
    for (unsigned flag_length = 10; flag_length <= 26; ++flag_length) {
        SCOPED_TRACE("a flag text of " + std::to_string(flag_length));
        std::string line = "-1";
        for (int j = 1; j < 13; ++j) {
            line += ' ';
            line += std::to_string(100 + j);
        }
        line += ' ';
        for (unsigned k = 0; k < flag_length; ++k) line += k % 3 == 2 ? '7' : ' ';
        expect_as_careful(13, crxw::repeated_fields("3&1000", 13), line);
    }
    EXPECT_EQ(cases, (11 + 2 * (11 + 13)) * 7 * 3 + 17);
}

// Every reader lays out the values at each edge of their count of digits and
// of their highest bit (each power of ten and of two, and one less), of
// either sign, as the careful reader does. After a first epoch that starts
// their arcs, differences of 0 keep them, in lines that the fast readers
// take.
TEST(FastReaderLines, ValuesAtEveryEdgeOfTheirDigitsAsTheCarefulReaderLaysThemOut) {
    std::vector<int64_t> magnitudes = {2147483647999};
    for (int64_t power = 1; power <= 1000000000000; power *= 10) magnitudes.insert(magnitudes.end(), {power - 1, power});
    for (int bit = 0; bit <= 41; ++bit) magnitudes.insert(magnitudes.end(), {(int64_t{1} << bit) - 1, int64_t{1} << bit});
    std::vector<int64_t> values;
    for (const int64_t magnitude : magnitudes) {
        if (magnitude <= 2147483647999) values.push_back(magnitude);
        if (magnitude > 0 && magnitude <= 999999999999) values.push_back(-magnitude);
    }
    constexpr size_t TYPES = 12;
    for (size_t first = 0; first < values.size(); first += TYPES) {
        std::string starts;
        std::string zeros;
        for (size_t j = first; j < first + TYPES; ++j) {
            if (j > first) {
                starts += ' ';
                zeros += ' ';
            }
            starts += "3&" + std::to_string(values[j < values.size() ? j : 0]);
            zeros += '0';
        }
        std::string input = crxw::compact_header(TYPES) + EPOCH_1SAT + "\n\n" + starts + "\n";
        for (int n = 1; n <= 4; ++n) input += next_epoch(n) + "\n\n" + zeros + "\n";
        SCOPED_TRACE("values from " + std::to_string(values[first]));
        const Conversion whole = convert_in_pieces(input, 0, Feed::copied, DataLinePath::careful);
        ASSERT_EQ(whole.status, VORLANX_FINISHED) << whole.message;
        for (const auto& reader : READERS) {
            SCOPED_TRACE(std::string("reader ") + reader.name);
            const Conversion got = convert_in_pieces(input, 0, Feed::copied, reader.path);
            EXPECT_EQ(got.status, whole.status);
            EXPECT_EQ(got.text, whole.text);
        }
    }
}

}  // namespace
