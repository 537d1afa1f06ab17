// test_line_input.cpp - the three line readers (read_plain_line,
// read_optional_line, read_checked_line): CR LF pairs, carriage returns and
// the 0x1A end, NUL bytes, lines too long, a failed read, and lines not all
// there yet; and a whole file given in pieces, so that those cross a piece's
// edge at every position.
#include "compact_text.h"
#include "unit_support.h"

#include <cstring>

namespace {

constexpr char UNUSED = '\x7f';  // fills the buffer before a read

// The line a read stored: the bytes before the last NUL of the written part,
// found through the filler that the read left untouched, so that NUL bytes
// inside the line count too.
std::string stored_line(const char* buf) {
    size_t end = 0;
    while (end < LINE_SIZE && buf[end] != UNUSED) ++end;
    if (end == 0 || buf[end - 1] != '\0') return "<no terminator>";
    return std::string(buf, end - 1);
}

std::string repeat(size_t count, char c) { return std::string(count, c); }

using LineInput = DecoderTest;

struct PlainCase {
    const char* name;
    std::string input;
    std::vector<std::string> lines;
};

TEST_F(LineInput, PlainLines) {
    using namespace std::string_literals;
    const PlainCase cases[] = {
        {"empty input", "", {}},
        {"one line", "abc\n", {"abc"}},
        {"empty lines", "\n\n", {"", ""}},
        {"last line without newline", "abc\nde", {"abc", "de"}},
        {"CR LF reads as LF", "ab\r\ncd\r\n", {"ab", "cd"}},
        {"CR inside a line is dropped", "a\rb\rc\n", {"abc"}},
        {"CR alone", "\r\r\n\r", {""}},
        {"0x1A ends the input inside a line", "ab\ncd\x1a" "ef\ngh\n", {"ab", "cd"}},
        {"0x1A right after a newline", "ab\n\x1a\r\nxy\n", {"ab"}},
        {"0x1A first", "\x1a" "abc\n", {}},
        {"later 0x1A bytes never matter", "a\x1a\x1a\n", {"a"}},
        {"NUL is delivered", "a\0b\nc\n"s, {"a\0b"s, "c"}},
        {"255 characters fit", repeat(255, 'x') + "\nz", {repeat(255, 'x'), "z"}},
    };
    for (const PlainCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        feed(c.input);
        std::vector<std::string> lines;
        char buf[LINE_SIZE];
        for (;;) {
            std::memset(buf, UNUSED, sizeof buf);
            PlainLine got = read_plain_line(d, buf);
            if (got == PlainLine::none) {
                // No line: the buffer is left exactly as it was.
                EXPECT_EQ(buf[0], UNUSED);
                break;
            }
            ASSERT_EQ(got, PlainLine::line);
            lines.push_back(stored_line(buf));
            ASSERT_LE(lines.size(), c.lines.size() + 1);
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(read_plain_line(d, buf), PlainLine::none) << "the end stays the end";
        EXPECT_EQ(d.stop, Stop::none);
        EXPECT_FALSE(d.in_failure_met);
        EXPECT_EQ(d.line_number, 0) << "read_plain_line counts no line";
    }
}

TEST_F(LineInput, PlainLineLongerThanTheBuffer) {
    feed(repeat(200, 'a') + repeat(56, 'b') + "\n");
    char buf[LINE_SIZE];
    ASSERT_EQ(read_plain_line(d, buf), PlainLine::too_long);
    EXPECT_EQ(std::string(buf), repeat(200, 'a') + repeat(55, 'b'));
}

// Lines of every length from 0 to 70, some with CR LF ends and a CR inside,
// read by the three readers in turn: they share one stream, and
// read_optional_line and read_checked_line count their lines, read_plain_line
// none.
TEST_F(LineInput, MixedReadersShareOneStream) {
    std::string input;
    std::vector<std::string> expected;
    for (size_t length = 0; length <= 70; ++length) {
        std::string line;
        for (size_t k = 0; k < length; ++k) line += static_cast<char>('A' + (length + k) % 26);
        expected.push_back(line);
        if (length % 5 == 3) line = line.substr(0, length / 2) + "\r" + line.substr(length / 2);
        input += line + (length % 2 == 1 ? "\r\n" : "\n");
    }
    feed(input);
    int32_t counted = 0;  // lines read by the two readers that count
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        char buf[LINE_SIZE];
        std::memset(buf, UNUSED, sizeof buf);
        if (i % 3 == 0) {
            ASSERT_EQ(read_plain_line(d, buf), PlainLine::line);
            EXPECT_EQ(stored_line(buf), expected[i]);
        } else if (i % 3 == 1) {
            ASSERT_EQ(read_optional_line(d, buf), PlainLine::line);
            ++counted;
            EXPECT_EQ(stored_line(buf), expected[i]);
        } else {
            char* end = read_checked_line(d, buf);
            ++counted;
            EXPECT_EQ(std::string(buf), expected[i]);
            EXPECT_EQ(end, buf + expected[i].size());
            ASSERT_NE(end, nullptr);
            EXPECT_EQ(*end, '\0');
        }
        EXPECT_EQ(d.line_number, counted);
    }
    char buf[LINE_SIZE];
    EXPECT_EQ(read_plain_line(d, buf), PlainLine::none);
    EXPECT_EQ(read_optional_line(d, buf), PlainLine::none) << "the end of the input where it may end";
    EXPECT_EQ(d.stop, Stop::none);
}

struct CheckedCase {
    const char* name;
    std::string input;
    std::string line;  // the line returned
};

TEST_F(LineInput, CheckedLinesUpTo254Characters) {
    const CheckedCase cases[] = {
        {"empty line", "\nrest\n", ""},
        {"254 characters", repeat(254, 'x') + "\nrest\n", repeat(254, 'x')},
        {"254 characters and CR LF", repeat(254, 'x') + "\r\n", repeat(254, 'x')},
        {"CRs inside do not count", repeat(200, 'x') + repeat(10, '\r') + repeat(54, 'y') + "\n",
         repeat(200, 'x') + repeat(54, 'y')},
    };
    for (const CheckedCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        feed(c.input);
        char buf[LINE_SIZE];
        char* end = read_checked_line(d, buf);
        EXPECT_EQ(std::string(buf), c.line);
        EXPECT_EQ(end, buf + c.line.size());
        EXPECT_EQ(d.line_number, 1);
        EXPECT_EQ(d.stop, Stop::none);
    }
}

struct CheckedErrorCase {
    const char* name;
    std::string input;
    bool too_long;  // error 13, else error 8
    std::string echo;
};

TEST_F(LineInput, CheckedLineErrors) {
    using namespace std::string_literals;
    const std::string x255 = repeat(255, 'x');
    const CheckedErrorCase cases[] = {
        {"255 characters and a newline", x255 + "\n", true, x255},
        {"255 characters and more lines", x255 + "\nnext\n", true, x255},
        {"300 characters", repeat(300, 'x') + "\n", true, x255},
        {"255 characters at the very end", x255, false, x255},
        {"255 characters, then 0x1A", x255 + "\x1a" + "more\n", false, x255},
        {"NUL inside a line, more follows", "a\0b\nc\n"s, true, "a"},
        {"NUL inside the last line", "a\0b\n"s, false, "a"},
        {"last line without newline", "abc", false, "abc"},
        {"last line cut by 0x1A", "abc\x1a\n", false, "abc"},
        {"no line at all: the buffer as the caller left it", "", false, "before"},
        {"only 0x1A", "\x1a" "abc\n", false, "before"},
    };
    for (const CheckedErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        feed(c.input);
        d.line_number = 56;
        char buf[LINE_SIZE];
        std::strcpy(buf, "before");
        EXPECT_EQ(read_checked_line(d, buf), nullptr);
        EXPECT_TRUE(has_failed(d, c.too_long ? too_long(57, c.echo) : truncated(57, c.echo)));
    }
}

// A line not all there while more input may come stops the read for more
// input, with no error, also where only the next byte would decide between
// a line too long and the end of the input; the step is then undone and made
// again with more input, and once the input has ended, its end decides.
TEST_F(LineInput, LinesNotAllThereYetWaitForInput) {
    const std::string x255 = repeat(255, 'x');
    struct Case {
        const char* name;
        bool checked;       // read_checked_line, else read_plain_line
        std::string first;  // the input given first, not ended
        std::string rest;   // the input given once the read stopped; the input ends after it
        std::string line;   // what the read then gives
    };
    const Case cases[] = {
        {"plain: nothing yet", false, "", "abc\n", "abc"},
        {"plain: the line without its newline", false, "ab", "c\nnext\n", "abc"},
        {"plain: a CR LF pair cut between the two", false, "ab\r", "\ncd\n", "ab"},
        {"checked: nothing yet", true, "", "abc\n", "abc"},
        {"checked: the line without its newline", true, "abc", "de\n", "abcde"},
        {"checked: 254 characters, the newline still to come", true, repeat(254, 'x'), "\n", repeat(254, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        d.line_number = 4;
        feed(c.first, false);
        char buf[LINE_SIZE];
        if (c.checked)
            EXPECT_EQ(read_checked_line(d, buf), nullptr);
        else
            EXPECT_EQ(read_plain_line(d, buf), PlainLine::stopped);
        EXPECT_EQ(d.stop, Stop::need_input);
        EXPECT_EQ(d.error_code, 0);
        EXPECT_STREQ(d.message, "");

        // The step undone, as the decoder undoes it; then the rest.
        undo_reads(d, 0);
        d.line_number = 4;
        feed(c.rest);
        if (c.checked) {
            EXPECT_EQ(read_checked_line(d, buf), buf + c.line.size());
            EXPECT_EQ(d.line_number, 5);
        } else {
            EXPECT_EQ(read_plain_line(d, buf), PlainLine::line);
            EXPECT_EQ(d.line_number, 4);
        }
        EXPECT_EQ(std::string(buf), c.line);
        EXPECT_EQ(d.stop, Stop::none);
    }

    // 255 characters: a byte after them makes the line too long (13), the end
    // of the input makes it cut (8); neither is there yet.
    for (bool more : {true, false}) {
        SCOPED_TRACE(more ? "255 characters, then more" : "255 characters, then the end");
        reset();
        feed(x255, false);
        char buf[LINE_SIZE];
        EXPECT_EQ(read_checked_line(d, buf), nullptr);
        EXPECT_EQ(d.stop, Stop::need_input);
        EXPECT_EQ(d.error_code, 0);
        undo_reads(d, 0);
        d.line_number = 0;
        feed(more ? "y\n" : "");
        EXPECT_EQ(read_checked_line(d, buf), nullptr);
        EXPECT_TRUE(has_failed(d, more ? too_long(1, x255) : truncated(1, x255)));
    }
}

enum class Reader { plain, optional, checked };

// What one read of a read-error case gives. `gives`: the line `text`, after
// which the read failure has not been met (a complete line needs no further
// read). `none` (a plain read only): no line, and the failure has been met.
// `fails`: the decoder fails with `failure`.
enum class Outcome { gives, none, fails };

struct ReadStep {
    Reader reader;
    Outcome outcome;
    std::string text;
    Failure failure;
};

struct ReadErrorCase {
    const char* name;
    std::string input;  // a failed read follows its last byte
    std::vector<ReadStep> steps;
};

// A failed read is remembered: every later read sees it. Where the input may
// end it is no end but error 24; where a line must be there it is error 8,
// quoting what the buffer holds. A read that fails leaves the decoder failed,
// so the reads after it start from the decoder as it was before it.
TEST_F(LineInput, ReadErrors) {
    using enum Reader;
    using enum Outcome;
    auto gives_line = [](Reader reader, const char* text) { return ReadStep{reader, gives, text, {}}; };
    const ReadStep plain_none{plain, none, "", {}};
    auto fails_with = [](Reader reader, Failure failure) { return ReadStep{reader, fails, "", failure}; };
    const ReadErrorCase cases[] = {
        // The failure comes while "cd" is read: no line, although text was taken.
        {"inside a plain line, then every reader",
         "ab\ncd",
         {gives_line(plain, "ab"), plain_none, plain_none, fails_with(checked, truncated(1, "cd")),
          fails_with(optional, read_failure(1))}},
        {"inside a checked line",
         "first\nsecond",
         {gives_line(checked, "first"), fails_with(checked, truncated(2, "second"))}},
        {"after a complete checked line",
         "first\n",
         {gives_line(checked, "first"), fails_with(checked, truncated(2, "first")), plain_none,
          fails_with(optional, read_failure(2))}},
        {"inside an optional line",
         "first\nsecond",
         {gives_line(optional, "first"), fails_with(optional, read_failure(2)), plain_none,
          fails_with(checked, truncated(2, "second"))}},
        {"before the first line",
         "",
         {fails_with(optional, read_failure(1)), plain_none, fails_with(checked, truncated(1, "before"))}},
    };
    const std::unique_ptr<Decoder> before(new Decoder);
    for (const ReadErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        feed(c.input, true, true);
        char buf[LINE_SIZE];
        std::strcpy(buf, "before");
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const ReadStep& step = c.steps[i];
            SCOPED_TRACE("read " + std::to_string(i + 1));
            switch (step.outcome) {
            case gives:
                if (step.reader == plain) {
                    ASSERT_EQ(read_plain_line(d, buf), PlainLine::line);
                } else if (step.reader == optional) {
                    ASSERT_EQ(read_optional_line(d, buf), PlainLine::line);
                } else {
                    EXPECT_EQ(read_checked_line(d, buf), buf + step.text.size());
                }
                EXPECT_EQ(std::string(buf), step.text);
                EXPECT_FALSE(d.in_failure_met) << "a complete line needs no further read";
                EXPECT_EQ(d.stop, Stop::none);
                break;
            case none:
                ASSERT_EQ(step.reader, plain);
                EXPECT_EQ(read_plain_line(d, buf), PlainLine::none);
                EXPECT_TRUE(d.in_failure_met);
                EXPECT_STREQ(d.read_error, "Input/output error");
                EXPECT_EQ(d.stop, Stop::none) << "read_plain_line decides nothing";
                break;
            case fails: {
                ASSERT_NE(step.reader, plain);
                *before = d;  // the decoder's pointers point into d itself, and go back there
                char kept[LINE_SIZE];
                std::memcpy(kept, buf, sizeof buf);
                if (step.reader == optional)
                    EXPECT_EQ(read_optional_line(d, buf), PlainLine::stopped);
                else
                    EXPECT_EQ(read_checked_line(d, buf), nullptr);
                EXPECT_TRUE(has_failed(d, step.failure));
                d = *before;
                std::memcpy(buf, kept, sizeof buf);
                break;
            }
            }
        }
    }
}

// A compact file whose lines end in CR LF, with carriage returns inside its
// lines and a 0x1A byte after its last line, given to the public API whole
// and in pieces of many sizes, copied and in place: every CR LF pair, CR and
// the 0x1A byte fall on a piece's edge somewhere, and the text is the same.
TEST(LineInputPieces, CarriageReturnsAndTheEndMarkInEveryPiece) {
    const std::string lf_file = crxw::compact_header(2) +
                                "&24  1  1  0  0  0.0000000  0  1G01\n"
                                "0&-123456\n"
                                "1&1000 1&2000 1  2\n"
                                "                3\n"
                                "12\n"
                                "10 1 &\n";
    const std::string expected =
        "     2.11           OBSERVATION DATA    M (MIXED)           RINEX VERSION / TYPE\n"
        "     2    L0    L1                                          # / TYPES OF OBSERV\n"
        "                                                            END OF HEADER\n"
        " 24  1  1  0  0  0.0000000  0  1G01                                  -.000123456\n"
        "         1.0001          2.000 2\n"
        " 24  1  1  0  0 30.0000000  0  1G01                                   .000000012\n"
        "         1.010           2.001 2\n";
    const Conversion plain = convert_in_pieces(lf_file, 0);
    ASSERT_EQ(plain.status, VORLANX_FINISHED) << plain.message;
    EXPECT_EQ(plain.text, expected);

    std::string file;
    for (char c : lf_file) {
        if (c == '\n') file += '\r';
        file += c;
        if (c == '&') file += '\r';  // a CR inside the line, after every "&"
    }
    file += "\x1a" "&24  1  1  0  0  0.0000000  0  1G01\r\nnot read\r\n";
    for (size_t piece : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}}) {
        for (Feed feed : {Feed::copied, Feed::in_place}) {
            SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes" +
                         (feed == Feed::in_place ? ", in place" : ", copied"));
            const Conversion got = convert_in_pieces(file, piece, feed);
            EXPECT_EQ(got.status, VORLANX_FINISHED) << got.message;
            EXPECT_EQ(got.text, expected);
        }
    }
}

}  // namespace
