// roundtrip_tests.cpp - RINEX -> compact (test-side writer) -> the built
// converter -> RINEX, compared byte for byte with the canonical text.
//
// The random files come from random_rinex; their compact form from the
// writer with seeded choices of arc orders, re-initialisations and
// equivalent spellings. Every property runs the real binary on standard
// input: whole files, files with CR LF line ends and stray carriage
// returns, files cut at arbitrary bytes or ended by 0x1A, and the real
// observation files of the shared corpus.
#include "compact_writer.h"
#include "random_rinex.h"
#include "roundtrip_support.h"
#include "splitmix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using roundtrip::convert;

struct RandomCase {
    uint64_t seed = 0;
    bool wide = false;  // 10 to 64 types in the header
    std::string rinex;
    std::string compact;
    std::string expected;  // the generator's canonical print of the same model
    crxw::CompactLayout layout;
    std::string writer_error;
    bool written = false;
};

const std::vector<RandomCase>& random_cases() {
    static const std::vector<RandomCase> cases = [] {
        std::vector<RandomCase> all;
        const int count = roundtrip::random_file_count();
        const int wide_count = std::max(1, count / 5);
        for (int i = 0; i < count + wide_count; ++i) {
            RandomCase c;
            c.wide = i >= count;
            c.seed = static_cast<uint64_t>(c.wide ? 50000 + i - count : 1000 + i);
            crxw::RandomRinexOptions options = crxw::seeded_file_options(c.seed, c.wide, 0.2);
            c.rinex = crxw::random_rinex(c.seed, options);
            options.canonical = true;
            c.expected = crxw::random_rinex(c.seed, options);
            c.written = crxw::rinex_to_compact(c.rinex, c.compact, crxw::seeded_writer_options(c.seed), &c.writer_error, &c.layout);
            all.push_back(std::move(c));
        }
        return all;
    }();
    return cases;
}

std::string describe(const RandomCase& c) {
    crxw::WriterOptions w = crxw::seeded_writer_options(c.seed);
    return std::string(c.wide ? "wide file, seed " : "seed ") + std::to_string(c.seed) + " (writer: max order " +
           std::to_string(w.max_order) + (w.random_orders ? ", random orders" : "") + ", re-init " +
           std::to_string(w.reinit_probability) + (w.vary_encoding ? ", varied spellings" : "") + ")";
}

// The writer and the generator describe the same model in two independent
// ways: the writer parses the raw print and formats the canonical text, the
// generator prints the canonical text straight from its model.
TEST(RandomFiles, WriterAcceptsThemAndAgreesWithTheGeneratorOnTheExpectedText) {
    for (const RandomCase& c : random_cases()) {
        SCOPED_TRACE(describe(c));
        ASSERT_TRUE(c.written) << c.writer_error;
        ASSERT_EQ(c.layout.canonical, c.expected);
        ASSERT_EQ(crxw::canonical_rinex(c.rinex), c.expected);
    }
}

// The wide files take the properties below where they are meant to: lists
// of up to 64 types, events that change to 9 types or fewer and to more,
// lists of events over several records, lone continuation records, and data
// lines beyond 254 characters.
TEST(RandomFiles, WideFilesCoverWhatTheyAreFor) {
    int files = 0, most = 0, down = 0, up = 0, spanning = 0, lone = 0, long_lines = 0;
    for (const RandomCase& c : random_cases()) {
        if (!c.wide) continue;
        ++files;
        const roundtrip::Outline o = roundtrip::outline(c.expected);
        EXPECT_GE(o.header_type_records, 2) << describe(c);
        for (size_t k = 1; k < o.counts.size(); ++k) {
            down += o.counts[k - 1] > 9 && o.counts[k] <= 9;
            up += o.counts[k - 1] <= 9 && o.counts[k] > 9;
        }
        most = std::max(most, *std::max_element(o.counts.begin(), o.counts.end()));
        spanning += o.event_continuations > 0;
        lone += o.lone_continuations > 0;
        long_lines += roundtrip::longest_line(c.compact) > 254;
    }
    EXPECT_GE(files, 1);
    EXPECT_GE(most, 60);
    EXPECT_GT(down, 0);
    EXPECT_GT(up, 0);
    EXPECT_GT(spanning, 0);
    EXPECT_GT(lone, 0);
    EXPECT_GT(long_lines, files / 2);
}

