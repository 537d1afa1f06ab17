// unit_support.h - what the unit tests share: a fixture that puts the
// converter's global state back to its start, input from memory, and the
// exact message texts of the error exits.
#pragma once

#include "test_hooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Block sizes of the memory input; 0 takes the whole input as one block.
inline constexpr size_t CHUNK_SIZES[] = {1, 2, 3, 7, 64, 0};

class ConverterTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_conversion_state();
        discard_output();
    }

    // The reader keeps a pointer into the text, so it lives in the fixture.
    void feed(std::string text, size_t chunk = 0, bool fail_at_end = false) {
        input_ = std::move(text);
        set_input_memory(input_.data(), input_.size(), chunk, fail_at_end);
    }

    // Starts a fresh epoch text: what the writers produce from here on is
    // captured_text().
    static void begin_capture() { begin_epoch_output(); }
    static std::string captured_text() {
        return std::string(out_buf, static_cast<size_t>(out_ptr - out_buf));
    }

private:
    std::string input_;
};

// "ERROR at line <n> : <what>" and the echo line.
inline std::string at_line_message(long line, const std::string& what, const std::string& echo) {
    return "ERROR at line " + std::to_string(line) + " : " + what + "\n      start>" + echo +
           "<end\n";
}

// Error 8: the input ended before or inside a line that must be there.
inline std::string truncated_message(long line, const std::string& echo) {
    return "ERROR : The file seems to be trancated in the middle.\n"
           "        The conversion is interrupted after reading the line " +
           std::to_string(line) + " :\n      start>" + echo + "<end\n";
}

// Error 13: no newline among the stored characters of a line.
inline std::string too_long_message(long line, const std::string& echo) {
    return at_line_message(
        line, "null character is found in the line or the line is too long (>256) at line.", echo);
}

// The text as the converter writes it, to standard error as to a file:
// every newline as the system's line end, CR LF on Windows.
inline std::string as_written(const std::string& text) {
#ifdef _WIN32
    std::string written;
    for (char c : text) {
        if (c == '\n') written += '\r';
        written += c;
    }
    return written;
#else
    return text;
#endif
}

// Every error exit ends the process with status 1 and exactly this text on
// standard error.
#define EXPECT_ERROR_EXIT(statement, expected_stderr) \
    EXPECT_EXIT(statement, ::testing::ExitedWithCode(1),  \
                ::testing::Eq(as_written(std::string(expected_stderr))))
