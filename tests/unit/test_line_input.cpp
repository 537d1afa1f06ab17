// test_line_input.cpp - the three line readers (read_plain_line,
// read_optional_line, read_checked_line), with the input taken in blocks of
// many sizes so that lines, CR LF pairs and the 0x1A end cross a block edge
// at every position.
#include "unit_support.h"

#include <cerrno>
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

using LineInput = ConverterTest;

struct PlainCase {
    const char* name;
    std::string input;
    std::vector<std::string> lines;
};

TEST_F(LineInput, PlainLinesInEveryBlockSize) {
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
        for (size_t chunk : CHUNK_SIZES) {
            SCOPED_TRACE(std::string(c.name) + ", block size " + std::to_string(chunk));
            feed(c.input, chunk);
            std::vector<std::string> lines;
            char buf[LINE_SIZE];
            for (;;) {
                std::memset(buf, UNUSED, sizeof buf);
                PlainLine got = read_plain_line(buf);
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
            EXPECT_EQ(read_plain_line(buf), PlainLine::none) << "the end stays the end";
            EXPECT_FALSE(input_failed());
            EXPECT_EQ(line_number, 0) << "read_plain_line counts no line";
        }
    }
}

TEST_F(LineInput, PlainLineLongerThanTheBuffer) {
    for (size_t chunk : CHUNK_SIZES) {
        SCOPED_TRACE("block size " + std::to_string(chunk));
        feed(repeat(200, 'a') + repeat(56, 'b') + "\n", chunk);
        char buf[LINE_SIZE];
        ASSERT_EQ(read_plain_line(buf), PlainLine::too_long);
        EXPECT_EQ(std::string(buf), repeat(200, 'a') + repeat(55, 'b'));
    }
}

// Lines of every length from 0 to 70, some with CR LF ends and a CR inside,
// read by the three readers in turn: they share one stream, and
// read_optional_line and read_checked_line count their lines, read_plain_line
// none.
TEST_F(LineInput, MixedReadersAcrossBlockEdges) {
    std::string input;
    std::vector<std::string> expected;
    for (size_t length = 0; length <= 70; ++length) {
        std::string line;
        for (size_t k = 0; k < length; ++k) line += static_cast<char>('A' + (length + k) % 26);
        expected.push_back(line);
        if (length % 5 == 3) line = line.substr(0, length / 2) + "\r" + line.substr(length / 2);
        input += line + (length % 2 == 1 ? "\r\n" : "\n");
    }
    for (size_t chunk : CHUNK_SIZES) {
        SCOPED_TRACE("block size " + std::to_string(chunk));
        reset_conversion_state();
        feed(input, chunk);
        int32_t counted = 0;  // lines read by the two readers that count
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE("line " + std::to_string(i));
            char buf[LINE_SIZE];
            std::memset(buf, UNUSED, sizeof buf);
            if (i % 3 == 0) {
                ASSERT_EQ(read_plain_line(buf), PlainLine::line);
                EXPECT_EQ(stored_line(buf), expected[i]);
            } else if (i % 3 == 1) {
                ASSERT_TRUE(read_optional_line(buf));
                ++counted;
                EXPECT_EQ(stored_line(buf), expected[i]);
            } else {
                char* end = read_checked_line(buf);
                ++counted;
                EXPECT_EQ(std::string(buf), expected[i]);
                EXPECT_EQ(end, buf + expected[i].size());
                EXPECT_EQ(*end, '\0');
            }
            EXPECT_EQ(line_number, counted);
        }
        char buf[LINE_SIZE];
        EXPECT_EQ(read_plain_line(buf), PlainLine::none);
    }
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
        for (size_t chunk : CHUNK_SIZES) {
            SCOPED_TRACE(std::string(c.name) + ", block size " + std::to_string(chunk));
            feed(c.input, chunk);
            line_number = 0;
            char buf[LINE_SIZE];
            char* end = read_checked_line(buf);
            EXPECT_EQ(std::string(buf), c.line);
            EXPECT_EQ(end, buf + c.line.size());
            EXPECT_EQ(line_number, 1);
        }
    }
}

