// gen_big.cpp - writes a large RINEX observation file and its compact form.
//
// bench_gen [--size-mb N] [--seed N] [--types 9|21 | --model multi-gnss] RINEX_FILE COMPACT_FILE
//
// The RINEX file comes from the model receiver (rinex_model.h) with 9 or 21
// observation types (default 9), or with --model multi-gnss from the
// multi-GNSS receiver: 22 types (C1 L1 D1 S1 P1 C2 L2 D2 S2 P2 C5 L5 D5 S5 C7
// L7 D7 S7 C8 L8 D8 S8), each system filling only the bands it sends, bands
// lost and regained for minutes at a time, so that many fields are blank.
// Epoch after epoch at 1 s, until it holds at least N * 10^6 bytes (default
// 100). It is
// written in the converter's own output form, so converting COMPACT_FILE
// must give RINEX_FILE byte for byte. COMPACT_FILE is made from RINEX_FILE by
// the test-side compact writer. Both files are streamed: memory stays small
// whatever the size.
#include "compact_writer.h"
#include "rinex_model.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: bench_gen [--size-mb N] [--seed N] [--types 9|21 | --model multi-gnss] RINEX_FILE "
                 "COMPACT_FILE\n"
                 "  --types 9|21          the model receiver with 9 (default) or 21 observation types\n"
                 "  --model multi-gnss    the multi-GNSS receiver: 22 types, each system with only its\n"
                 "                        own bands, bands lost and regained (many blank fields)\n");
    std::exit(2);
}

// Parses a positive decimal number or ends with the usage text.
uint64_t parse_count(const char* text) {
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || value == 0) usage();
    return value;
}

// The model writes the converter's output form directly, so the writer's own
// normalisation must leave its text unchanged; checked on the first block
// written (the header and some hundred epochs).
bool is_canonical(const std::string& text) {
    if (crxw::canonical_rinex(text) == text) return true;
    std::fprintf(stderr, "bench_gen: the model's text is not in the converter's output form\n");
    return false;
}

bool write_rinex(const char* path, uint64_t target_bytes, uint64_t seed, int types, uint64_t& bytes,
                 int64_t& epochs) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::perror(path);
        return false;
    }
    bench::RinexModel model(seed, types);
    std::string text;
    text.reserve(1 << 21);
    model.write_header(text);
    bytes = 0;
    bool checked = false;
    bool ok = true;
    for (;;) {
        const bool last = bytes + text.size() >= target_bytes;
        if (last || text.size() >= (1 << 20)) {
            if (!checked && !is_canonical(text)) {
                ok = false;
                break;
            }
            checked = true;
            if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
                std::perror(path);
                ok = false;
                break;
            }
            bytes += text.size();
            text.clear();
        }
        if (last) break;
        model.write_next_epoch(text);
    }
    if (std::fclose(file) != 0 && ok) {
        std::perror(path);
        ok = false;
    }
    epochs = model.epochs_written();
    return ok;
}

bool write_compact(const char* rinex_path, const char* compact_path) {
    constexpr size_t BUFFER = 1 << 20;
    auto in_buffer = std::make_unique<char[]>(BUFFER);
    auto out_buffer = std::make_unique<char[]>(BUFFER);
    std::ifstream in;
    in.rdbuf()->pubsetbuf(in_buffer.get(), BUFFER);
    in.open(rinex_path, std::ios::binary);
    std::ofstream out;
    out.rdbuf()->pubsetbuf(out_buffer.get(), BUFFER);
    out.open(compact_path, std::ios::binary | std::ios::trunc);
    if (!in || !out) {
        std::fprintf(stderr, "bench_gen: cannot open %s or %s\n", rinex_path, compact_path);
        return false;
    }
    std::string error;
    if (!crxw::rinex_to_compact_stream(in, out, crxw::WriterOptions{}, &error)) {
        std::fprintf(stderr, "bench_gen: compact writer: %s\n", error.c_str());
        return false;
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "bench_gen: cannot write %s\n", compact_path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t size_mb = 100;
    uint64_t seed = 1;
    int types = 9;
    bool types_given = false;
    bool model_given = false;
    const char* paths[2] = {nullptr, nullptr};
    int path_count = 0;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--size-mb" && i + 1 < argc) {
            size_mb = parse_count(argv[++i]);
        } else if (arg == "--seed" && i + 1 < argc) {
            seed = parse_count(argv[++i]);
        } else if (arg == "--types" && i + 1 < argc) {
            const uint64_t n = parse_count(argv[++i]);
            if (n != 9 && n != 21) usage();
            types = static_cast<int>(n);
            types_given = true;
        } else if (arg == "--model" && i + 1 < argc) {
            if (std::string_view(argv[++i]) != "multi-gnss") usage();
            types = bench::MULTI_GNSS_TYPES;
            model_given = true;
        } else if (!arg.empty() && arg[0] != '-' && path_count < 2) {
            paths[path_count++] = argv[i];
        } else {
            usage();
        }
    }
    if (path_count != 2 || (types_given && model_given)) usage();

    uint64_t bytes = 0;
    int64_t epochs = 0;
    if (!write_rinex(paths[0], size_mb * 1000000, seed, types, bytes, epochs)) return 1;
    if (!write_compact(paths[0], paths[1])) return 1;
    std::fprintf(stderr, "bench_gen: %s: %llu bytes, %lld epochs of %d types%s; compact form in %s\n", paths[0],
                 static_cast<unsigned long long>(bytes), static_cast<long long>(epochs), types,
                 model_given ? " (multi-GNSS receiver)" : "", paths[1]);
    return 0;
}
