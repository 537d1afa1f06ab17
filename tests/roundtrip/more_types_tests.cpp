// more_types_tests.cpp - files of more than nine observation types: a whole
// day of a receiver with 21 types through the writer and the converter, and
// the shared corpus file of 21 types made by another writer.
#include "compact_writer.h"
#include "random_rinex.h"
#include "roundtrip_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using roundtrip::convert;
using roundtrip::outline;
using roundtrip::Outline;

// 24 hours at 30 s of GPS, GLONASS and Galileo with 21 types: the header's
// list on three records, an event that cuts it to 5 types and one that gives
// the 21 back over three records.
TEST(MoreTypes, DayOfTwentyOneTypesRoundTrips) {
    crxw::RandomRinexOptions options;
    options.realistic = true;
    options.realistic_types = 21;
    options.realistic_type_change = true;
    options.min_epochs = 2880;
    const std::string rinex = crxw::random_rinex(2880, options);
    options.canonical = true;
    const std::string expected = crxw::random_rinex(2880, options);

    const Outline o = outline(expected);
    EXPECT_EQ(o.header_type_records, 3);
    EXPECT_EQ(o.counts, (std::vector<int>{21, 5, 21}));
    EXPECT_EQ(o.event_type_records, 4);
    EXPECT_EQ(o.epochs, 2880);
    for (char system : {'G', 'R', 'E'}) EXPECT_EQ(o.systems.count(system), 1u) << system;

    const crxw::WriterOptions writer = roundtrip::varied_writer(21, 0.002);
    std::string compact;
    std::string error;
    ASSERT_TRUE(crxw::rinex_to_compact(rinex, compact, writer, &error)) << error;
    ASSERT_TRUE(crxw::canonical_rinex(rinex) == expected);

    crxw::ProcessResult r = convert(compact);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.out.size(), expected.size());
    ASSERT_TRUE(r.out == expected);  // no dump of megabytes on failure
}

// The corpus file converts to its RINEX text byte for byte; that text, made
// by another writer, goes through this one and back unchanged (it is in the
// converter's output form already).
TEST(MoreTypes, CorpusFileConvertsAndRoundTrips) {
    const std::filesystem::path dir = std::filesystem::path(roundtrip::corpus_dir()) / "more-types";
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
    std::string compact;
    std::string rinex;
    ASSERT_TRUE(roundtrip::read_file((dir / "mtyp0060.16d").string(), compact));
    ASSERT_TRUE(roundtrip::read_file((dir / "mtyp0060.16o").string(), rinex));
    crxw::ProcessResult r = convert(compact);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.out.size(), rinex.size());
    EXPECT_TRUE(r.out == rinex);

    EXPECT_EQ(crxw::canonical_rinex(rinex), rinex);
    for (uint64_t seed : {uint64_t{1}, uint64_t{2}}) {
        SCOPED_TRACE(seed);
        crxw::WriterOptions options;
        options.seed = seed;
        options.max_order = seed == 1 ? 3 : 5;
        options.random_orders = seed == 2;
        options.vary_encoding = seed == 2;
        options.reinit_probability = seed == 2 ? 0.02 : 0.0;
        std::string written;
        std::string error;
        ASSERT_TRUE(crxw::rinex_to_compact(rinex, written, options, &error)) << error;
        crxw::ProcessResult back = convert(written);
        EXPECT_EQ(back.exit_status, 0) << back.err;
        EXPECT_TRUE(back.out == rinex);
    }
}

}  // namespace