struct CheckedErrorCase {
    const char* name;
    std::string input;
    bool too_long;      // error 13, else error 8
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
        for (size_t chunk : CHUNK_SIZES) {
            SCOPED_TRACE(std::string(c.name) + ", block size " + std::to_string(chunk));
            feed(c.input, chunk);
            line_number = 56;
            char buf[LINE_SIZE];
            std::strcpy(buf, "before");
            EXPECT_ERROR_EXIT(read_checked_line(buf), c.too_long ? too_long_message(57, c.echo)
                                                                 : truncated_message(57, c.echo));
        }
    }
}

// A read error of the memory input (EIO) where the input may end: error 24.
std::string read_error_message() {
    return std::string("ERROR : can't read the input : ") + std::strerror(EIO) + "\n";
}

enum class Reader { plain, optional, checked };

// What one read of a read-error case gives. `gives`: the line `text`, after
// which the input has not failed (a complete line needs no further read).
// `none` (a plain read only): no line, and the input has failed. `exits`: the
// run ends with the message `text`.
enum class Outcome { gives, none, exits };

struct ReadStep {
    Reader reader;
    Outcome outcome;
    std::string text;
};

struct ReadErrorCase {
    const char* name;
    std::string input;  // a read error follows its last byte
    std::vector<ReadStep> steps;
};

// A read error is remembered: every later read sees it. Where the input may
// end it is no end but error 24; where a line must be there it is error 8,
// quoting what the buffer holds.
TEST_F(LineInput, ReadErrors) {
    using enum Reader;
    using enum Outcome;
    const ReadErrorCase cases[] = {
        // The error comes while "cd" is read: no line, although text was taken.
        {"inside a plain line, then every reader",
         "ab\ncd",
         {{plain, gives, "ab"},
          {plain, none, ""},
          {plain, none, ""},
          {checked, exits, truncated_message(1, "cd")},
          {optional, exits, read_error_message()}}},
        {"inside a checked line",
         "first\nsecond",
         {{checked, gives, "first"}, {checked, exits, truncated_message(2, "second")}}},
        {"after a complete checked line",
         "first\n",
         {{checked, gives, "first"},
          {checked, exits, truncated_message(2, "first")},
          {plain, none, ""},
          {optional, exits, read_error_message()}}},
        {"inside an optional line",
         "first\nsecond",
         {{optional, gives, "first"},
          {optional, exits, read_error_message()},
          {plain, none, ""},
          {checked, exits, truncated_message(2, "second")}}},
        {"before the first line",
         "",
         {{optional, exits, read_error_message()},
          {plain, none, ""},
          {checked, exits, truncated_message(1, "before")}}},
    };
    for (const ReadErrorCase& c : cases) {
        for (size_t chunk : CHUNK_SIZES) {
            SCOPED_TRACE(std::string(c.name) + ", block size " + std::to_string(chunk));
            feed(c.input, chunk, true);
            line_number = 0;
            char buf[LINE_SIZE];
            std::strcpy(buf, "before");
            for (size_t i = 0; i < c.steps.size(); ++i) {
                const ReadStep& step = c.steps[i];
                SCOPED_TRACE("read " + std::to_string(i + 1));
                switch (step.outcome) {
                case gives:
                    if (step.reader == plain) {
                        ASSERT_EQ(read_plain_line(buf), PlainLine::line);
                    } else if (step.reader == optional) {
                        ASSERT_TRUE(read_optional_line(buf));
                    } else {
                        EXPECT_EQ(read_checked_line(buf), buf + step.text.size());
                    }
                    EXPECT_EQ(std::string(buf), step.text);
                    EXPECT_FALSE(input_failed()) << "a complete line needs no further read";
                    break;
                case none:
                    ASSERT_EQ(step.reader, plain);
                    EXPECT_EQ(read_plain_line(buf), PlainLine::none);
                    EXPECT_TRUE(input_failed());
                    EXPECT_NE(input_errno(), 0);
                    break;
                case exits:
                    ASSERT_NE(step.reader, plain);
                    if (step.reader == optional) {
                        EXPECT_ERROR_EXIT(read_optional_line(buf), step.text);
                    } else {
                        EXPECT_ERROR_EXIT(read_checked_line(buf), step.text);
                    }
                    break;
                }
            }
        }
    }
}

}  // namespace
