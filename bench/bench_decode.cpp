// bench_decode.cpp - in-memory decoding speed of the converter.
//
// A compact body is made once from the model receiver (rinex_model.h) and the
// test-side compact writer, with 9 and with 21 observation types; before any
// timing, one conversion of each is compared with the model's RINEX text, so
// that no figure is ever reported for a wrong result. The whole-file
// benchmark decodes it from memory into one large buffer through the public
// API (argument: the number of types); the others time the pieces that every
// observation passes: splitting and parsing a data line (of 9 and of 21
// fields), and formatting an observation field. Figures are bytes of RINEX
// output per second.
#include "compact_writer.h"
#include "rinex_model.h"
#include "test_hooks.h"

#include <benchmark/benchmark.h>
#include <vorlanx.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Sample {
    std::string rinex;    // the model's text, in the converter's output form
    std::string compact;  // its compact form
};

constexpr int SAMPLE_EPOCHS = 1800;  // half an hour at 1 s, about 5.7 MB of RINEX with 9 types

Sample make_sample(int types) {
    Sample s;
    bench::RinexModel model(7, types);
    model.write_header(s.rinex);
    for (int i = 0; i < SAMPLE_EPOCHS; ++i) model.write_next_epoch(s.rinex);
    std::string error;
    if (!crxw::rinex_to_compact(s.rinex, s.compact, crxw::WriterOptions{}, &error)) {
        std::fprintf(stderr, "bench_decode: compact writer: %s\n", error.c_str());
        std::exit(1);
    }
    return s;
}

// The sample of 9 or 21 types.
const Sample& sample(int types) {
    static const Sample nine = make_sample(9);
    static const Sample twenty_one = make_sample(21);
    return types == 21 ? twenty_one : nine;
}

using Handle = std::unique_ptr<vorlanx_decoder, void (*)(vorlanx_decoder*)>;

Handle make_decoder() {
    Handle handle(vorlanx_create(), vorlanx_free);
    if (handle == nullptr) {
        std::fprintf(stderr, "bench_decode: vorlanx_create failed\n");
        std::exit(1);
    }
    return handle;
}

// The room for the text of a sample: all of it and one step more, so that a
// decoding ends in one call, writing straight into the buffer.
size_t text_room(const Sample& s) { return s.rinex.size() + 2 * static_cast<size_t>(OUT_BUF_SIZE); }

// One whole decoding of `compact` from memory into `text`, in one call of
// vorlanx_decode_stream; returns the length of the text, or reports the
// failure and ends the run.
size_t decode_sample(vorlanx_decoder* decoder, const std::string& compact, std::vector<char>& text) {
    vorlanx_reset(decoder);
    vorlanx_in_buffer in{compact.data(), compact.size(), 0};
    vorlanx_out_buffer out{text.data(), text.size(), 0};
    const vorlanx_status status = vorlanx_decode_stream(decoder, &out, &in, VORLANX_END);
    if (status != VORLANX_FINISHED) {
        std::fprintf(stderr, "bench_decode: decoding ended with status %d\n%s", static_cast<int>(status),
                     vorlanx_error_message(decoder));
        std::exit(1);
    }
    return out.pos;
}

// Decodes a sample and compares the text with the RINEX text it was made
// from.
void check_sample(int types) {
    const Sample& s = sample(types);
    const Handle decoder = make_decoder();
    std::vector<char> text(text_room(s));
    const size_t length = decode_sample(decoder.get(), s.compact, text);
    if (std::string(text.data(), length) != s.rinex) {
        std::fprintf(stderr, "bench_decode: the conversion of the %d-type sample differs from its RINEX text\n", types);
        std::exit(1);
    }
}

void BM_ConvertFile(benchmark::State& state) {
    const Sample& s = sample(static_cast<int>(state.range(0)));
    const Handle decoder = make_decoder();
    std::vector<char> text(text_room(s));
    for (auto _ : state) {
        benchmark::DoNotOptimize(decode_sample(decoder.get(), s.compact, text));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.rinex.size()));
    state.counters["epochs"] = SAMPLE_EPOCHS;
}
BENCHMARK(BM_ConvertFile)->Arg(9)->Arg(21)->Unit(benchmark::kMillisecond);

// A continuing satellite's data line of the steady state of order 3, with
// differences of the size the model's series give: phase a few thousandths,
// code some metres, Doppler and signal strength below one unit; no flags.
// Argument: 9 types, or 21 (the same kinds of difference over more fields).
constexpr char DATA_LINE_9[] = "-13 8 -1412 -655 2311 -87 -64 -250 500\n";
constexpr char DATA_LINE_21[] =
    "-13 8 -4 11 -9 -1412 -655 2311 1804 -733 950 -1201 -87 -64 42 -19 -250 500 0 250 -500\n";

