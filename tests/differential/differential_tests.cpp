// differential_tests.cpp - the three readers of the data lines give the same
// result for every input.
//
// Each input goes to "vorlanx_path careful" (the reference: every line
// copied into data_buf, every error decided there), "vorlanx_path portable"
// (lines read in place in the input block, parsed and integrated in one
// pass) and "vorlanx_path best" (the vector reader where the build and the
// processor have it). Their standard output, standard error and exit status
// must be the same, byte for byte. The inputs are chosen so that the fast
// readers take most lines and the errors fall on lines they took: random
// files cut and damaged in their data lines, the realistic fixture and a
// realistic file of 21 types, the fuzzing seeds, saved crashes, golden
// inputs and shared corpus, and the benchmark's model files, read from a
// file in 256 KB blocks and through a pipe in small pieces, so that lines
// cross the ends of the input blocks.
#include "compact_text.h"
#include "compact_writer.h"
#include "random_rinex.h"
#include "run_process.h"
#include "seeded_inputs.h"
#include "splitmix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The reference reader first: the others are compared with it.
const char* const PATHS[] = {"careful", "portable", "best"};

// How an input reaches the program: through a pipe, whose reads end at
// every multiple of `piece` and at each of `breaks` (and elsewhere as the
// pipe takes it); or, with a `file`, written to that file and named on the
// command line ("vorlanx_path PATH FILE -"), read in whole blocks; `args`
// are further arguments.
struct Feed {
    size_t piece = 0;
    std::vector<size_t> breaks;
    std::string file;
    std::vector<std::string> args;
};

std::string feed_text(const Feed& feed) {
    std::string text;
    if (!feed.file.empty()) text += " read from the file " + feed.file;
    if (feed.piece != 0) text += " in pieces of " + std::to_string(feed.piece) + " bytes";
    if (!feed.breaks.empty()) {
        text += " with reads ending at byte";
        for (size_t b : feed.breaks) {
            text += ' ';
            text += std::to_string(b);
        }
    }
    for (const std::string& a : feed.args) text += " arg '" + a + "'";
    return text;
}

std::vector<size_t> read_ends(const Feed& feed, size_t size) {
    std::vector<size_t> ends = feed.breaks;
    if (feed.piece != 0)
        for (size_t at = feed.piece; at < size; at += feed.piece) ends.push_back(at);
    std::sort(ends.begin(), ends.end());
    return ends;
}

