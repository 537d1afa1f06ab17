// test_api.cpp - the contract of the public functions beyond the text
// itself: a failed decoder stays failed, vorlanx_reset makes it new, calls
// against the contract change nothing, a failed read ends the input with
// error 24 or 8, input read straight into the decoder's block, decoders in
// the caller's memory, and the version.
#include "library_support.h"

#include <algorithm>
#include <cstring>
#include <functional>

using namespace library_test;

// A call of vorlanx_decode_stream with an `end` outside its enumeration,
// made in C (invalid_end.c), where an enumeration argument is an int.
extern "C" vorlanx_status decode_stream_with_end(vorlanx_decoder* d, vorlanx_out_buffer* out,
                                                 vorlanx_in_buffer* in, int end);

namespace {

// A decoding driven call by call: pieces handed over as the test says, the
// output taken in buffers of `room` bytes.
struct Driver {
    explicit Driver(vorlanx_decoder* decoder) : d(decoder) {}
    vorlanx_decoder* d;
    size_t room = LARGE_ROOM;
    std::string text;
    vorlanx_status status = VORLANX_NEEDS_INPUT;
    std::vector<char> buffer = std::vector<char>(LARGE_ROOM);

    // Hands over data[0, size) with `end`, and takes the output until the
    // decoder needs input, finishes or fails.
    vorlanx_status feed(const char* data, size_t size, vorlanx_input_end end) {
        vorlanx_in_buffer in{data, size, 0};
        for (;;) {
            vorlanx_out_buffer out{buffer.data(), room, 0};
            status = vorlanx_decode_stream(d, &out, &in, end);
            text.append(buffer.data(), out.pos);
            if (status != VORLANX_OUTPUT_FULL || out.pos == 0) return status;
        }
    }
    vorlanx_status feed(const std::string& piece, vorlanx_input_end end) {
        return feed(piece.data(), piece.size(), end);
    }
    // One call with `piece` and `end`, its output kept.
    vorlanx_status call(const std::string& piece, vorlanx_input_end end, size_t* taken = nullptr) {
        vorlanx_in_buffer in{piece.data(), piece.size(), 0};
        vorlanx_out_buffer out{buffer.data(), room, 0};
        status = vorlanx_decode_stream(d, &out, &in, end);
        text.append(buffer.data(), out.pos);
        if (taken != nullptr) *taken = in.pos;
        return status;
    }
    // Hands over `input` in pieces of `piece` bytes with VORLANX_MORE, up to
    // its end or a failure.
    vorlanx_status feed_pieces(const std::string& input, size_t piece) {
        for (size_t at = 0; at < input.size() && status != VORLANX_FAILED; at += piece)
            feed(input.data() + at, std::min(piece, input.size() - at), VORLANX_MORE);
        return status;
    }
    Outcome outcome() const {
        Outcome o;
        o.text = text;
        o.status = status;
        take_error(d, o);
        return o;
    }
};

// ---------------------------------------------------------------------------
// Errors as values.

struct FailingCase {
    const char* golden;
    bool fails_before_end;  // the error shows before the input ends
};

class FailedDecoder : public testing::TestWithParam<FailingCase> {};

TEST_P(FailedDecoder, StaysFailedAndTakesNoInput) {
    const FailingCase& c = GetParam();
    const std::string input = golden_input(c.golden);
    const Outcome whole = decode_whole(input);
    ASSERT_EQ(whole.status, VORLANX_FAILED);

    DecoderPtr d = make_decoder();
    Driver run{d.get()};
    run.feed_pieces(input, 7);
    EXPECT_EQ(run.status == VORLANX_FAILED, c.fails_before_end);
    if (run.status != VORLANX_FAILED) run.feed(nullptr, 0, VORLANX_END);
    ASSERT_EQ(run.outcome(), whole);

    // Every further call: the same status and error, no text, no input.
    for (int round = 0; round < 2; ++round) {
        // Input too, also after the end: the error comes before the usage.
        size_t taken = 0;
        EXPECT_EQ(run.call(input, VORLANX_MORE, &taken), VORLANX_FAILED);
        EXPECT_EQ(taken, 0u);
        EXPECT_EQ(run.call("", VORLANX_MORE), VORLANX_FAILED);
        EXPECT_EQ(run.call("", VORLANX_END), VORLANX_FAILED);
        size_t room = 1;
        EXPECT_NE(vorlanx_input_space(d.get(), &room), nullptr);
        EXPECT_EQ(room, 0u);
        if (round == 0) {
            // A failed read reported now changes nothing of the error.
            EXPECT_EQ(vorlanx_input_failed(d.get(), "Input/output error"), VORLANX_FAILED);
        }
        EXPECT_EQ(run.outcome(), whole);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedDecoder,
                         testing::Values(FailingCase{"err05_version_3_0", true},
                                         FailingCase{"err11_new_satellite", true},
                                         FailingCase{"err13_nul_in_data_line", true},
                                         FailingCase{"err20_field_beyond_18_digits", true},
                                         FailingCase{"err08_after_epoch_line", false},
                                         FailingCase{"err08_no_types_previous_data_line", false}),
                         [](const testing::TestParamInfo<FailingCase>& p) {
                             return std::string(p.param.golden);
                         });

// How far a decoder has got when it is reset.
enum class Before { nothing, halfway, failed_midway, finished, failed_read, ended_in_output };

struct ResetCase {
    const char* name;
    const char* first;  // golden case decoded first
    Before before;
    const char* second; // golden case decoded after the reset
};

class Reset : public testing::TestWithParam<ResetCase> {};

TEST_P(Reset, DecodesAsNew) {
    const ResetCase& c = GetParam();
    const std::string first = golden_input(c.first);
    const std::string second = golden_input(c.second);
    DecoderPtr d = make_decoder();
    Driver run{d.get()};
    switch (c.before) {
    case Before::nothing: break;
    case Before::halfway: run.feed(first.substr(0, first.size() / 2), VORLANX_MORE); break;
    case Before::failed_midway: ASSERT_EQ(run.feed_pieces(first, 5), VORLANX_FAILED); break;
    case Before::finished: ASSERT_EQ(run.feed(first, VORLANX_END), VORLANX_FINISHED); break;
    case Before::failed_read:
        run.feed(first.substr(0, first.size() / 2), VORLANX_MORE);
        vorlanx_input_failed(d.get(), "Input/output error");
        break;
    case Before::ended_in_output:  // the end given, text still waiting
        run.room = 1;
        ASSERT_EQ(run.call(first, VORLANX_END), VORLANX_OUTPUT_FULL);
        break;
    }
    EXPECT_EQ(vorlanx_reset(d.get()), VORLANX_NEEDS_INPUT);
    EXPECT_EQ(vorlanx_error_code(d.get()), 0);
    EXPECT_STREQ(vorlanx_error_message(d.get()), "");
    for (Pieces pieces : {Pieces::one_byte, Pieces::random}) {
        SCOPED_TRACE(name_of(pieces));
        const Outcome fresh = decode_stream(second, pieces, Room::random, 11);
        EXPECT_EQ(decode_stream(d.get(), second, pieces, Room::random, 11), fresh);
        EXPECT_EQ(fresh, decode_whole(second));
        EXPECT_EQ(vorlanx_reset(d.get()), VORLANX_NEEDS_INPUT);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reset,
    testing::Values(ResetCase{"new", "obs_9_types", Before::nothing, "obs_9_types"},
                    ResetCase{"halfway_other_types", "obs_64_types", Before::halfway, "obs_9_types"},
                    ResetCase{"halfway_same_file", "obs_arcs", Before::halfway, "obs_arcs"},
                    ResetCase{"after_error_midway", "err11_new_satellite", Before::failed_midway, "obs_arcs"},
                    ResetCase{"after_error_then_error", "err13_nul_in_data_line", Before::failed_midway,
                              "err12_blank_before"},
                    ResetCase{"after_finish", "event_types_change", Before::finished, "obs_21_types"},
                    ResetCase{"after_failed_read", "obs_flags", Before::failed_read, "obs_flags"},
                    ResetCase{"after_end_with_text_waiting", "obs_64_types", Before::ended_in_output,
                              "clock_values"}),
    [](const testing::TestParamInfo<ResetCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Usage errors: reported, and nothing done.

struct UsageCase {
    const char* name;
    // The call against the contract, with the rest of the input as its
    // piece where it takes one; it checks what it must leave alone.
    std::function<vorlanx_status(vorlanx_decoder*, const std::string& rest)> call;
};

char scratch[64];

vorlanx_status stream_call(vorlanx_decoder* d, vorlanx_out_buffer out, vorlanx_in_buffer in, int end) {
    const vorlanx_out_buffer out_before = out;
    const vorlanx_in_buffer in_before = in;
    const vorlanx_status status = decode_stream_with_end(d, &out, &in, end);
    EXPECT_EQ(out.pos, out_before.pos);
    EXPECT_EQ(in.pos, in_before.pos);
    return status;
}

const UsageCase usage_cases[] = {
    {"null_decoder",
     [](vorlanx_decoder*, const std::string& rest) {
         return stream_call(nullptr, {scratch, sizeof scratch, 0}, {rest.data(), rest.size(), 0}, VORLANX_MORE);
     }},
    {"null_out",
     [](vorlanx_decoder* d, const std::string& rest) {
         vorlanx_in_buffer in{rest.data(), rest.size(), 0};
         const vorlanx_status status = vorlanx_decode_stream(d, nullptr, &in, VORLANX_MORE);
         EXPECT_EQ(in.pos, 0u);
         return status;
     }},
    {"null_out_dst",
     [](vorlanx_decoder* d, const std::string& rest) {
         return stream_call(d, {nullptr, 100, 0}, {rest.data(), rest.size(), 0}, VORLANX_MORE);
     }},
    {"out_without_room",
     [](vorlanx_decoder* d, const std::string& rest) {
         return stream_call(d, {scratch, sizeof scratch, sizeof scratch}, {rest.data(), rest.size(), 0},
                            VORLANX_MORE);
     }},
    {"out_pos_beyond_size",
     [](vorlanx_decoder* d, const std::string& rest) {
         return stream_call(d, {scratch, 10, 11}, {rest.data(), rest.size(), 0}, VORLANX_MORE);
     }},
    {"out_of_size_0",
     [](vorlanx_decoder* d, const std::string& rest) {
         return stream_call(d, {scratch, 0, 0}, {rest.data(), rest.size(), 0}, VORLANX_END);
     }},
    {"in_pos_beyond_size",
     [](vorlanx_decoder* d, const std::string& rest) {
         return stream_call(d, {scratch, sizeof scratch, 0}, {rest.data(), 5, 6}, VORLANX_MORE);
     }},
    {"in_src_null_with_size",
     [](vorlanx_decoder* d, const std::string&) {
         return stream_call(d, {scratch, sizeof scratch, 0}, {nullptr, 5, 0}, VORLANX_MORE);
     }},
    {"end_2",
     [](vorlanx_decoder* d, const std::string& rest) {
         return stream_call(d, {scratch, sizeof scratch, 0}, {rest.data(), rest.size(), 0}, 2);
     }},
    {"end_minus_1",
     [](vorlanx_decoder* d, const std::string& rest) {
         return stream_call(d, {scratch, sizeof scratch, 0}, {rest.data(), rest.size(), 0}, -1);
     }},
    // vorlanx_decode_buffer and vorlanx_decode_alloc reset the decoder only
    // for a valid call.
    {"decode_buffer_without_length",
     [](vorlanx_decoder* d, const std::string& rest) {
         return vorlanx_decode_buffer(d, rest.data(), rest.size(), scratch, sizeof scratch, nullptr);
     }},
    {"decode_buffer_src_null_with_size",
     [](vorlanx_decoder* d, const std::string&) {
         size_t length = 7;
         return vorlanx_decode_buffer(d, nullptr, 5, scratch, sizeof scratch, &length);
     }},
    {"decode_buffer_dst_null_with_capacity",
     [](vorlanx_decoder* d, const std::string& rest) {
         size_t length = 7;
         return vorlanx_decode_buffer(d, rest.data(), rest.size(), nullptr, 5, &length);
     }},
    {"decode_alloc_without_text",
     [](vorlanx_decoder* d, const std::string& rest) {
         size_t length = 0;
         return vorlanx_decode_alloc(d, rest.data(), rest.size(), nullptr, &length);
     }},
    {"decode_alloc_without_length",
     [](vorlanx_decoder* d, const std::string& rest) {
         char* text = scratch;
         const vorlanx_status status = vorlanx_decode_alloc(d, rest.data(), rest.size(), &text, nullptr);
         EXPECT_EQ(text, nullptr);
         return status;
     }},
    {"decode_alloc_src_null_with_size",
     [](vorlanx_decoder* d, const std::string&) {
         char* text = scratch;
         size_t length = 0;
         const vorlanx_status status = vorlanx_decode_alloc(d, nullptr, 5, &text, &length);
         EXPECT_EQ(text, nullptr);
         return status;
     }},
};

class Usage : public testing::TestWithParam<UsageCase> {};

// Halfway through a file (inside an epoch, or after an error), each call
// against the contract is reported and leaves the decoding as it was: the
// rest of the input then gives the text of the file.
TEST_P(Usage, ReportedAndNothingDone) {
    for (const char* golden : {"obs_21_types", "err11_new_satellite"}) {
        SCOPED_TRACE(golden);
        const std::string input = golden_input(golden);
        const Outcome whole = decode_whole(input);
        const size_t half = input.size() / 2;
        const std::string rest = input.substr(half);
        DecoderPtr d = make_decoder();
        Driver run{d.get()};
        run.feed(input.substr(0, half), VORLANX_MORE);
        EXPECT_EQ(GetParam().call(d.get(), rest), VORLANX_USAGE_ERROR);
        if (run.status != VORLANX_FAILED) run.feed(rest, VORLANX_END);
        EXPECT_EQ(run.outcome(), whole);
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, Usage, testing::ValuesIn(usage_cases),
                         [](const testing::TestParamInfo<UsageCase>& p) { return std::string(p.param.name); });

TEST(Usage, InputAfterEnd) {
    const std::string input = golden_input("obs_64_types");
    const Outcome whole = decode_whole(input);
    DecoderPtr d = make_decoder();
    Driver run{d.get()};
    run.room = 100;
    ASSERT_EQ(run.call(input, VORLANX_END), VORLANX_OUTPUT_FULL);
    size_t taken = 1;
    EXPECT_EQ(run.call("\n", VORLANX_END, &taken), VORLANX_USAGE_ERROR);
    EXPECT_EQ(taken, 0u);
    EXPECT_EQ(run.call("\n", VORLANX_MORE, &taken), VORLANX_USAGE_ERROR);
    EXPECT_EQ(taken, 0u);
    run.feed(nullptr, 0, VORLANX_END);
    EXPECT_EQ(run.outcome(), whole);
    // Finished: still no input, and the same status without it.
    EXPECT_EQ(run.call("\n", VORLANX_MORE), VORLANX_USAGE_ERROR);
    EXPECT_EQ(run.call("", VORLANX_MORE), VORLANX_FINISHED);
    EXPECT_EQ(run.outcome(), whole);
}

TEST(Usage, InputFailedTwiceOrAfterEnd) {
    const std::string input = golden_input("obs_9_types");
    const std::string half = input.substr(0, input.size() / 2);

    // Once gives the failed read, which a second report does not change.
    DecoderPtr once = make_decoder();
    Driver expected{once.get()};
    expected.feed(half, VORLANX_MORE);
    EXPECT_EQ(vorlanx_input_failed(once.get(), "first reason"), VORLANX_NEEDS_INPUT);
    expected.feed(nullptr, 0, VORLANX_END);
    ASSERT_EQ(expected.status, VORLANX_FAILED);

    DecoderPtr twice = make_decoder();
    Driver run{twice.get()};
    run.feed(half, VORLANX_MORE);
    EXPECT_EQ(vorlanx_input_failed(twice.get(), "first reason"), VORLANX_NEEDS_INPUT);
    EXPECT_EQ(vorlanx_input_failed(twice.get(), "second reason"), VORLANX_USAGE_ERROR);
    size_t taken = 1;
    EXPECT_EQ(run.call(input.substr(half.size()), VORLANX_MORE, &taken), VORLANX_USAGE_ERROR);
    EXPECT_EQ(taken, 0u);
    run.feed(nullptr, 0, VORLANX_END);
    EXPECT_EQ(run.outcome(), expected.outcome());

    // After the end, with text still waiting: the file ends as given.
    DecoderPtr ended = make_decoder();
    Driver late{ended.get()};
    late.room = 1;
    ASSERT_EQ(late.call(input, VORLANX_END), VORLANX_OUTPUT_FULL);
    EXPECT_EQ(vorlanx_input_failed(ended.get(), "Input/output error"), VORLANX_USAGE_ERROR);
    late.room = LARGE_ROOM;
    late.feed(nullptr, 0, VORLANX_END);
    EXPECT_EQ(late.outcome(), decode_whole(input));
    EXPECT_EQ(vorlanx_input_failed(ended.get(), "Input/output error"), VORLANX_USAGE_ERROR);
}

TEST(Usage, NullArguments) {
    vorlanx_free(nullptr);
    vorlanx_free_text(nullptr);
    EXPECT_EQ(vorlanx_reset(nullptr), VORLANX_USAGE_ERROR);
    EXPECT_EQ(vorlanx_input_failed(nullptr, "reason"), VORLANX_USAGE_ERROR);
    EXPECT_EQ(vorlanx_error_code(nullptr), 0);
    EXPECT_EQ(vorlanx_error_line(nullptr), 0);
    ASSERT_NE(vorlanx_error_message(nullptr), nullptr);
    EXPECT_STREQ(vorlanx_error_message(nullptr), "");
    size_t size = 9;
    EXPECT_EQ(vorlanx_input_space(nullptr, &size), nullptr);
    DecoderPtr d = make_decoder();
    EXPECT_EQ(vorlanx_input_space(d.get(), nullptr), nullptr);
    size_t length = 9;
    EXPECT_EQ(vorlanx_decode_buffer(nullptr, "", 0, nullptr, 0, &length), VORLANX_USAGE_ERROR);
    char* text = scratch;
    EXPECT_EQ(vorlanx_decode_alloc(nullptr, "", 0, &text, &length), VORLANX_USAGE_ERROR);
    EXPECT_EQ(text, nullptr);
    // An empty input with no buffers is a valid call: error 5, no text.
    EXPECT_EQ(vorlanx_decode_buffer(d.get(), nullptr, 0, nullptr, 0, &length), VORLANX_FAILED);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(vorlanx_error_code(d.get()), 5);
}

// ---------------------------------------------------------------------------
// A read that fails: error 24 where the input may end, error 8 inside an
// epoch. Generated files tell where each epoch stands in both texts.

struct Cut {
    size_t at;        // bytes of input given before the failure
    size_t text_end;  // bytes of the RINEX text complete before it
    enum Where { between, line_end_inside, mid_line_inside } where;
};

// The text complete when the input stops at `at` inside epoch `e`: an
// epoch's text is one unit, an event's each of its lines (its epoch line and
// each special record, a line of the RINEX text for each line of input).
size_t text_before(const GeneratedFile& f, const crxw::EpochSpan& e, size_t at) {
    if (!e.event) return e.rinex_begin;
    size_t end = e.rinex_begin;
    for (size_t p = e.compact_begin; (p = f.compact.find('\n', p)) < at; ++p)
        end = f.layout.canonical.find('\n', end) + 1;
    return end;
}

// Where the input stops: after the header, after the first, the middle and
// the last epoch, and inside each of these, after its epoch line and in the
// middle of a line of its body.
std::vector<Cut> cuts_of(const GeneratedFile& f) {
    const crxw::CompactLayout& layout = f.layout;
    std::vector<Cut> cuts = {{layout.compact_header_end, layout.rinex_header_end, Cut::between}};
    const size_t n = layout.epochs.size();
    for (size_t i : {size_t{0}, n / 2, n - 1}) {
        const crxw::EpochSpan& e = layout.epochs[i];
        cuts.push_back({e.compact_end, e.rinex_end, Cut::between});
        const size_t line_end = f.compact.find('\n', e.compact_begin) + 1;
        if (line_end < e.compact_end)
            cuts.push_back({line_end, text_before(f, e, line_end), Cut::line_end_inside});
        for (size_t at = (line_end + e.compact_end) / 2; at + 1 < e.compact_end; ++at)
            if (at > line_end && f.compact[at - 1] != '\n') {
                cuts.push_back({at, text_before(f, e, at), Cut::mid_line_inside});
                break;
            }
    }
    return cuts;
}

long lines_before(const std::string& text, size_t at) {
    return static_cast<long>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

const char truncated_head[] =
    "ERROR : The file seems to be trancated in the middle.\n"
    "        The conversion is interrupted after reading the line ";

Outcome decode_with_failed_read(const std::string& given, const char* reason, uint64_t seed) {
    DecoderPtr d = make_decoder();
    crxw::SplitMix r(seed);
    Driver run{d.get()};
    for (size_t at = 0; at < given.size();) {
        const size_t n = std::min(random_piece(r), given.size() - at);
        run.feed(given.data() + at, n, VORLANX_MORE);
        at += n;
    }
    EXPECT_EQ(vorlanx_input_failed(d.get(), reason), VORLANX_NEEDS_INPUT);
    run.feed(nullptr, 0, VORLANX_END);
    return run.outcome();
}

TEST(InputFailed, Error24BetweenEpochsError8Inside) {
    for (uint64_t seed : {uint64_t{1}, uint64_t{4}, uint64_t{7}, uint64_t{1003}}) {
        const GeneratedFile f = generated_file(seed);
        ASSERT_FALSE(f.layout.epochs.empty());
        const std::string& rinex = f.layout.canonical;
        for (const Cut& cut : cuts_of(f)) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", failed read after byte " + std::to_string(cut.at) +
                         (cut.where == Cut::between ? " between epochs" : " inside an epoch"));
            const std::string given = f.compact.substr(0, cut.at);
            const Outcome o = decode_with_failed_read(given, "Input/output error", seed + cut.at);
            EXPECT_EQ(o.status, VORLANX_FAILED);
            EXPECT_TRUE(o.text == rinex.substr(0, cut.text_end))
                << o.text.size() << " bytes of text, " << cut.text_end << " expected";
            const long line = lines_before(given, cut.at) + 1;
            EXPECT_EQ(o.line, line);
            switch (cut.where) {
            case Cut::between:
                EXPECT_EQ(o.code, 24);
                EXPECT_EQ(o.message, "ERROR : can't read the input : Input/output error\n");
                break;
            case Cut::line_end_inside: {
                // As a file that ends there: the program's message.
                const Outcome ended = decode_whole(given);
                EXPECT_EQ(o.code, 8);
                EXPECT_EQ(o.message, ended.message);
                EXPECT_EQ(o.text, ended.text);
                EXPECT_EQ(o.message.rfind(truncated_head + std::to_string(line) + " :\n      start>", 0), 0u)
                    << o.message;
                break;
            }
            case Cut::mid_line_inside: {
                const std::string partial = given.substr(given.rfind('\n') + 1);
                EXPECT_EQ(o.code, 8);
                EXPECT_EQ(o.message, truncated_head + std::to_string(line) + " :\n      start>" + partial + "<end\n");
                break;
            }
            }
        }
    }
}

TEST(InputFailed, ReasonCopiedUpTo255Characters) {
    const GeneratedFile f = generated_file(2);
    const std::string given = f.compact.substr(0, f.layout.compact_header_end);
    const std::string long_reason(300, 'x');
    struct {
        const char* reason;
        std::string shown;
    } const cases[] = {{nullptr, ""}, {"", ""}, {long_reason.c_str(), long_reason.substr(0, 255)}};
    for (const auto& c : cases) {
        const Outcome o = decode_with_failed_read(given, c.reason, 1);
        EXPECT_EQ(o.code, 24);
        EXPECT_EQ(o.message, "ERROR : can't read the input : " + c.shown + "\n");
    }
    // The reason is copied: the caller's text may go at once.
    DecoderPtr d = make_decoder();
    Driver run{d.get()};
    run.feed(given, VORLANX_MORE);
    std::string reason = "No such device";
    vorlanx_input_failed(d.get(), reason.c_str());
    reason.assign(reason.size(), '#');
    run.feed(nullptr, 0, VORLANX_END);
    EXPECT_STREQ(vorlanx_error_message(d.get()), "ERROR : can't read the input : No such device\n");
}

// A failed read reported while the text before an error found earlier is
// still waiting: the call is taken, and that text and the first error come
// from the next calls, as without the failed read.
TEST(InputFailed, ReportedWhileTheTextBeforeAnErrorWaits) {
    const std::string input = golden_input("err14_65_types");
    const Outcome whole = decode_whole(input);
    ASSERT_EQ(whole.status, VORLANX_FAILED);
    ASSERT_FALSE(whole.text.empty());
    DecoderPtr d = make_decoder();
    Driver run{d.get()};
    run.room = 16;
    ASSERT_EQ(run.call(input, VORLANX_MORE), VORLANX_OUTPUT_FULL);
    while (vorlanx_error_code(d.get()) == 0 && run.status == VORLANX_OUTPUT_FULL) run.call("", VORLANX_MORE);
    ASSERT_EQ(run.status, VORLANX_OUTPUT_FULL) << "the error was found with text still waiting";
    EXPECT_EQ(vorlanx_input_failed(d.get(), "Input/output error"), VORLANX_NEEDS_INPUT);
    EXPECT_EQ(run.feed(nullptr, 0, VORLANX_END), VORLANX_FAILED);
    EXPECT_EQ(run.text, whole.text);
    EXPECT_EQ(vorlanx_error_code(d.get()), whole.code);
    EXPECT_EQ(vorlanx_error_message(d.get()), whole.message);
    EXPECT_EQ(vorlanx_input_failed(d.get(), "again"), VORLANX_FAILED);
}

// ---------------------------------------------------------------------------
// Input read straight into the decoder's block.

TEST(InputSpace, ReadIntoTheBlockGivesTheSameText) {
    std::vector<std::pair<std::string, std::string>> inputs = {
        {"obs_64_types", golden_input("obs_64_types")},
        {"err13_data_line_505_chars_21_types", golden_input("err13_data_line_505_chars_21_types")},
        // Error 8 quotes a data line read before the block made room.
        {"err08_missing_data_line_next_epoch_after_fast_lines",
         golden_input("err08_missing_data_line_next_epoch_after_fast_lines")},
        {"err08_no_types_previous_data_line", golden_input("err08_no_types_previous_data_line")},
        {"generated_1002", generated_file(1002).compact}};
    for (const auto& [name, input] : inputs) {
        const Outcome whole = decode_whole(input);
        for (Pieces pieces : {Pieces::one_byte, Pieces::random, Pieces::whole}) {
            const bool large = input.size() > 64 * 1024;
            if (large && pieces == Pieces::one_byte && VORLANX_LIBRARY_QUICK) continue;
            SCOPED_TRACE(name + ", " + name_of(pieces));
            DecoderPtr d = make_decoder();
            crxw::SplitMix r(seed_of(name));
            Driver run{d.get()};
            run.room = large ? LARGE_ROOM : 1000;
            size_t fed = 0;
            int empty_rooms = 0;  // calls in a row that found no room
            while (run.status == VORLANX_NEEDS_INPUT || run.status == VORLANX_OUTPUT_FULL) {
                size_t room = 0;
                char* space = static_cast<char*>(vorlanx_input_space(d.get(), &room));
                ASSERT_NE(space, nullptr);
                const size_t n = std::min({piece_size(pieces, r, input.size() - fed), room, input.size() - fed});
                std::memcpy(space, input.data() + fed, n);
                fed += n;
                if (n == 0) ASSERT_LT(++empty_rooms, 3) << "no room made for the input at byte " << fed;
                else empty_rooms = 0;
                run.feed(space, n, fed == input.size() ? VORLANX_END : VORLANX_MORE);
            }
            EXPECT_EQ(run.outcome(), whole);
        }
    }
}

// ---------------------------------------------------------------------------
// Decoders in the caller's memory.

TEST(InitStatic, AnyAlignmentAndNoByteOutside) {
    const std::string input = golden_input("event_types_change");
    const Outcome whole = decode_whole(input);
    const size_t size = vorlanx_decoder_size();
    for (size_t offset = 0; offset < 17; ++offset) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        const size_t guard = 32;
        std::vector<unsigned char> memory(offset + size + guard, 0xA5);
        vorlanx_decoder* d = vorlanx_init_static(memory.data() + offset, size);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(decode_stream(d, input, Pieces::random, Room::random, offset), whole);
        EXPECT_EQ(vorlanx_reset(d), VORLANX_NEEDS_INPUT);
        EXPECT_EQ(decode_whole(d, input), whole);
        vorlanx_free(d);  // not the library's memory: left alone
        for (size_t i = 0; i < offset; ++i) ASSERT_EQ(memory[i], 0xA5) << "byte " << i << " before the decoder";
        for (size_t i = offset + size; i < memory.size(); ++i)
            ASSERT_EQ(memory[i], 0xA5) << "byte " << i - offset - size << " after the decoder";
    }
    std::vector<unsigned char> memory(size + 1);
    EXPECT_NE(vorlanx_init_static(memory.data() + 1, size), nullptr);
    EXPECT_EQ(vorlanx_init_static(memory.data() + 1, size - 1), nullptr);
    EXPECT_EQ(vorlanx_init_static(nullptr, size), nullptr);
}

TEST(Version, MatchesTheHeaderAndTheProject) {
    EXPECT_EQ(vorlanx_version_number(), static_cast<unsigned>(VORLANX_VERSION_NUMBER));
    EXPECT_STREQ(vorlanx_version_string(), VORLANX_VERSION_STRING);
    EXPECT_EQ(std::to_string(VORLANX_VERSION_MAJOR) + "." + std::to_string(VORLANX_VERSION_MINOR) + "." +
                  std::to_string(VORLANX_VERSION_PATCH),
              VORLANX_VERSION_STRING);
    EXPECT_STREQ(VORLANX_VERSION_STRING, VORLANX_PROJECT_VERSION);
}

}  // namespace