TEST(RandomFiles, ConvertExactly) {
    for (const RandomCase& c : random_cases()) {
        SCOPED_TRACE(describe(c));
        ASSERT_TRUE(c.written) << c.writer_error;
        crxw::ProcessResult r = convert(c.compact);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        ASSERT_EQ(r.out, c.expected);
    }
}

// Every carriage return is dropped wherever it stands: CR LF line ends, and
// for some files further carriage returns inside the lines.
TEST(RandomFiles, CarriageReturnsChangeNothing) {
    for (const RandomCase& c : random_cases()) {
        SCOPED_TRACE(describe(c));
        ASSERT_TRUE(c.written) << c.writer_error;
        crxw::SplitMix r(c.seed);
        const bool stray = r.chance(0.5);
        std::string input;
        input.reserve(c.compact.size() * 2);
        for (char ch : c.compact) {
            if (ch == '\n') input += '\r';
            if (stray && r.chance(0.02)) input += '\r';
            input += ch;
        }
        SCOPED_TRACE(stray ? "CR LF and stray CR" : "CR LF");
        crxw::ProcessResult result = convert(input);
        EXPECT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        ASSERT_EQ(result.out, c.expected);
    }
}

// ---------------------------------------------------------------------------
// Cut input.

long leading_int(std::string_view s) { return std::strtol(std::string(s).c_str(), nullptr, 10); }

size_t count_newlines(std::string_view s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); }

// The end of the first `lines` lines of `text` from `from` on.
size_t after_lines(const std::string& text, size_t from, size_t lines) {
    size_t p = from;
    for (size_t i = 0; i < lines; ++i) p = text.find('\n', p) + 1;
    return p;
}

struct Outcome {
    int exit_status = 0;
    std::string out;
    std::string message;  // stderr must begin with this
    long line = 0;        // for a truncation message: the line it names
};

const char* const TRUNCATED = "ERROR : The file seems to be trancated in the middle.\n";
const char* const BAD_VERSION = "ERROR : version of the format is not valid.\n";

