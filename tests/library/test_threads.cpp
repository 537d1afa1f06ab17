// test_threads.cpp - decoders share nothing: threads decoding different
// inputs at once, each with its own decoder, get what one decoding at a time
// gets. Run under ThreadSanitizer by the tsan preset.
#include "library_support.h"

#include <thread>

using namespace library_test;

namespace {

struct Job {
    std::string name;
    std::string input;
    Outcome expected;  // decoded alone, before the threads start
};

std::vector<Job> jobs() {
    std::vector<Job> list;
    for (const char* golden : {"obs_64_types", "event_types_change", "clock_values", "err11_new_satellite",
                               "err08_missing_data_line_next_epoch", "err13_data_line_505_chars_21_types"})
        list.push_back({golden, golden_input(golden), {}});
    for (uint64_t seed : {uint64_t{3}, uint64_t{5}, uint64_t{1002}})
        list.push_back({"generated_" + std::to_string(seed), generated_file(seed).compact, {}});
    for (Job& job : list) job.expected = decode_whole(job.input);
    return list;
}

// Each thread decodes every job, starting at its own, in pieces of its own
// sizes; the first mismatch it meets is its result.
std::string decode_all(vorlanx_decoder* d, const std::vector<Job>& list, size_t first, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < list.size(); ++k) {
            const Job& job = list[(first + k) % list.size()];
            const uint64_t seed = first * 1000003 + static_cast<uint64_t>(round) * 101 + k;
            const Pieces pieces = k % 3 == 0 ? Pieces::whole : Pieces::random;
            const Room room = round % 2 == 0 ? Room::random : Room::large;
            vorlanx_reset(d);
            std::string fault;
            const Outcome o = stream_outcome(d, job.input, pieces, room, seed, &fault);
            if (!fault.empty()) return job.name + ": " + fault;
            if (!(o == job.expected)) return job.name + ": another outcome than alone, round " + std::to_string(round);
        }
    }
    return "";
}

TEST(Threads, EachItsOwnDecoderSameResults) {
    const std::vector<Job> list = jobs();
    const int rounds = VORLANX_LIBRARY_QUICK ? 4 : 40;
    constexpr size_t thread_count = 4;
    // Two threads with decoders of their own allocation, two with decoders
    // placed side by side in one block of the caller's memory, at odd
    // addresses: one writing past its decoder would spoil its neighbour.
    const size_t size = vorlanx_decoder_size();
    std::vector<unsigned char> block(1 + 2 * size);
    vorlanx_decoder* placed[2] = {vorlanx_init_static(block.data() + 1, size),
                                  vorlanx_init_static(block.data() + 1 + size, size)};
    ASSERT_NE(placed[0], nullptr);
    ASSERT_NE(placed[1], nullptr);
    DecoderPtr own[2] = {make_decoder(), make_decoder()};
    ASSERT_TRUE(own[0] && own[1]);
    vorlanx_decoder* decoders[thread_count] = {own[0].get(), placed[0], own[1].get(), placed[1]};

    std::vector<std::string> results(thread_count);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < thread_count; ++t)
        threads.emplace_back([&, t] { results[t] = decode_all(decoders[t], list, t * 2, rounds); });
    for (std::thread& thread : threads) thread.join();
    for (size_t t = 0; t < thread_count; ++t) EXPECT_EQ(results[t], "") << "thread " << t;
}

}  // namespace
