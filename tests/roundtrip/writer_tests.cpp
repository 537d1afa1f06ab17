// writer_tests.cpp - the test-side writer is the oracle of the round trip, so
// its own output is checked here against texts written by hand from the
// format rules, and then fed to the built converter.
#include "compact_writer.h"
#include "random_rinex.h"
#include "roundtrip_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// These two lines stand before the RINEX header in every hand-written compact text. The writer's
// output is compared whole, so the program name and the date must match what it prints byte for
// byte.
const std::string COMPACT_HEAD =
    "1.0                 COMPACT RINEX FORMAT                    CRINEX VERS   / TYPE\n"
    "crxw test writer 1.0                    01-Jan-25 00:00     CRINEX PROG / DATE\n";
const std::string VERSION = "     2.11           OBSERVATION DATA    G (GPS)             RINEX VERSION / TYPE\n";
const std::string END = "                                                            END OF HEADER\n";

// Pads the text to 60 columns so that the label starts in column 61. Six columns of count and nine
// codes of six columns fill the 60 exactly; longer text would be cut by resize. A continuation
// record is made by leaving the six count columns blank.
std::string types(const char* count_and_codes) {
    std::string line = count_and_codes;
    line.resize(60, ' ');
    return line + "# / TYPES OF OBSERV\n";
}

// Puts the clock field at column 69: an epoch line of 35 characters with one satellite gets 33
// blanks first. The line must not be longer than 68 characters, because the unsigned subtraction
// would wrap to a huge count. It also must come without its newline, which is added here.
std::string with_clock(const std::string& epoch_line, const char* clock) {
    return epoch_line + std::string(68 - epoch_line.size(), ' ') + clock + "\n";
}

TEST(Writer, FormatsFieldsAsTheOutputRulesGive) {
    struct Obs {
        int64_t value;
        char lli, ssi;
        const char* field;
    };
    // Values are whole thousandths, printed in 14 columns and followed by the two flag characters,
    // 16 in all. A zero before the decimal point is left out, so -5 gives -.005 and 0 gives .000.
    // The last value is one thousandth below 2147483646.000, which the refusal test further down
    // expects to be out of range.
    const std::vector<Obs> observations = {
        {23619095450, ' ', ' ', "  23619095.450  "}, {-5, ' ', ' ', "         -.005  "},
        {5, ' ', ' ', "          .005  "},          {0, ' ', ' ', "          .000  "},
        {-1234, ' ', ' ', "        -1.234  "},      {-4700, ' ', ' ', "        -4.700  "},
        {4700, ' ', ' ', "         4.700  "},       {23619095450, ' ', '6', "  23619095.450 6"},
        {-999999999999, '1', '9', "-999999999.99919"}, {2147483645999, ' ', ' ', "2147483645.999  "},
    };
    for (const Obs& o : observations) {
        SCOPED_TRACE(o.value);
        EXPECT_EQ(crxw::format_observation(o.value, o.lli, o.ssi), o.field);
    }
    struct Clock {
        int64_t ns;
        const char* field;
    };
    // Values are whole nanoseconds in 12 columns. For -5 the whole part is zero and has no sign of
    // its own, so the minus must be taken from the full value. -99999995 checks that the fraction
    // keeps its leading zero, and the two values of eleven and ten digits fill the field to its
    // first column.
    const std::vector<Clock> clocks = {
        {1200345678, " 1.200345678"}, {-1200345678, "-1.200345678"}, {-5, " -.000000005"},
        {5, "  .000000005"},          {0, "  .000000000"},           {-99999995, " -.099999995"},
        {99999995, "  .099999995"},   {-200000001, " -.200000001"},  {-100000000, " -.100000000"},
        {500000000, "  .500000000"},  {99999999999, "99.999999999"}, {-9999999999, "-9.999999999"},
    };
    for (const Clock& c : clocks) {
        SCOPED_TRACE(c.ns);
        EXPECT_EQ(crxw::format_clock(c.ns), c.field);
    }
}