// What the converter must do with the first `cut` bytes of the compact text:
// the end of the input is a normal end only where an epoch begins. Inside
// the header or inside an epoch after its epoch line it is error 8 (5 for a
// short first line). A cut epoch line is read as an epoch line and the run
// fails at the latest at the missing clock line; a cut event line is still
// an event line once its flag is there, written as read, and its records
// are counted from the cut count field.
Outcome expected_after_cut(const RandomCase& c, size_t cut) {
    const std::string& C = c.compact;
    const std::string& O = c.expected;
    const crxw::CompactLayout& L = c.layout;
    Outcome e;
    e.exit_status = 1;
    e.message = TRUNCATED;
    e.line = static_cast<long>(count_newlines(std::string_view(C).substr(0, cut))) + 1;
    if (cut < L.compact_header_end) {
        size_t first_line = C.find('\n');
        if (cut <= first_line) {
            // Only the version in columns 1 to 3 and the label in 61 to 79 are looked at.
            e.message = cut < 79 ? BAD_VERSION : TRUNCATED;
            e.line = 2;
            return e;
        }
        size_t second_end = C.find('\n', first_line + 1) + 1;
        size_t complete = cut > second_end ? count_newlines(std::string_view(C).substr(second_end, cut - second_end)) : 0;
        e.out = O.substr(0, after_lines(O, 0, complete));
        // No byte of line 2: it is the missing line; else line 3 is.
        if (cut <= second_end) e.line = cut == first_line + 1 ? 2 : 3;
        return e;
    }
    if (cut == L.compact_header_end || cut == C.size()) {
        e = Outcome{};
        e.out = O.substr(0, cut == C.size() ? O.size() : L.rinex_header_end);
        return e;
    }
    auto span = std::find_if(L.epochs.begin(), L.epochs.end(),
                             [&](const crxw::EpochSpan& s) { return cut >= s.compact_begin && cut < s.compact_end; });
    const std::string before = O.substr(0, span->rinex_begin);
    e.out = before;
    if (cut == span->compact_begin) {
        e = Outcome{};
        e.out = before;
        return e;
    }
    const size_t line_end = C.find('\n', span->compact_begin);
    if (!span->event) {
        if (cut <= line_end) {
            e.message = "ERROR";  // error 6, 16 or 8, depending on what the cut line reads as
            e.line = 0;
        }
        return e;
    }
    if (cut > line_end) {
        // Inside the special records: the event line and the complete records are out.
        size_t records = count_newlines(std::string_view(C).substr(line_end + 1, cut - line_end - 1));
        e.out = before + O.substr(span->rinex_begin, after_lines(O, span->rinex_begin, 1 + records) - span->rinex_begin);
        return e;
    }
    const std::string line = C.substr(span->compact_begin, cut - span->compact_begin);
    const long flag = line.size() >= 27 ? leading_int(line.substr(26)) : 0;
    if (flag <= 1) {
        e.message = "ERROR";  // read as an ordinary initialising epoch line
        e.line = 0;
        return e;
    }
    e.out = before + " " + line.substr(1) + "\n";
    const long records = line.size() >= 30 ? leading_int(line.substr(29)) : 0;
    if (records <= 0) {
        e.exit_status = 0;
        e.message.clear();
        e.line = 0;
    } else {
        ++e.line;  // the event line itself was read without its newline
    }
    return e;
}

void check_outcome(const crxw::ProcessResult& r, const Outcome& e) {
    EXPECT_EQ(r.exit_status, e.exit_status) << r.err;
    EXPECT_EQ(r.out, e.out);
    if (e.exit_status == 0) {
        EXPECT_EQ(r.err, "");
        return;
    }
    EXPECT_EQ(r.err.substr(0, e.message.size()), e.message) << r.err;
    EXPECT_EQ(r.err.find("null character"), std::string::npos) << r.err;  // never error 13
    if (e.line > 0 && e.message == TRUNCATED) {
        std::string where = "after reading the line " + std::to_string(e.line) + " :";
        EXPECT_NE(r.err.find(where), std::string::npos) << r.err;
    }
}

std::vector<size_t> cut_positions(const RandomCase& c) {
    crxw::SplitMix r(c.seed ^ 0xC0FFEEull);
    const crxw::CompactLayout& L = c.layout;
    std::vector<size_t> cuts;
    auto any = [&](size_t lo, size_t hi) { return static_cast<size_t>(r.range(static_cast<int64_t>(lo), static_cast<int64_t>(hi))); };
    if (r.chance(0.3)) cuts.push_back(any(0, L.compact_header_end));
    cuts.push_back(any(L.compact_header_end, c.compact.size() - 1));
    cuts.push_back(any(L.compact_header_end, c.compact.size() - 1));
    if (!L.epochs.empty()) {
        const crxw::EpochSpan& s = L.epochs[static_cast<size_t>(r.below(static_cast<int>(L.epochs.size())))];
        cuts.push_back(s.compact_begin);
        cuts.push_back(any(s.compact_begin + 1, c.compact.find('\n', s.compact_begin)));  // inside its epoch line
        std::vector<const crxw::EpochSpan*> events;
        for (const crxw::EpochSpan& e : L.epochs)
            if (e.event) events.push_back(&e);
        if (!events.empty()) {
            const crxw::EpochSpan& ev = *events[static_cast<size_t>(r.below(static_cast<int>(events.size())))];
            cuts.push_back(any(ev.compact_begin + 1, ev.compact_end - 1));
        }
    }
    return cuts;
}

