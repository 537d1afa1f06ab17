// bench_decode.cpp - in-memory decoding speed of the converter.
//
// A compact body is made once from the model receiver (rinex_model.h) and the
// test-side compact writer, with 9 and with 21 observation types; before any
// timing, one conversion of each is compared with the model's RINEX text, so
// that no figure is ever reported for a wrong result. The whole-file
// benchmark converts it from memory to /dev/null (argument: the number of
// types); the others time the pieces that every observation passes:
// splitting and parsing a data line (of 9 and of 21 fields), and formatting
// an observation field. Figures are bytes of RINEX output per second.
#include "compact_writer.h"
#include "rinex_model.h"
#include "test_hooks.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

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

int open_or_die(const char* path, int flags) {
    int fd = open(path, flags, 0600);
    if (fd < 0) {
        std::perror(path);
        std::exit(1);
    }
    return fd;
}

// One whole conversion from memory to `fd`.
void convert_sample(const std::string& compact, int fd) {
    reset_conversion_state();
    set_input_memory(compact.data(), compact.size(), 0, false);
    set_output_fd(fd);
    read_header();
    convert_body();
    flush_output();
}

// Converts a sample into a temporary file and compares it with the RINEX
// text it was made from.
void check_sample(int types) {
    const Sample& s = sample(types);
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        std::perror("tmpfile");
        std::exit(1);
    }
    convert_sample(s.compact, fileno(file));
    std::string printed(s.rinex.size() + 1, '\0');
    std::rewind(file);
    const size_t got = std::fread(printed.data(), 1, printed.size(), file);
    std::fclose(file);
    printed.resize(got);
    if (printed != s.rinex) {
        std::fprintf(stderr, "bench_decode: the conversion of the %d-type sample differs from its RINEX text\n", types);
        std::exit(1);
    }
}

void BM_ConvertFile(benchmark::State& state) {
    const Sample& s = sample(static_cast<int>(state.range(0)));
    const int devnull = open_or_die("/dev/null", O_WRONLY);
    for (auto _ : state) convert_sample(s.compact, devnull);
    close(devnull);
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
constexpr int LINES_PER_BLOCK = 4096;

void prepare_data_tables(DataArc* prev_row, int types) {
    reset_conversion_state();
    type_count = static_cast<int16_t>(types);
    for (int j = 0; j < types; ++j) {
        prev_row[j] = DataArc{};
        prev_row[j].order = 3;
        prev_row[j].arc_order = 3;
    }
}

void BM_ReadDataLine(benchmark::State& state) {
    const int types = static_cast<int>(state.range(0));
    const std::string line = types == 21 ? DATA_LINE_21 : DATA_LINE_9;
    std::string block;
    for (int i = 0; i < LINES_PER_BLOCK; ++i) block += line;
    DataArc prev_row[MAX_TYPE];
    DataArc cur_row[MAX_TYPE];
    char flag_text[FLAG_SIZE];
    prepare_data_tables(prev_row, types);
    int left = 0;
    for (auto _ : state) {
        if (left == 0) {
            set_input_memory(block.data(), block.size(), 0, false);
            left = LINES_PER_BLOCK;
        }
        read_data_line(cur_row, prev_row, 0, flag_text);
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
    reset_conversion_state();
    type_count = TYPES;
    set_input_memory(line, sizeof line - 1, 0, false);
    DataArc entries[TYPES];
    char flag_text[FLAG_SIZE];
    read_data_line(entries, nullptr, -1, flag_text);
    for (DataArc& e : entries) e.order = 0;  // what integration does in an arc's first epoch
    const char flags[2 * TYPES + 1] = "15 5              ";
    discard_output();
    for (int j = 0; j < TYPES; ++j) put_obs_value(entries[j], flags + 2 * j);
    static const char expected[] =
        "  73084762.93115  64619471.478 5  22230027.061    22230026.996    22230028.148  "
        "      3805.705       -2965.449          41.500           -.005  ";
    if (std::string(out_buf, static_cast<size_t>(out_ptr - out_buf)) != expected) {
        std::fprintf(stderr, "bench_decode: put_obs_value wrote unexpected fields\n");
        std::exit(1);
    }
    for (auto _ : state) {
        out_ptr = out_buf;
        for (int j = 0; j < TYPES; ++j) put_obs_value(entries[j], flags + 2 * j);
        benchmark::DoNotOptimize(out_buf);
        benchmark::ClobberMemory();
    }
    discard_output();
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
