// test_pieces.cpp - any split of the input and any size of the output
// buffers give the same text, status and error as one vorlanx_decode_buffer
// of the whole input, and that is the expected conversion: the golden cases'
// files, the corpus' RINEX files, the generated files' canonical text.
#include "library_support.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <utility>

namespace fs = std::filesystem;
using namespace library_test;

namespace {

enum class Source { golden, seed, corpus, generated, generated_cut };

// One input of the table; its bytes are read (or made) by the test itself.
struct InputCase {
    std::string name;  // the test's name: source and file
    Source source;
    fs::path path;     // golden: the .in; seed and corpus: the file
    uint64_t seed = 0; // generated
};

std::string test_name(std::string text) {
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return text;
}

// The files of `folder` whose names `wanted` accepts, sorted; none when
// the folder is absent.
std::vector<fs::path> files_in(const fs::path& folder, const std::function<bool(const std::string&)>& wanted) {
    std::vector<fs::path> files;
    std::error_code error;
    if (!fs::is_directory(folder, error)) return files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file() && wanted(entry.path().filename().string())) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

bool golden_input_name(const std::string& name) { return name.size() > 3 && name.ends_with(".in"); }

// A compact file's name ends in its two-digit year and "d" (".98d").
bool compact_name(const std::string& name) {
    const size_t n = name.size();
    return n > 4 && name[n - 4] == '.' && std::isdigit(static_cast<unsigned char>(name[n - 3])) &&
           std::isdigit(static_cast<unsigned char>(name[n - 2])) && name[n - 1] == 'd';
}

// The number after the first "line " of a message, or "" when it has none.
std::string line_in_message(const std::string& message) {
    for (size_t at = message.find("line "); at != std::string::npos; at = message.find("line ", at + 1)) {
        size_t end = at + 5;
        while (end < message.size() && std::isdigit(static_cast<unsigned char>(message[end]))) ++end;
        if (end > at + 5) return message.substr(at + 5, end - at - 5);
    }
    return "";
}

std::vector<InputCase> all_inputs() {
    std::vector<InputCase> cases;
    for (const char* folder : {VORLANX_GOLDEN_DIR, VORLANX_GOLDEN_GENERATED_DIR}) {
        for (const fs::path& in : files_in(folder, golden_input_name)) {
            fs::path args = in;
            if (fs::exists(args.replace_extension(".args"))) continue;  // the command line matters there
            cases.push_back({"golden_" + test_name(in.stem().string()), Source::golden, in});
        }
    }
    for (const fs::path& seed : files_in(VORLANX_SEEDS_DIR, [](const std::string&) { return true; }))
        cases.push_back({"seed_" + test_name(seed.filename().string()), Source::seed, seed});
    for (const char* folder : {"pairs", "more-types"})
        for (const fs::path& file : files_in(fs::path(VORLANX_CORPUS_DIR) / folder, compact_name))
            cases.push_back({"corpus_" + test_name(file.filename().string()), Source::corpus, file});
    // Short files of random shapes (types 1 to 64, events), and files of the
    // realistic sky of over 64 KiB (one of them over the 256 KiB input block).
    std::vector<uint64_t> seeds = {1, 2, 3, 4, 5, 6, 7, 8, 1002, 1003};
    if (VORLANX_LIBRARY_QUICK) seeds = {1, 2, 5, 1002};
    for (uint64_t seed : seeds)
        cases.push_back({"generated_" + std::to_string(seed), Source::generated, {}, seed});
    // The largest cut short before the data lines of its last epoch: error 8
    // quotes the last data line of the epoch before, which in pieces was
    // read before the input block last moved.
    cases.push_back({"generated_1002_cut", Source::generated_cut, {}, 1002});
    return cases;
}

// The input's bytes and what decoding them must give.
struct Expected {
    std::string input;
    bool known = false;  // fuzz seeds have no expectation besides agreement
    Outcome outcome;     // text, status and message (not code and line) when known
};

Expected load(const InputCase& c) {
    Expected e;
    switch (c.source) {
    case Source::golden: {
        e.input = read_or_empty(c.path);
        fs::path base = c.path;
        base.replace_extension();
        e.known = true;
        e.outcome.text = read_or_empty(base.string() + ".out");
        e.outcome.message = read_or_empty(base.string() + ".err");
        const std::string exit = read_or_empty(base.string() + ".exit");
        e.outcome.status = exit.rfind("1", 0) == 0 ? VORLANX_FAILED : VORLANX_FINISHED;
        break;
    }
    case Source::seed:
        e.input = read_or_empty(c.path);
        break;
    case Source::corpus: {
        e.input = read_or_empty(c.path);
        std::string expected = c.path.string();
        expected.back() = 'o';
        EXPECT_TRUE(crxw::read_file(expected, e.outcome.text)) << "no RINEX file " << expected;
        e.known = true;
        e.outcome.status = VORLANX_FINISHED;
        break;
    }
    case Source::generated: {
        GeneratedFile file = generated_file(c.seed);
        e.input = std::move(file.compact);
        e.known = true;
        e.outcome.text = std::move(file.layout.canonical);
        e.outcome.status = VORLANX_FINISHED;
        break;
    }
    case Source::generated_cut: {
        GeneratedFile file = generated_file(c.seed);
        const std::vector<crxw::EpochSpan>& epochs = file.layout.epochs;
        EXPECT_GE(epochs.size(), 2u);
        const crxw::EpochSpan& last = epochs.back();
        EXPECT_FALSE(last.event || epochs[epochs.size() - 2].event);
        // Its epoch line and clock line, and no data line.
        size_t at = last.compact_begin;
        for (int line = 0; line < 2; ++line) at = file.compact.find('\n', at) + 1;
        EXPECT_LT(at, last.compact_end);
        e.input = file.compact.substr(0, at);
        e.known = true;
        e.outcome.text = file.layout.canonical.substr(0, last.rinex_begin);
        e.outcome.status = VORLANX_FAILED;
        // The data line quoted is the last of the epoch before: its first
        // field, without its last three digits.
        const size_t data_line = file.compact.rfind('\n', last.compact_begin - 2) + 1;
        std::string quote = file.compact.substr(data_line, file.compact.find_first_of(" \n", data_line) - data_line);
        const size_t digits = quote.size() > 1 && quote[1] == '&' ? 2 : 0;
        const size_t sign = quote.size() > digits && quote[digits] == '-' ? 1 : 0;
        if (quote.size() - digits - sign > 3) quote.resize(quote.size() - 3);
        e.outcome.message = "ERROR : The file seems to be trancated in the middle.\n"
                            "        The conversion is interrupted after reading the line " +
                            std::to_string(std::count(e.input.begin(), e.input.end(), '\n') + 1) +
                            " :\n      start>" + quote + "<end\n";
        break;
    }
    }
    return e;
}

// The splits each input is decoded with. Every one on a small input; on a
// large one 1-byte pieces only into large buffers (each call of 1 byte
// takes the step up again), and under a sanitizer or an emulator fewer.
std::vector<std::pair<Pieces, Room>> splits(size_t input_size) {
    const bool large = input_size > 64 * 1024;
    std::vector<std::pair<Pieces, Room>> runs;
    for (Pieces p : {Pieces::one_byte, Pieces::random, Pieces::whole})
        for (Room r : {Room::one_byte, Room::random, Room::large}) {
            if (large && p == Pieces::one_byte && r != Room::large) continue;
            if (VORLANX_LIBRARY_QUICK && large && p != Pieces::random && r != Room::one_byte) continue;
            runs.emplace_back(p, r);
        }
    return runs;
}

class Split : public testing::TestWithParam<InputCase> {};

TEST_P(Split, SameOutcomeAsWholeBuffer) {
    const InputCase& c = GetParam();
    const Expected e = load(c);
    ASSERT_FALSE(e.input.empty() && c.source != Source::golden) << "no input read from " << c.path;

    DecoderPtr d = make_decoder();
    ASSERT_TRUE(d);
    const Outcome whole = decode_whole(d.get(), e.input);
    if (e.known) {
        EXPECT_EQ(whole.status, e.outcome.status);
        EXPECT_TRUE(whole.text == e.outcome.text) << "the text differs from the expected one from byte "
            << std::mismatch(whole.text.begin(), whole.text.end(), e.outcome.text.begin(), e.outcome.text.end())
                       .first - whole.text.begin();
        EXPECT_EQ(whole.message, e.outcome.message);
    }
    // The error's number and line go with its message.
    EXPECT_EQ(whole.code == 0, whole.status != VORLANX_FAILED);
    EXPECT_EQ(whole.message.empty(), whole.status != VORLANX_FAILED);
    const std::string line = line_in_message(whole.message);
    if (!line.empty()) {
        EXPECT_EQ(std::to_string(whole.line), line);
    }

    // The size query gives the size; a buffer one byte short is filled to
    // its end and reports the whole size.
    size_t length = 0;
    EXPECT_EQ(vorlanx_decode_buffer(d.get(), e.input.data(), e.input.size(), nullptr, 0, &length),
              whole.text.empty() ? whole.status : VORLANX_OUTPUT_FULL);
    EXPECT_EQ(length, whole.text.size());
    if (!whole.text.empty()) {
        std::vector<char> short_buffer(whole.text.size() - 1);
        EXPECT_EQ(vorlanx_decode_buffer(d.get(), e.input.data(), e.input.size(), short_buffer.data(),
                                        short_buffer.size(), &length),
                  VORLANX_OUTPUT_FULL);
        EXPECT_EQ(length, whole.text.size());
        EXPECT_TRUE(std::equal(short_buffer.begin(), short_buffer.end(), whole.text.begin()));
    }
    // vorlanx_decode_alloc: the same, NUL-terminated.
    char* text = nullptr;
    EXPECT_EQ(vorlanx_decode_alloc(d.get(), e.input.data(), e.input.size(), &text, &length), whole.status);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, length), whole.text);
    EXPECT_EQ(text[length], '\0');
    EXPECT_EQ(vorlanx_error_message(d.get()), whole.message);
    vorlanx_free_text(text);

    uint64_t seed = seed_of(c.name);
    for (const auto& [pieces, room] : splits(e.input.size())) {
        SCOPED_TRACE(std::string(name_of(pieces)) + ", " + name_of(room));
        EXPECT_EQ(decode_stream(e.input, pieces, room, ++seed), whole);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, Split, testing::ValuesIn(all_inputs()),
                         [](const testing::TestParamInfo<InputCase>& p) { return p.param.name; });

// The table above is read from folders: an empty one would pass unseen.
TEST(SplitInputs, Found) {
    size_t golden = 0, seeds = 0;
    for (const InputCase& c : all_inputs()) {
        golden += c.source == Source::golden;
        seeds += c.source == Source::seed;
    }
    EXPECT_GT(golden, 50u) << "golden cases in " << VORLANX_GOLDEN_DIR;
    EXPECT_GT(seeds, 10u) << "fuzz seeds in " << VORLANX_SEEDS_DIR;
}

}  // namespace