TEST(RandomFiles, CutInputEndsWithTheLastCompleteEpoch) {
    int runs = 0;
    for (const RandomCase& c : random_cases()) {
        SCOPED_TRACE(describe(c));
        ASSERT_TRUE(c.written) << c.writer_error;
        ASSERT_EQ(c.layout.canonical, c.expected);
        for (size_t cut : cut_positions(c)) {
            SCOPED_TRACE("cut after byte " + std::to_string(cut) + " of " + std::to_string(c.compact.size()));
            check_outcome(convert(std::string_view(c.compact).substr(0, cut)), expected_after_cut(c, cut));
            ++runs;
        }
    }
    EXPECT_GT(runs, roundtrip::random_file_count() * 3);
}

// The first 0x1A byte ends the input: nothing after it is read.
TEST(RandomFiles, EndOfFileByteEndsTheInputThere) {
    for (const RandomCase& c : random_cases()) {
        SCOPED_TRACE(describe(c));
        ASSERT_TRUE(c.written) << c.writer_error;
        crxw::SplitMix r(c.seed ^ 0x1Aull);
        size_t cut = static_cast<size_t>(r.range(0, static_cast<int64_t>(c.compact.size())));
        if (r.chance(0.5) && !c.layout.epochs.empty())
            cut = c.layout.epochs[static_cast<size_t>(r.below(static_cast<int>(c.layout.epochs.size())))].compact_begin;
        SCOPED_TRACE("0x1A after byte " + std::to_string(cut));
        std::string input = c.compact.substr(0, cut) + '\x1a' + c.compact.substr(cut);
        check_outcome(convert(input), expected_after_cut(c, cut));
    }
}

// ---------------------------------------------------------------------------
// Real observation files.

// Files of the corpus that hold records the compact form cannot carry, with
// the reason the writer gives; the part before the refused epoch is checked.
const std::map<std::string, std::string> REFUSED = {
    // A cycle-slip epoch right after an event, with values of one decimal.
    {"mixed211.05o", "not a number with 3 decimals"},
};

void check_round_trip(const std::string& rinex, const crxw::WriterOptions& options) {
    std::string compact;
    std::string error;
    ASSERT_TRUE(crxw::rinex_to_compact(rinex, compact, options, &error)) << error;
    crxw::ProcessResult r = convert(compact);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string expected = crxw::canonical_rinex(rinex);
    ASSERT_EQ(r.out.size(), expected.size());
    ASSERT_TRUE(r.out == expected);  // no dump of megabytes on failure
}

TEST(RealFiles, RoundTripToTheirCanonicalText) {
    const std::filesystem::path dir = std::filesystem::path(roundtrip::corpus_dir()) / "real";
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string ext = entry.path().extension().string();
        if (ext.size() == 4 && (ext[3] == 'o' || ext[3] == 'O')) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        std::string rinex;
        ASSERT_TRUE(roundtrip::read_file(path.string(), rinex));
        std::string compact;
        std::string error;
        bool written = crxw::rinex_to_compact(rinex, compact, crxw::WriterOptions{}, &error);
        auto refused = REFUSED.find(name);
        if (refused != REFUSED.end()) {
            ASSERT_FALSE(written);
            EXPECT_NE(error.find(refused->second), std::string::npos) << error;
            long epoch_line = crxw::error_epoch_line(error);
            ASSERT_GT(epoch_line, 1) << error;
            rinex.resize(after_lines(rinex, 0, static_cast<size_t>(epoch_line - 1)));
        } else {
            ASSERT_TRUE(written) << error;
        }
        check_round_trip(rinex, crxw::WriterOptions{});
        check_round_trip(rinex, roundtrip::varied_writer(99, 0.01));
    }
}

}  // namespace