// One satellite, two types, six epochs: an L1 arc of order 3 (the values of
// the format's worked example and one more), a C1 arc broken by a blank, a
// clock arc with an epoch without clock offset, and flags that are set,
// kept, replaced and cleared.
TEST(Writer, WritesTheDifferencesOfAHandWorkedFile) {
    const std::string e1 = " 96  3 14  0  0  0.0000000  0  1G01";
    const std::string e2 = " 96  3 14  0  0 30.0000000  0  1G01";
    const std::string e3 = " 96  3 14  0  1  0.0000000  0  1G01";
    const std::string e4 = " 96  3 14  0  1 30.0000000  0  1G01";
    const std::string e5 = " 96  3 14  0  2  0.0000000  0  1G01";
    const std::string e6 = " 96  3 14  0  2 30.0000000  0  1G01";
    const std::string header = VERSION + types("     2    L1    C1") + END;
    // The input is deliberately not canonical: some clocks have a zero before the point, some
    // lines end in blanks, and in the third epoch the blank C1 carries a loss-of-lock flag of 1.
    // The expected text drops all of these.
    const std::string rinex = header +
        with_clock(e1, " 0.123456789") + "  23619095.450 6       100.000\n" +
        with_clock(e2, " 0.123456889") + "  23619096.68416       100.000  \n" +
        with_clock(e3, "  .123457089") + "  23619097.920 5              1 \n" +
        with_clock(e4, " 0.123457389") + "  23619099.158 5       100.250\n" +
        e5 + "\n" + "  23619100.398 5       100.500\n" +
        with_clock(e6, " 0.000000100") + "  23619101.640 5       100.750\n";
    // L1 starts with 3&23619095450 and then holds 1234 (first difference), 2 (1236 - 1234), and 0
    // for each third difference. C1 is empty in epoch 3, so it restarts with 3&100250 and goes on
    // with 250 and 0. The clock gives 100, 100, 0, then an empty line, then the restart 3&100. In
    // epoch lines and flags a blank means unchanged and & means cleared: the flags 16 followed by
    // a 5 alone are written &5.
    const std::string compact = COMPACT_HEAD + header +
        "&96  3 14  0  0  0.0000000  0  1G01\n3&123456789\n3&23619095450 3&100000  6\n"
        "                3\n100\n1234 0 1\n"
        "              1 &\n100\n2  &5\n"
        "                3\n0\n0 3&100250\n"
        "              2 &\n\n0 250\n"
        "                3\n3&100\n0 0\n";
    // The same epochs as the converter must print them: no zero before the point, no trailing
    // blanks, and nothing at all for the blank C1 of the third epoch, not even its flag.
    const std::string expected = header +
        with_clock(e1, "  .123456789") + "  23619095.450 6       100.000\n" +
        with_clock(e2, "  .123456889") + "  23619096.68416       100.000\n" +
        with_clock(e3, "  .123457089") + "  23619097.920 5\n" +
        with_clock(e4, "  .123457389") + "  23619099.158 5       100.250\n" +
        e5 + "\n" + "  23619100.398 5       100.500\n" +
        with_clock(e6, "  .000000100") + "  23619101.640 5       100.750\n";

    std::string written;
    std::string error;
    ASSERT_TRUE(crxw::rinex_to_compact(rinex, written, crxw::WriterOptions{}, &error)) << error;
    EXPECT_EQ(written, compact);
    EXPECT_EQ(crxw::canonical_rinex(rinex), expected);
    // The converter gets the hand-written text, not the writer's output, so a mistake shared by
    // writer and converter cannot hide here.
    crxw::ProcessResult r = roundtrip::convert(compact);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
}

