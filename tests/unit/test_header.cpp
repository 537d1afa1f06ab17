// test_header.cpp - what the header conversion takes from the header: the
// number of observation types, and labels only where column 61 holds them.
#include "unit_support.h"

#include <cstring>
#include <utility>

namespace {

// Text padded with blanks to 60 characters, then a label from column 61.
std::string record(const std::string& text, const std::string& label) {
    return text + std::string(text.size() < 60 ? 60 - text.size() : 0, ' ') + label;
}

const std::string VERSION_LINE = record("1.0", "CRINEX VERS   / TYPE");
const std::string PROGRAM_LINE = record("prog", "CRINEX PROG / DATE");
const std::string END_LINE = record("", "END OF HEADER");

class Header : public DecoderTest {
protected:
    // The compact header and the RINEX header up to END OF HEADER, as the
    // decoder's steps read them.
    bool read_header() {
        if (!read_version_line(d) || !read_program_line(d)) return false;
        for (bool end_of_header = false; !end_of_header;)
            if (!copy_header_record(d, &end_of_header)) return false;
        return true;
    }
};

struct TypesCase {
    const char* name;
    std::vector<std::string> records;  // the RINEX header before END OF HEADER
    int16_t types;
};

TEST_F(Header, TypeCountAndEndOfHeader) {
    const TypesCase cases[] = {
        {"two types", {record("     2    L1    C1", "# / TYPES OF OBSERV")}, 2},
        {"the later record decides",
         {record("     2    L1    C1", "# / TYPES OF OBSERV"),
          record("     9    L1    L2    C1    P1    P2    D1    D2    S1    S2", "# / TYPES OF OBSERV")},
         9},
        {"no record", {record("     2.10", "RINEX VERSION / TYPE")}, 0},
        {"label not in column 61", {"     3    L1    L2    C1 # / TYPES OF OBSERV"}, 0},
        {"label cut short", {record("     4", "# / TYPES OF OBSER")}, 0},
        {"END OF HEADER before column 61 does not end the header", {"END OF HEADER", "     5"}, 0},
        {"a cut END OF HEADER does not end it", {record("", "END OF HEADE"), "x"}, 0},
        {"continuation records keep the count",
         {record("    21    S1    D8    L8    L5    L2    D2    L1    D7    S5", "# / TYPES OF OBSERV"),
          record("          D1    D5    P1    C5    C1    S7    L7    C8    C7", "# / TYPES OF OBSERV"),
          record("          P2    S2    S8", "# / TYPES OF OBSERV")},
         21},
        {"64 types", {record("    64    L1", "# / TYPES OF OBSERV")}, 64},
        {"a continuation before any count leaves 0",
         {record("          L1    L2", "# / TYPES OF OBSERV")}, 0},
        {"a count of 0 is a count, not a continuation",
         {record("    12    L1", "# / TYPES OF OBSERV"), record("     0", "# / TYPES OF OBSERV")}, 0},
        {"only a fully blank count field continues",
         {record("    12    L1", "# / TYPES OF OBSERV"), record("     x    L2", "# / TYPES OF OBSERV")}, 0},
    };
    for (const TypesCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        std::string input = VERSION_LINE + "\n" + PROGRAM_LINE + "\n";
        for (const std::string& r : c.records) input += r + "\n";
        input += END_LINE + "  \nBODY\n";
        feed(input);
        ASSERT_TRUE(read_header()) << d.message;
        EXPECT_EQ(d.type_count, c.types);
        EXPECT_EQ(d.line_number, static_cast<int32_t>(3 + c.records.size()));
        char buf[LINE_SIZE];
        ASSERT_EQ(read_plain_line(d, buf), PlainLine::line) << "the header ends at END OF HEADER";
        EXPECT_STREQ(buf, "BODY");
    }
}

// The record is written without the blanks after its label, and the label
// itself still counts; the two compact header lines are not written.
TEST_F(Header, TypesRecordWrittenTrimmed) {
    const std::string types = record("     2    L1    C1", "# / TYPES OF OBSERV");
    feed(VERSION_LINE + "\n" + PROGRAM_LINE + "\n" + types + "     \n" + END_LINE + "\n");
    ASSERT_TRUE(read_header()) << d.message;
    EXPECT_EQ(d.type_count, 2);
    EXPECT_EQ(complete_text(), types + "\n" + END_LINE + "\n");
}

TEST_F(Header, Errors) {
    const Failure version_error{ERR_VERSION, 1,
                                "ERROR : version of the format is not valid.\n"
                                "        This software can deal with only ver.1.0.\n"};
    const std::string too_many = record("    65", "# / TYPES OF OBSERV");
    const std::string minus = record("    -1", "# / TYPES OF OBSERV");
    const std::pair<std::string, Failure> cases[] = {
        {"", version_error},
        {"1.0\n", version_error},  // too short to hold the label
        {record("1.0", "CRINEX VERS   / TYpE") + "\n", version_error},  // compared exactly
        {record("1.0", " CRINEX VERS   / TYPE") + "\n", version_error},  // label in column 62
        {VERSION_LINE + "\n", truncated(2, VERSION_LINE)},
        {VERSION_LINE + "\n" + PROGRAM_LINE + "\n" + too_many + "\n", at_line(TYPE_COUNT, 3, too_many)},
        {VERSION_LINE + "\n" + PROGRAM_LINE + "\n" + minus + "\n", at_line(TYPE_COUNT, 3, minus)},
    };
    for (const auto& [input, failure] : cases) {
        SCOPED_TRACE(input);
        reset();
        feed(input);
        EXPECT_FALSE(read_header());
        EXPECT_TRUE(has_failed(d, failure));
    }
}

}  // namespace