bool write_file(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

fs::path work_dir(const std::string& sub) {
    fs::path dir = fs::path(WORK_DIR) / sub;
    fs::create_directories(dir);
    return dir;
}

std::string corpus_dir() {
    const char* dir = std::getenv("VORLANX_CORPUS_DIR");
    return dir != nullptr && *dir != '\0' ? dir : VORLANX_CORPUS_DEFAULT;
}

int random_file_count() {
    const char* text = std::getenv("VORLANX_DIFFERENTIAL_COUNT");
    if (text != nullptr && *text != '\0' && std::atoi(text) > 0) return std::atoi(text);
    return DIFFERENTIAL_DEFAULT_COUNT;
}

// Text around byte `at` of `s`, with control characters shown as escapes.
std::string excerpt(const std::string& s, size_t at) {
    const size_t from = at > 60 ? at - 60 : 0;
    std::string shown;
    for (char c : s.substr(from, 120)) {
        if (c == '\n') {
            shown += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
            static const char hex[] = "0123456789abcdef";
            shown += "\\x";
            shown += hex[static_cast<unsigned char>(c) >> 4];
            shown += hex[static_cast<unsigned char>(c) & 15];
        } else {
            shown += c;
        }
    }
    return "\"" + shown + "\"";
}

// What differs between the reference result and another, empty when nothing.
std::string difference(const crxw::ProcessResult& want, const crxw::ProcessResult& got, const char* path) {
    std::ostringstream d;
    if (want.exit_status != got.exit_status || want.signal != got.signal) {
        d << "  exit status: careful " << want.exit_status << " (signal " << want.signal << "), " << path << " "
          << got.exit_status << " (signal " << got.signal << ")\n";
    }
    for (int stream = 0; stream < 2; ++stream) {
        const std::string& a = stream == 0 ? want.out : want.err;
        const std::string& b = stream == 0 ? got.out : got.err;
        if (a == b) continue;
        const size_t common = std::min(a.size(), b.size());
        const size_t at = static_cast<size_t>(
            std::mismatch(a.begin(), a.begin() + static_cast<ptrdiff_t>(common), b.begin()).first - a.begin());
        d << "  " << (stream == 0 ? "stdout" : "stderr") << " differs from byte " << at << " (sizes " << a.size()
          << " and " << b.size() << ")\n    careful: " << excerpt(a, at) << "\n    " << path << ": "
          << excerpt(b, at) << "\n";
    }
    return d.str();
}

// The kind of a run's outcome, from its message: "ERROR at line N : reason"
// without the line number, the first line of any other message, or "converted".
std::string outcome_kind(const crxw::ProcessResult& r) {
    if (r.exit_status == 0 && r.err.empty()) return "converted";
    std::string first = r.err.substr(0, r.err.find('\n'));
    if (first.rfind("ERROR at line ", 0) == 0) {
        size_t colon = first.find(" : ");
        return colon == std::string::npos ? first : "line error:" + first.substr(colon + 2);
    }
    return first.empty() ? "exit " + std::to_string(r.exit_status) : first;
}

// Runs inputs through every reader and records what they did.
class Comparison {
public:
    // The result of the careful reader, after checking that the others agree.
    crxw::ProcessResult check(const std::string& name, std::string_view input, const Feed& feed = {}) {
        ++inputs_;
        crxw::ProcessResult reference;
        const std::vector<size_t> ends = read_ends(feed, input.size());
        std::vector<std::string> args;
        if (!feed.file.empty()) {
            if (!write_file(feed.file, input)) ADD_FAILURE() << "cannot write " << feed.file;
            args = {feed.file, "-"};
        }
        args.insert(args.end(), feed.args.begin(), feed.args.end());
        const std::string_view stdin_text = feed.file.empty() ? input : std::string_view();
        for (const char* path : PATHS) {
            args.insert(args.begin(), path);
            crxw::ProcessResult r = crxw::run_process(VORLANX_PATH_BIN, args, stdin_text, ends);
            args.erase(args.begin());
            if (path == PATHS[0]) {
                reference = r;
                ++kinds_[outcome_kind(r)];
                // Readers that agree on a crash agree on nothing: the run
                // ends converted (0) or with a message (1).
                if (r.signal != 0 || (r.exit_status != 0 && r.exit_status != 1) ||
                    (r.exit_status == 1 && r.err.empty())) {
                    ADD_FAILURE() << "`vorlanx_path careful` ended with exit status " << r.exit_status << ", signal "
                                  << r.signal << " on input " << name << feed_text(feed) << ":\n" << r.err;
                }
                continue;
            }
            const std::string d = difference(reference, r, path);
            if (d.empty()) continue;
            if (++mismatches_ <= MAX_REPORTS) {
                const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
                fs::path saved = work_dir("mismatch") / (test + "-" + std::to_string(mismatches_));
                write_file(saved, input);
                ADD_FAILURE() << "`vorlanx_path " << path << "` differs from `vorlanx_path careful` on input " << name
                              << feed_text(feed) << " (" << input.size() << " bytes, saved as " << saved.string()
                              << "):\n"
                              << d;
            }
        }
        return reference;
    }

    int mismatches() const { return mismatches_; }
    // Whether an input ended with an outcome whose kind (outcome_kind) holds `piece`.
    bool saw(const std::string& piece) const {
        return std::any_of(kinds_.begin(), kinds_.end(),
                           [&](const auto& k) { return k.first.find(piece) != std::string::npos; });
    }
    std::string summary() const {
        std::ostringstream s;
        s << inputs_ << " inputs, " << mismatches_ << " with a difference; outcomes:";
        for (const auto& [kind, count] : kinds_) s << "\n  " << count << " x " << kind;
        return s.str();
    }

private:
    static constexpr int MAX_REPORTS = 5;
    int inputs_ = 0;
    int mismatches_ = 0;
    std::map<std::string, int> kinds_;
};

// ---------------------------------------------------------------------------
// Damage: the ways an input is cut or spoiled, all at a seeded place in the
// body of the compact text, where nearly every line is a data line.

enum class Damage { cut, cut_after_line, replace_byte, flip_bit, insert_digits, drop_line, bad_order };
constexpr Damage DAMAGES[] = {Damage::cut,       Damage::cut_after_line, Damage::replace_byte, Damage::flip_bit,
                              Damage::insert_digits, Damage::drop_line,  Damage::bad_order};

struct Variant {
    std::string name;
    std::string text;
};

// The damage `kind` at a seeded byte from `first` to `last` of `text`.
Variant damage(const std::string& text, size_t first, size_t last, Damage kind, crxw::SplitMix& r) {
    Variant v;
    v.text = text;
    if (text.empty()) return v;
    last = std::min(last, text.size() - 1);
    first = std::min(first, last);
    size_t at = static_cast<size_t>(r.range(static_cast<int64_t>(first), static_cast<int64_t>(last)));
    switch (kind) {
    case Damage::cut:
        v.text.resize(at);
        v.name = "cut after byte " + std::to_string(at);
        break;
    case Damage::cut_after_line: {
        // A whole line ends the input: inside an epoch, a missing data line.
        size_t newline = text.find('\n', at);
        at = newline == std::string::npos ? at : newline + 1;
        v.text.resize(at);
        v.name = "cut after the line ending at byte " + std::to_string(at);
        break;
    }
    case Damage::replace_byte: {
        static const char POOL[] = "0123456789 &-+x\n\r\x1a";
        const char c = r.chance(0.1) ? '\0' : POOL[r.below(sizeof POOL - 1)];
        v.text[at] = c;
        v.name = "byte " + std::to_string(at) + " replaced by " + excerpt(std::string(1, c), 0);
        break;
    }
    case Damage::flip_bit: {
        const int bit = r.below(8);
        v.text[at] = static_cast<char>(v.text[at] ^ (1 << bit));
        v.name = "bit " + std::to_string(bit) + " of byte " + std::to_string(at) + " flipped";
        break;
    }
    case Damage::insert_digits: {
        // Into a value, so that it or its sum with the arc may leave the field.
        while (at < text.size() && (text[at] < '0' || text[at] > '9')) ++at;
        std::string digits;
        const int n = 1 + r.below(13);
        for (int k = 0; k < n; ++k) digits += static_cast<char>('0' + r.below(10));
        v.text.insert(at, digits);
        v.name = "digits " + digits + " inserted at byte " + std::to_string(at);
        break;
    }
    case Damage::bad_order: {
        // An arc begun with an order above 5 ("6&" to "9&"), mostly in the
        // line of a satellite that continues, which a fast reader reads: the
        // first order digit from `at` on, else from `first` on.
        auto order_at = [&](size_t from) {
            size_t amp = text.find('&', from + 1);
            while (amp != std::string::npos && (text[amp - 1] < '0' || text[amp - 1] > '9'))
                amp = text.find('&', amp + 1);
            return amp == std::string::npos ? amp : amp - 1;
        };
        size_t digit = order_at(at);
        if (digit == std::string::npos) digit = order_at(first);
        if (digit == std::string::npos) {
            v.name = "no order to change";
            break;
        }
        v.text[digit] = static_cast<char>('6' + r.below(4));
        v.name = "order " + v.text.substr(digit, 1) + " put at byte " + std::to_string(digit);
        break;
    }
    case Damage::drop_line: {
        const size_t start = text.rfind('\n', at == 0 ? 0 : at - 1);
        const size_t begin = start == std::string::npos || at == 0 ? 0 : start + 1;
        const size_t end = text.find('\n', at);
        v.text.erase(begin, end == std::string::npos ? std::string::npos : end + 1 - begin);
        v.name = "line at byte " + std::to_string(begin) + " removed";
        break;
    }
    }
    return v;
}

// Piece sizes for the pipe: 0 lets the pipe take what it can (blocks of up to
// its capacity); the others end blocks inside lines, 61 and 127 within the
// 64 and 128 characters the vector reader looks at from a line's start.
constexpr size_t PIECES[] = {0, 0, 61, 127, 509, 4093};

// The body of a compact text: what follows its header.
size_t body_start(const std::string& compact) {
    const size_t end = compact.find("END OF HEADER");
    if (end == std::string::npos) return 0;
    const size_t newline = compact.find('\n', end);
    return newline == std::string::npos ? compact.size() : newline + 1;
}

// `count` damaged variants of `text` (each kind of damage in turn), each fed
// in a seeded piece size.
void check_damaged(Comparison& c, const std::string& name, const std::string& text, uint64_t seed, int count) {
    crxw::SplitMix r(seed);
    const size_t body = body_start(text);
    for (int k = 0; k < count; ++k) {
        Variant v = damage(text, body, text.size(), DAMAGES[static_cast<size_t>(k) % std::size(DAMAGES)], r);
        Feed feed;
        feed.piece = PIECES[r.below(static_cast<int>(std::size(PIECES)))];
        c.check(name + ", " + v.name, v.text, feed);
    }
}

// ---------------------------------------------------------------------------
// Random files.

struct RandomFile {
    uint64_t seed = 0;
    bool wide = false;
    std::string compact;
    std::string expected;  // the generator's canonical text of the same model
    crxw::CompactLayout layout;
};

// Every fifth file is wide: 10 to 64 types, data lines beyond 254 characters.
const std::vector<RandomFile>& random_files() {
    static const std::vector<RandomFile> files = [] {
        std::vector<RandomFile> all;
        const int count = random_file_count();
        for (int i = 0; i < count; ++i) {
            RandomFile f;
            f.wide = i % 5 == 4;
            f.seed = static_cast<uint64_t>(f.wide ? 90000 + i : 9000 + i);
            crxw::RandomRinexOptions options = crxw::seeded_file_options(f.seed, f.wide, 0.3);
            const std::string rinex = crxw::random_rinex(f.seed, options);
            options.canonical = true;
            f.expected = crxw::random_rinex(f.seed, options);
            std::string error;
            if (!crxw::rinex_to_compact(rinex, f.compact, crxw::seeded_writer_options(f.seed), &error, &f.layout)) {
                ADD_FAILURE() << "the writer refused the random file of seed " << f.seed << ": " << error;
                continue;
            }
            all.push_back(std::move(f));
        }
        return all;
    }();
    return files;
}

std::string describe(const RandomFile& f) {
    return std::string(f.wide ? "wide random file" : "random file") + " of seed " + std::to_string(f.seed);
}

// Whole files, and the same with CR LF line ends, whose carriage returns the
// input drops from every block before any reader sees it.
TEST(Readers, AgreeOnRandomFiles) {
    Comparison c;
    for (const RandomFile& f : random_files()) {
        const crxw::ProcessResult r = c.check(describe(f), f.compact);
        EXPECT_EQ(r.exit_status, 0) << describe(f) << ": " << r.err;
        EXPECT_TRUE(r.out == f.expected) << describe(f) << ": the careful reader's output is not the expected text";
        if (f.seed % 2 == 0) {
            std::string crlf;
            for (char ch : f.compact) {
                if (ch == '\n') crlf += '\r';
                crlf += ch;
            }
            Feed feed;
            feed.piece = PIECES[f.seed % std::size(PIECES)];
            c.check(describe(f) + " with CR LF line ends", crlf, feed);
        }
    }
    EXPECT_EQ(c.mismatches(), 0) << c.summary();
}

// Cut and damaged in their bodies: the errors fall on data lines, and on the
// lines after data lines that the fast readers took. One cut more ends the
// input after the epoch line and clock line of an epoch, and input blocks end
// just before the epoch line and one byte before the last data line of the
// epoch before it (a line at the very start of a block goes to the careful
// reader, which reads that block): that data line, which a fast reader read
// in place, must still be quoted once the next block has overwritten it.
TEST(Readers, AgreeOnCutAndDamagedRandomFiles) {
    Comparison c;
    for (const RandomFile& f : random_files()) {
        check_damaged(c, describe(f), f.compact, f.seed ^ 0xD1FFull, 14);
        // Up to two epochs whose previous epoch ends with the line of a
        // continuing satellite (its first field continues an arc), which a
        // fast reader reads in place.
        const std::vector<crxw::EpochSpan>& epochs = f.layout.epochs;
        int cuts = 0;
        for (size_t e = 1; e < epochs.size() && cuts < 2; ++e) {
            if (epochs[e].event || epochs[e - 1].event) continue;
            const size_t begin = epochs[e].compact_begin;
            const size_t last_line = f.compact.rfind('\n', begin - 2) + 1;
            const char first = f.compact[last_line];
            if (first == ' ' || first == '\n' || f.compact[last_line + 1] == '&') continue;
            const size_t epoch_line_end = f.compact.find('\n', begin);
            const size_t clock_end = f.compact.find('\n', epoch_line_end + 1) + 1;
            Feed feed;
            feed.breaks = {last_line - 1, begin};
            c.check(describe(f) + ", cut after the clock line of epoch " + std::to_string(e + 1),
                    std::string_view(f.compact).substr(0, clock_end), feed);
            ++cuts;
        }
    }
    EXPECT_EQ(c.mismatches(), 0) << c.summary();
    // The damage reaches the errors of the data lines: a missing line (8),
    // orders (7), fields not a number (19) or beyond the field (20), a
    // continuation of an arc that was never begun (11, 12), and clean ends.
    for (const char* kind : {"trancated", "maximum order", "not a number", "out of range", "New satellite",
                             "previous epoch is blank", "converted"}) {
        EXPECT_TRUE(c.saw(kind)) << "no input ended with \"" << kind << "\"\n" << c.summary();
    }
}

// ---------------------------------------------------------------------------
// Short data lines of every shape. The vector reader finds the fields of a
// line of fewer than 64 characters from its blanks alone: each blank ends a
// field, the line's end and the columns after it end the missing ones. These
// files have 1 to 14 types (decoders of their own up to 12, then the one of
// any count) and continuing satellites whose lines mix blank fields
// anywhere, values of 1 to 12 digits with and without sign, new arcs of
// order 0 to 5 inside a line, lines that end early or with blanks, flag texts
// with blanks in them, and lines of 60 to 66 characters; some lines hold
// more fields than the columns after the line's end can close, and a few
// fields are damaged.

// `count` random digits, the first not 0.
std::string digits_of(crxw::SplitMix& r, int count) {
    std::string d(1, static_cast<char>('1' + r.below(9)));
    while (static_cast<int>(d.size()) < count) d += static_cast<char>('0' + r.below(10));
    return d;
}

// A compact file of `types` types, 4 satellites and 40 epochs. Arcs of
// order 0 keep their values small enough for the field however long their
// text; arcs of higher order get differences of up to 3 digits.
std::string short_line_file(size_t types, uint64_t seed) {
    crxw::SplitMix r(seed);
    constexpr size_t SATS = 4;
    const int width = static_cast<int>(types);
    std::string text = crxw::compact_header(width);
    std::vector<int> order(SATS * types, -1);  // the arc order of each field, -1 when blank
    for (int epoch = 0; epoch < 40; ++epoch) {
        if (epoch == 0) {
            text += "&24  1  1  0  0  0.0000000  0  4G01G02G03G04\n\n";
        } else {
            std::string line(18, ' ');
            line[16] = static_cast<char>('0' + epoch / 10);
            line[17] = static_cast<char>('0' + epoch % 10);
            text += line;
            text += "\n\n";
        }
        for (size_t sat = 0; sat < SATS; ++sat) {
            std::vector<std::string> field(types);
            for (size_t j = 0; j < types; ++j) {
                int& o = order[sat * types + j];
                const int pick = r.below(10);
                if (epoch == 0 || pick == 0 || (o < 0 && pick < 5)) {
                    // A new arc, or a blank.
                    if (epoch > 0 && r.chance(0.3)) {
                        o = -1;
                        continue;
                    }
                    o = r.below(6);
                    field[j] = std::to_string(o) + "&";
                    if (r.chance(0.3)) field[j] += '-';
                    field[j] += digits_of(r, 1 + r.below(o == 0 ? 12 : 7));
                } else if (o < 0) {
                    continue;  // still blank
                } else if (pick == 1) {
                    o = -1;  // the arc ends
                } else {
                    if (r.chance(0.4)) field[j] += '-';
                    field[j] += digits_of(r, 1 + r.below(o == 0 ? 12 : 3));
                }
            }
            // Blank fields at the end may be left out, or written as blanks,
            // or stand before a flag text.
            size_t used = types;  // fields written
            const int ending = r.below(3);
            if (ending < 2)
                while (used > 0 && field[used - 1].empty()) --used;
            std::string line;
            for (size_t j = 0; j < used; ++j) {
                if (j > 0) line += ' ';
                line += field[j];
            }
            if (ending == 1) line.append(static_cast<size_t>(1 + r.below(3)), ' ');
            if (ending == 2) {
                line += ' ';
                for (int k = r.below(2 * width + 1); k > 0; --k) line += " 123456789"[r.below(10)];
            }
            // Now and then a line padded with a flag text to 60 to 66
            // characters, around the 64 the vector reader looks at.
            if (r.chance(0.2) && used == types) {
                const size_t length = 60 + static_cast<size_t>(r.below(7));
                if (line.size() < length) {
                    line += ' ';
                    line.append(length - line.size(), '1');
                }
            }
            if (r.chance(0.002) && !line.empty())
                line[static_cast<size_t>(r.below(static_cast<int>(line.size())))] = "x-&.  "[r.below(6)];
            text += line;
            text += '\n';
        }
    }
    return text;
}

TEST(Readers, AgreeOnShortLinesOfEveryShape) {
    Comparison c;
    int converted = 0;
    for (size_t types = 1; types <= 14; ++types) {
        for (uint64_t k = 0; k < 12; ++k) {
            const uint64_t seed = 7000 + 100 * types + k;
            const std::string file = short_line_file(types, seed);
            const std::string name = "short-line file of " + std::to_string(types) + " types, seed " + std::to_string(seed);
            Feed feed;
            feed.piece = PIECES[seed % std::size(PIECES)];
            if (c.check(name, file, feed).exit_status == 0) ++converted;
        }
    }
    // A line of 12 fields of 11 characters and no field after them: 59
    // characters, whose 4 blanks and 5 columns after the end close only 9 of
    // the 12 fields.
    {
        std::string file = crxw::compact_header(12) + "&24  1  1  0  0  0.0000000  0  1G01\n\n" + crxw::repeated_fields("1&5", 12) + "\n";
        file += std::string(17, ' ') + "1\n\n" + crxw::repeated_fields("0&-12345678", 5) + "\n";
        file += std::string(17, ' ') + "2\n\n" + crxw::repeated_fields("-12345678", 5) + "\n";
        const crxw::ProcessResult r = c.check("five fields of 11 characters in a line of 12 types", file);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_NE(r.out.find("  -12345.678  "), std::string::npos) << r.out;
    }
    // Lines of a continuing satellite whose characters are all digits,
    // blanks and minus signs but not in their places, and others with one
    // character more: each is an error or is converted, as the careful
    // reader decides.
    for (const char* line : {"12-5 3 4", "5- 3 4", "1 --5 4", "- 3 4", "1 2 3-", "1 2 3 -1-", "-1 -2 -3",
                             "1 2 3 1-1", "1 2 3 -&", "1 2& 3", "12&5 3 4", "1 2 3 4&", "1 2 3 &1",
                             "0&5 -7 1", "1 2 3  -", "123456789 1 2", "-12345678 -1 -2", "12:5 3 4", "12/5 3 4",
                             "1 2 3 :"}) {
        const std::string file = crxw::compact_header(3) + "&24  1  1  0  0  0.0000000  0  1G01\n\n1&5 1&5 1&5\n" +
                                 std::string(17, ' ') + "1\n\n" + line + "\n";
        c.check(std::string("the line \"") + line + "\" after a first epoch", file);
    }
    EXPECT_EQ(c.mismatches(), 0) << c.summary();
    // Most files convert; the damaged ones end with a message.
    EXPECT_GT(converted, 14 * 12 / 2) << c.summary();
    EXPECT_TRUE(c.saw("converted")) << c.summary();
}

// ---------------------------------------------------------------------------
// Realistic files: the fixture of the round-trip tests, and a realistic file
// of 21 types whose list changes to 5 types and back in events.

TEST(Readers, AgreeOnRealisticFiles) {
    Comparison c;
    std::string fixture;
    ASSERT_TRUE(crxw::read_file(fs::path(SOURCE_ROOT) / "tests/roundtrip/realistic.crx", fixture));
    std::string fixture_rinex;
    ASSERT_TRUE(crxw::read_file(fs::path(SOURCE_ROOT) / "tests/roundtrip/realistic.rnx", fixture_rinex));

    crxw::RandomRinexOptions options;
    options.realistic = true;
    options.realistic_types = 21;
    options.realistic_type_change = true;
    options.min_epochs = options.max_epochs = 240;
    const std::string rinex21 = crxw::random_rinex(21, options);
    options.canonical = true;
    const std::string expected21 = crxw::random_rinex(21, options);
    std::string compact21;
    std::string error;
    crxw::WriterOptions writer;
    writer.reinit_probability = 0.002;
    ASSERT_TRUE(crxw::rinex_to_compact(rinex21, compact21, writer, &error)) << error;

    const struct {
        const char* name;
        const std::string& compact;
        const std::string& rinex;
    } files[] = {{"tests/roundtrip/realistic.crx", fixture, fixture_rinex},
                 {"realistic file of 21 types", compact21, expected21}};
    for (const auto& file : files) {
        for (size_t piece : {size_t{0}, size_t{127}, size_t{4093}}) {
            Feed feed;
            feed.piece = piece;
            const crxw::ProcessResult r = c.check(file.name, file.compact, feed);
            EXPECT_EQ(r.exit_status, 0) << file.name << ": " << r.err;
            EXPECT_TRUE(r.out == file.rinex) << file.name << ": the careful reader's output is not the expected text";
        }
        check_damaged(c, file.name, file.compact, 0x5EA1ull + file.compact.size(), 60);
    }
    EXPECT_EQ(c.mismatches(), 0) << c.summary();
}

// ---------------------------------------------------------------------------
// Fixed inputs: the fuzzing seeds and saved crashes, the golden inputs, the
// shared corpus (compact files, and the real RINEX files through the writer),
// each whole and in pieces of 61 bytes; and the usage text.

std::vector<fs::path> files_in(const fs::path& dir, const std::string& suffix_chars = "") {
    std::vector<fs::path> files;
    if (!fs::is_directory(dir)) return files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        if (name[0] == '.') continue;
        // suffix_chars: the last character of a name of the form *.YYx, one of these.
        if (!suffix_chars.empty()) {
            const std::string ext = entry.path().extension().string();
            if (ext.size() != 4 || suffix_chars.find(ext[3]) == std::string::npos) continue;
        }
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Readers, AgreeOnSeedsCrashesGoldenInputsAndCorpus) {
    Comparison c;
    const fs::path root(SOURCE_ROOT);
    std::vector<fs::path> inputs = files_in(root / "fuzz/seeds");
    ASSERT_FALSE(inputs.empty()) << "no fuzzing seeds in " << (root / "fuzz/seeds");
    for (const fs::path& p : files_in(root / "fuzz/crashes")) inputs.push_back(p);
    size_t golden = 0;
    for (const fs::path& p : files_in(root / "tests/golden")) {
        if (p.extension() != ".in") continue;
        inputs.push_back(p);
        ++golden;
    }
    EXPECT_GT(golden, 50u);
    const fs::path corpus(corpus_dir());
    for (const char* sub : {"pairs", "more-types"})
        for (const fs::path& p : files_in(corpus / sub, "dD")) inputs.push_back(p);

    for (const fs::path& p : inputs) {
        std::string text;
        ASSERT_TRUE(crxw::read_file(p, text)) << p;
        const std::string name = p.lexically_relative(p.parent_path().parent_path()).string();
        c.check(name, text);
        Feed feed;
        feed.piece = 61;
        c.check(name, text, feed);
    }
    // The real RINEX files of the corpus, through the writer as it writes by
    // default and with every freedom of the format.
    for (const fs::path& p : files_in(corpus / "real", "oO")) {
        std::string rinex;
        ASSERT_TRUE(crxw::read_file(p, rinex)) << p;
        crxw::WriterOptions varied;
        varied.seed = 7;
        varied.max_order = 5;
        varied.random_orders = true;
        varied.reinit_probability = 0.01;
        varied.vary_encoding = true;
        for (const crxw::WriterOptions& options : {crxw::WriterOptions{}, varied}) {
            std::string compact;
            std::string error;
            crxw::rinex_to_compact(rinex, compact, options, &error);  // a refused file gives the part before
            c.check(p.filename().string() + " through the writer", compact);
        }
    }
    // The usage text names the program as it was started, whatever the reader.
    Feed help;
    help.args = {"-h"};
    const crxw::ProcessResult usage = c.check("no input", "", help);
    EXPECT_EQ(usage.exit_status, 1);
    EXPECT_EQ(usage.err.rfind(std::string("Usage: ") + VORLANX_PATH_BIN + " [file] [-] [-f] [-h]\n", 0), 0u)
        << usage.err;

    EXPECT_EQ(c.mismatches(), 0) << c.summary();
}

// ---------------------------------------------------------------------------
// The benchmark's model files (1 Hz, 18 to 30 satellites of four systems, 9
// and 21 types), made by its generator at test time: read by name from the
// file in whole blocks of 256 KB, and through a pipe in pieces, so that
// lines cross the ends of the blocks; and cut and damaged next to the ends
// of the blocks of the file.

constexpr size_t BLOCK = 256 * 1024;  // the converter's input block

TEST(Readers, AgreeOnTheBenchmarkModelFiles) {
    Comparison c;
    const fs::path dir = work_dir("model");
    for (const char* types : {"9", "21"}) {
        SCOPED_TRACE(std::string(types) + " types");
        const std::string stem = std::string("mdl") + (types[1] == '\0' ? "0" : "") + types + "001.24";
        const fs::path rinex_path = dir / (stem + "o.model");
        const fs::path compact_path = dir / (stem + "d");
        const crxw::ProcessResult made = crxw::run_process(
            MODEL_GEN_BIN, {"--size-mb", "3", "--types", types, rinex_path.string(), compact_path.string()}, "");
        ASSERT_EQ(made.exit_status, 0) << made.err;
        std::string compact;
        std::string rinex;
        ASSERT_TRUE(crxw::read_file(compact_path, compact));
        ASSERT_TRUE(crxw::read_file(rinex_path, rinex));
        ASSERT_GT(compact.size(), 2 * BLOCK);

        Feed named;
        named.file = compact_path.string();
        const crxw::ProcessResult whole = c.check(compact_path.filename().string(), compact, named);
        EXPECT_EQ(whole.exit_status, 0) << whole.err;
        EXPECT_TRUE(whole.out == rinex) << "the careful reader's output is not the model's RINEX text";
        for (size_t piece : {size_t{4093}, size_t{1021}}) {
            Feed feed;
            feed.piece = piece;
            const crxw::ProcessResult piped = c.check(compact_path.filename().string(), compact, feed);
            EXPECT_TRUE(piped.out == rinex) << "the careful reader's output is not the model's RINEX text";
        }

        // Damage at the ends of the file's blocks, the file read by name.
        crxw::SplitMix r(compact.size());
        Feed damaged_feed;
        damaged_feed.file = (dir / (stem + "D")).string();
        for (size_t block = 1; block * BLOCK + 256 < compact.size(); ++block) {
            const size_t edge = block * BLOCK;
            // A line that ends the input just after the block's end, one cut
            // inside a line across it, and a byte or digits put near it.
            const size_t newline = compact.find('\n', edge);
            std::vector<Variant> variants;
            variants.push_back({"cut after the line ending at byte " + std::to_string(newline + 1),
                                compact.substr(0, newline + 1)});
            const size_t cut = edge + static_cast<size_t>(r.range(-40, 40));
            variants.push_back({"cut after byte " + std::to_string(cut), compact.substr(0, cut)});
            variants.push_back(damage(compact, edge - 64, edge + 64, DAMAGES[2 + block % 5], r));
            for (const Variant& v : variants)
                c.check(std::string("model file of ") + types + " types, " + v.name, v.text, damaged_feed);
        }
    }
    EXPECT_EQ(c.mismatches(), 0) << c.summary();
}

}  // namespace