// Eleven types, their list in the header on a record with the count and a
// continuation record; an event whose special records change to ten types
// over two records, and one whose lone continuation record keeps the ten.
// Data lines of 10 and 11 fields, observation lines of five fields, flags of
// the eleventh type, a type blank in one epoch and restarted in the next.
TEST(Writer, WritesAHandWorkedFileOfMoreThanNineTypes) {
    const std::string e1 = " 96  3 14  0  0  0.0000000  0  1G01";
    const std::string e2 = " 96  3 14  0  0 30.0000000  0  1G01";
    const std::string e3 = " 96  3 14  0  1  0.0000000  0  1G01";
    const std::string e4 = " 96  3 14  0  1 30.0000000  0  1G01";
    // Nine codes fill the first record, so the tenth stands on a second one whose count columns
    // are blank.
    const std::string ten = types("    10    L1    L2    C1    P1    P2    D1    D2    S1    S2") +
                            types("          L5");
    const std::string lone = types("          C5");
    const std::string comment = "TYPES CHANGE                                                COMMENT\n";
    const std::string header = VERSION + types("    11    L1    L2    C1    P1    P2    D1    D2    S1    S2") +
                               types("          L5    C5") + END;
    // The flag 4 stands in column 29 and the number of special records in columns 30 to 32. Three
    // records follow here: the comment and the two records of the new list.
    const std::string event_a = "                            4  3\n";
    const std::string event_b = "                            4  1\n";
    // Eleven types at five fields a line take three lines per satellite. The seventh type is blank
    // in the first epoch and present in the second.
    const std::string epochs_11 =
        e1 + "\n" +
        "         1.000 5         2.000           3.000           4.000           5.000\n"
        "         6.000                           8.000           9.000          10.000\n"
        "        11.00017\n" +
        e2 + "\n" +
        "         1.001 5         2.000           3.000           4.000           5.000\n"
        "         6.000           7.000           8.000           9.000          10.000\n"
        "        11.000 7\n";
    const std::string epoch_3 =
        e3 + "\n" +
        "         -.500           2.000           3.000           4.000           5.000\n"
        "         6.000           7.000           8.000           9.000          10.000\n";
    const std::string epoch_4 =
        with_clock(e4, "  .000000100") +
        "         1.000           2.000 9         3.000           4.000           5.000\n"
        "         6.000           7.000           8.000           9.000\n";
    // The canonical form of each record is the record itself here.
    const std::string rinex = header + epochs_11 + event_a + comment + ten + epoch_3 + event_b + lone + epoch_4;
    // The two blanks after 3&6000 enclose the empty seventh field, which later starts with 3&7000.
    // Flags follow the last field in two columns per type, so those of the eleventh type are
    // columns 21 and 22: 17 becomes blank and 7 through a single & in column 21. After each event
    // the epoch line is written in full behind an &, and arcs and flags start afresh: the 5 of L1
    // is gone in epoch 3 without an & to clear it.
    const std::string compact = COMPACT_HEAD + header +
        "&96  3 14  0  0  0.0000000  0  1G01\n\n"
        "3&1000 3&2000 3&3000 3&4000 3&5000 3&6000  3&8000 3&9000 3&10000 3&11000  5                  17\n"
        "                3\n\n"
        "1 0 0 0 0 0 3&7000 0 0 0 0                     &\n"
        "&                           4  3\n" + comment + ten +
        "&96  3 14  0  1  0.0000000  0  1G01\n\n"
        "3&-500 3&2000 3&3000 3&4000 3&5000 3&6000 3&7000 3&8000 3&9000 3&10000\n"
        "&                           4  1\n" + lone +
        "&96  3 14  0  1 30.0000000  0  1G01\n3&100\n"
        "3&1000 3&2000 3&3000 3&4000 3&5000 3&6000 3&7000 3&8000 3&9000     9\n";

    std::string written;
    std::string error;
    crxw::CompactLayout layout;
    ASSERT_TRUE(crxw::rinex_to_compact(rinex, written, crxw::WriterOptions{}, &error, &layout)) << error;
    EXPECT_EQ(written, compact);
    EXPECT_EQ(layout.canonical, rinex);
    // Spaced out with trailing blanks, every record and line reads the same.
    std::string padded;
    // Lines are only lengthened, since resize would cut one of more than 80 characters. The text
    // must end with a newline: without it find returns npos, end + 1 wraps to 0 and the loop
    // starts over.
    for (size_t at = 0; at < rinex.size();) {
        size_t end = rinex.find('\n', at);
        std::string line = rinex.substr(at, end - at);
        if (line.size() < 80) line.resize(80, ' ');
        padded += line + "\n";
        at = end + 1;
    }
    EXPECT_EQ(crxw::canonical_rinex(padded), rinex);
    crxw::ProcessResult r = roundtrip::convert(compact);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, rinex);
}