// A decoder as new with `types` observation types, and a previous row of
// that many fields of the steady state of order 3.
std::unique_ptr<Decoder> prepare_data_tables(DataArc* prev_row, int types) {
    std::unique_ptr<Decoder> d(new Decoder);
    init_decoder(*d);
    d->type_count = static_cast<int16_t>(types);
    for (int j = 0; j < types; ++j) {
        prev_row[j] = DataArc{};
        prev_row[j].order = 3;
        prev_row[j].arc_order = 3;
    }
    return d;
}

void BM_ReadDataLine(benchmark::State& state) {
    const int types = static_cast<int>(state.range(0));
    const std::string line = types == 21 ? DATA_LINE_21 : DATA_LINE_9;
    // As many lines as half the decoder's input block holds; once they are
    // read, the block takes them again from its front.
    const int lines_per_block = static_cast<int>(IN_BLOCK_SIZE / 2 / line.size());
    std::string block;
    for (int i = 0; i < lines_per_block; ++i) block += line;
    DataArc prev_row[MAX_TYPE];
    DataArc cur_row[MAX_TYPE];
    char flag_text[FLAG_SIZE];
    const std::unique_ptr<Decoder> d = prepare_data_tables(prev_row, types);
    int left = 0;
    for (auto _ : state) {
        if (left == 0) {
            feed_input(*d, block.data(), block.size(), false);
            left = lines_per_block;
        }
        if (!read_data_line(*d, cur_row, prev_row, 0, flag_text)) {
            state.SkipWithError(d->message);
            break;
        }
        benchmark::DoNotOptimize(cur_row);
        --left;
    }
    // Bytes of the compact line taken apart.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_ReadDataLine)->Arg(9)->Arg(21);

void BM_PutObsValue(benchmark::State& state) {
    // Nine observations of one satellite: phase, code, Doppler, signal
    // strength, and one value between -1 and 0. They are set up the way the
    // converter sets them up, from the data line that starts their arcs, so
    // that this code does not depend on how an arc stores its levels.
    static const char line[] =
        "0&73084762931 0&64619471478 0&22230027061 0&22230026996 0&22230028148 0&3805705 "
        "0&-2965449 0&41500 0&-5\n";
    constexpr int TYPES = 9;
    DataArc entries[TYPES];
    const std::unique_ptr<Decoder> owned = prepare_data_tables(entries, TYPES);
    Decoder& d = *owned;
    feed_input(d, line, sizeof line - 1, true);
    char flag_text[FLAG_SIZE];
    if (!read_data_line(d, entries, nullptr, -1, flag_text)) {
        std::fprintf(stderr, "bench_decode: %s", d.message);
        std::exit(1);
    }
    for (DataArc& e : entries) e.order = 0;  // what integration does in an arc's first epoch
    const char flags[2 * TYPES + 1] = "15 5              ";
    // The fields go to the decoder's own window, from its start.
    begin_epoch_output(d);
    bool fits = true;
    for (int j = 0; j < TYPES; ++j) fits = put_obs_value(d, entries[j], flags + 2 * j) && fits;
    static const char expected[] =
        "  73084762.93115  64619471.478 5  22230027.061    22230026.996    22230028.148  "
        "      3805.705       -2965.449          41.500           -.005  ";
    if (!fits || std::string(d.out_buf, static_cast<size_t>(d.out_ptr - d.out_buf)) != expected) {
        std::fprintf(stderr, "bench_decode: put_obs_value wrote unexpected fields\n");
        std::exit(1);
    }
    for (auto _ : state) {
        d.out_ptr = d.out_buf;
        for (int j = 0; j < TYPES; ++j) benchmark::DoNotOptimize(put_obs_value(d, entries[j], flags + 2 * j));
        benchmark::DoNotOptimize(d.out_buf);
        benchmark::ClobberMemory();
    }
    // Each call writes one 16-character field of the output.
    state.SetBytesProcessed(state.iterations() * TYPES * 16);
}
BENCHMARK(BM_PutObsValue);

void BM_ApplyTextDiff(benchmark::State& state) {
    // The epoch line of 26 satellites and the usual difference: the seconds.
    char stored[LINE_SIZE] =
        " 24  1  1  0  0  0.0000000  0 26G08G10G11G15G18G20G21G22G24G28G30R02R07R09R10R13R15R20"
        "R24E02E09E11E15E19E21E24";
    const char* received = "                1";
    for (auto _ : state) {
        apply_text_diff(stored, received);
        benchmark::DoNotOptimize(stored);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::strlen(stored)));
}
BENCHMARK(BM_ApplyTextDiff);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    check_sample(9);
    check_sample(21);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
