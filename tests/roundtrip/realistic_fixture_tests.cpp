// realistic_fixture_tests.cpp - the committed pair realistic.crx (compact
// input) and realistic.rnx (the RINEX text a converter must print for it).
//
// Both files come from the seeded generator and the test-side writer: the
// expected text is the generator's canonical print of its model, never the
// converter's output. One test regenerates them and compares with the
// committed files (with VORLANX_REGENERATE_FIXTURE=1 it rewrites them, see
// regenerate_realistic.sh); one converts the committed input with the built
// program and compares byte for byte.
#include "compact_writer.h"
#include "random_rinex.h"
#include "roundtrip_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

const std::string SOURCE_DIR = ROUNDTRIP_SOURCE_DIR;
const std::string CRX_PATH = SOURCE_DIR + "/realistic.crx";
const std::string RNX_PATH = SOURCE_DIR + "/realistic.rnx";
constexpr uint64_t SEED = 55;  // a file whose sky reaches 30 satellites

crxw::RandomRinexOptions generator_options(bool canonical) {
    crxw::RandomRinexOptions options;
    options.realistic = true;
    options.min_epochs = 110;
    options.canonical = canonical;
    return options;
}

crxw::WriterOptions writer_options() {
    crxw::WriterOptions options;
    options.seed = SEED;
    options.max_order = 5;
    options.random_orders = true;   // arcs of every order from 0 to 5
    options.reinit_probability = 0.01;
    return options;
}

std::string first_difference(const std::string& a, const std::string& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    size_t line = 1 + static_cast<size_t>(std::count(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(i), '\n'));
    return "first difference at byte " + std::to_string(i) + " (line " + std::to_string(line) + ")";
}

TEST(RealisticFixture, CommittedFilesComeFromTheGenerator) {
    const std::string rinex = crxw::random_rinex(SEED, generator_options(false));
    const std::string expected = crxw::random_rinex(SEED, generator_options(true));
    std::string compact;
    std::string error;
    ASSERT_TRUE(crxw::rinex_to_compact(rinex, compact, writer_options(), &error)) << error;
    ASSERT_EQ(crxw::canonical_rinex(rinex), expected);

    const char* regenerate = std::getenv("VORLANX_REGENERATE_FIXTURE");
    if (regenerate != nullptr && std::string(regenerate) == "1") {
        std::ofstream(CRX_PATH, std::ios::binary) << compact;
        std::ofstream(RNX_PATH, std::ios::binary) << expected;
    }
    std::string committed_crx;
    std::string committed_rnx;
    ASSERT_TRUE(roundtrip::read_file(CRX_PATH, committed_crx)) << CRX_PATH;
    ASSERT_TRUE(roundtrip::read_file(RNX_PATH, committed_rnx)) << RNX_PATH;
    EXPECT_TRUE(committed_crx == compact) << "realistic.crx: " << first_difference(committed_crx, compact);
    EXPECT_TRUE(committed_rnx == expected) << "realistic.rnx: " << first_difference(committed_rnx, expected);
}

// The fixture holds what it is there for: at least 100 epochs, 9 types,
// satellites that rise, set and return, up to 25 and more satellites in an
// epoch, blank observations, loss-of-lock and signal-strength flags, epochs
// with and without clock offset, an event, and arcs of every order.
TEST(RealisticFixture, CoversWhatItIsFor) {
    std::string rnx;
    std::string crx;
    ASSERT_TRUE(roundtrip::read_file(RNX_PATH, rnx));
    ASSERT_TRUE(roundtrip::read_file(CRX_PATH, crx));
    std::istringstream in(rnx);
    std::string line;
    while (std::getline(in, line) && line.find("END OF HEADER") == std::string::npos) {
        if (line.find("# / TYPES OF OBSERV") != std::string::npos) {
            EXPECT_EQ(std::atoi(line.c_str()), 9);
        }
    }
    int epochs = 0, with_clock = 0, without_clock = 0, events = 0, most = 0, blanks = 0, lli = 0, ssi = 0;
    std::set<std::string> previous;
    int risen = 0, set = 0;
    while (std::getline(in, line)) {
        int flag = line.size() >= 29 ? line[28] - '0' : -1;
        if (line.size() >= 32 && line.substr(26, 2) == "  " && flag >= 2 && flag <= 5 && line.substr(0, 1) == " ") {
            ++events;
            for (int k = std::atoi(line.substr(29).c_str()); k > 0; --k) std::getline(in, line);
            continue;
        }
        ++epochs;
        int count = std::atoi(line.substr(29, 3).c_str());
        most = std::max(most, count);
        (line.size() > 68 ? with_clock : without_clock)++;
        std::string ids = line.substr(32, 36);
        for (int done = 12; done < count; done += 12) {
            std::getline(in, line);
            ids += line.substr(32);
        }
        std::set<std::string> now;
        for (int i = 0; i < count; ++i) now.insert(ids.substr(3 * static_cast<size_t>(i), 3));
        for (const std::string& id : now) risen += previous.count(id) == 0 && epochs > 1;
        for (const std::string& id : previous) set += now.count(id) == 0;
        previous = now;
        for (int i = 0; i < 2 * count; ++i) {
            std::getline(in, line);
            line.resize(80, ' ');
            for (size_t f = 0; f < (i % 2 == 0 ? 5u : 4u); ++f) {
                std::string field = line.substr(16 * f, 16);
                if (field.substr(0, 14) == std::string(14, ' ')) ++blanks;
                lli += field[14] != ' ';
                ssi += field[15] != ' ';
            }
        }
    }
    EXPECT_GE(epochs, 100);
    EXPECT_GE(most, 25);
    EXPECT_GT(with_clock, 0);
    EXPECT_GT(without_clock, 0);
    EXPECT_GT(events, 0);
    EXPECT_GT(risen, 0);
    EXPECT_GT(set, 0);
    EXPECT_GT(blanks, 0);
    EXPECT_GT(lli, 0);
    EXPECT_GT(ssi, 0);
    for (char order = '0'; order <= '5'; ++order) {
        std::string start = std::string(" ") + order + "&";
        EXPECT_NE(crx.find(start), std::string::npos) << "no arc of order " << order;
    }
}

TEST(RealisticFixture, ConvertsByteForByte) {
    std::string crx;
    std::string rnx;
    ASSERT_TRUE(roundtrip::read_file(CRX_PATH, crx)) << CRX_PATH;
    ASSERT_TRUE(roundtrip::read_file(RNX_PATH, rnx)) << RNX_PATH;
    crxw::ProcessResult r = roundtrip::convert(crx);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == rnx) << first_difference(r.out, rnx);
}

}  // namespace