// Files the generator does not make, with their output written by hand; each
// goes through the writer with plain and with varied choices.
TEST(Writer, HandWrittenEdgeCasesRoundTrip) {
    struct Case {
        const char* what;
        std::string rinex;
        std::string expected;
    };
    const std::string e1 = " 96  3 14  0  0  0.0000000  0  2G01G01";
    const std::string e2 = " 96  3 14  0  0 30.0000000  0  2G01G01";
    // With no types an epoch has no data lines, so the next epoch line follows at once, and only
    // the clock's spelling changes between input and expected text.
    const std::vector<Case> cases = {
        {"no observation types: epoch lines only",
         VERSION + types("     0") + END + e1 + "\n" + with_clock(e2, "-0.000000001"),
         VERSION + types("     0") + END + e1 + "\n" + with_clock(e2, " -.000000001")},
        // The second G01 continues the arc of the first one listed before.
        {"a satellite listed twice",
         VERSION + types("     1    L1") + END + e1 + "\n         1.000\n         2.000\n" + e2 +
             "\n         1.001\n         2.002\n",
         VERSION + types("     1    L1") + END + e1 + "\n         1.000\n         2.000\n" + e2 +
             "\n         1.001\n         2.002\n"},
        {"a cycle-slip epoch first",
         VERSION + types("     1    L1") + END + " 96  3 14  0  0  0.0000000  6  1G01\n        -0.500 1\n" +
             " 96  3 14  0  0 30.0000000  0  1G01\n        -0.250\n",
         VERSION + types("     1    L1") + END + " 96  3 14  0  0  0.0000000  6  1G01\n         -.500 1\n" +
             " 96  3 14  0  0 30.0000000  0  1G01\n         -.250\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(crxw::canonical_rinex(c.rinex), c.expected);
        // Variant 0 uses order 0 and plain spelling, 1 order 5 with varied spelling, 2 random
        // orders with plain spelling, and 3 random orders, varied spelling and a restart
        // probability of one half.
        for (int variant = 0; variant < 4; ++variant) {
            SCOPED_TRACE(variant);
            crxw::WriterOptions options;
            options.seed = static_cast<uint64_t>(variant);
            options.max_order = variant == 0 ? 0 : 5;
            options.random_orders = variant >= 2;
            options.vary_encoding = variant % 2 == 1;
            options.reinit_probability = variant == 3 ? 0.5 : 0.0;
            std::string compact;
            std::string error;
            ASSERT_TRUE(crxw::rinex_to_compact(c.rinex, compact, options, &error)) << error;
            crxw::ProcessResult r = roundtrip::convert(compact);
            EXPECT_EQ(r.exit_status, 0) << r.err;
            // The compact text may differ between variants and is not compared; the RINEX text
            // that comes back must be the same for all four.
            EXPECT_EQ(r.out, c.expected);
        }
    }
}

TEST(Writer, RefusesWhatTheCompactFormCannotCarry) {
    const std::string header = VERSION + types("     1    L1") + END;
    const std::string epoch = " 96  3 14  0  0  0.0000000  0  1G01\n";
    // A well-formed epoch of 31 satellites, so that only their number can be refused. The
    // identifiers stand twelve to a line, and the continuation lines begin with 32 blanks, giving
    // lines of 12, 12 and 7.
    std::string thirty_one = " 96  3 14  0  0  0.0000000  0 31";
    for (int i = 1; i <= 31; ++i) {
        char id[8];
        std::snprintf(id, sizeof id, "G%02d", i);
        thirty_one += id;
        if (i == 12 || i == 24) thirty_one += "\n" + std::string(32, ' ');
    }
    struct Case {
        std::string rinex;
        const char* reason;
    };
    // Each input is meant to fail for its own reason, so the order of the checks matters: the
    // headers with 65 or -1 types also lack END OF HEADER, yet the count must be reported. An &
    // cannot be carried as a flag because it means cleared in the compact form. The clock with an
    // X has 13 characters from column 69 on and so reaches column 81.
    const std::vector<Case> cases = {
        {VERSION + types("    65    L1    L2    C1    P1    P2    D1    D2    S1    S2"), "more than 64 observation types"},
        {VERSION + types("    -1"), "more than 64 observation types (or fewer than 0)"},
        {header + "                            4  2\n" + types("          L5") +
             types("    65    L1    L2    C1    P1    P2    D1    D2    S1    S2"),
         "more than 64 observation types"},
        {VERSION + types("     1    L1"), "no END OF HEADER"},
        {header + thirty_one + "\n", "more than 30 satellites"},
        {header + "                            4  0\n" + " 96  3 14  0  0  0.0000000  6  1G01\n         1.000\n",
         "cycle-slip epoch (flag 6) right after an event"},
        {header + epoch + "2147483646.000\n", "observation is out of range"},
        {header + epoch + "      1.0000\n", "not a number with 3 decimals"},
        {header + epoch + "         1.000&\n", "flag is \"&\""},
        {header + epoch, "the input ends inside an epoch"},
        {header + " 96  3 14  0  0  0.0000000  0  2G01\n", "shorter than its count"},
        {header + " 96  3 14  0  0  0.0000000  7  1G01\n", "epoch flag is not 0 to 6"},
        {header + with_clock(" 96  3 14  0  0  0.0000000  0  1G01", "100.00000000") + "         1.000\n",
         "clock offset is not a number with 9 decimals"},
        {header + with_clock(" 96  3 14  0  0  0.0000000  0  1G01", " 1.000000000X") + "         1.000\n",
         "longer than 80 columns"},
        {header + "&96  3 14  0  0  0.0000000  0  1G01\n", "column 1 of an epoch line is not blank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::string compact;
        std::string error;
        EXPECT_FALSE(crxw::rinex_to_compact(c.rinex, compact, crxw::WriterOptions{}, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // The message must also name a line of the input, not just the reason.
        EXPECT_GT(crxw::error_line(error), 0) << error;
    }
}

TEST(Writer, StreamGivesTheSameTextAsTheString) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        crxw::RandomRinexOptions generator;
        generator.max_epochs = 30;
        const std::string rinex = crxw::random_rinex(seed, generator);
        // Both calls get the same options, seed included, so the random choices of orders,
        // restarts and spellings must fall the same way for the two texts to be equal.
        const crxw::WriterOptions options = roundtrip::varied_writer(seed, 0.1);
        std::string compact;
        std::string error;
        ASSERT_TRUE(crxw::rinex_to_compact(rinex, compact, options, &error)) << error;
        std::istringstream in(rinex);
        std::ostringstream out;
        ASSERT_TRUE(crxw::rinex_to_compact_stream(in, out, options, &error)) << error;
        EXPECT_EQ(out.str(), compact);
    }
}

}  // namespace
