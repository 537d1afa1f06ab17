// decode_stream_fuzzer.cpp - fuzzes the library's C API (vorlanx.h): any
// split of the input and any output size must give the same text, the same
// status and the same error as one decode of the whole file.
//
// Each input is a plan of FUZZ_PLAN_SIZE bytes followed by the compact file.
// The file is decoded with vorlanx_decode_stream in the pieces and into the
// output buffers the plan chooses, and the result (status, text, error code,
// line and message) must equal that of vorlanx_decode_buffer on the whole
// file; any difference, or a call that breaks the contract of vorlanx.h,
// ends the process with a message (abort), which libFuzzer reports as a
// crash. Plan bytes:
//   0  bits 0-1  how input reaches the decoder: 0, 3 the caller's pieces
//               (vorlanx_in_buffer, each in a heap block of its own size, so
//               that a read past it is seen and none is kept after its call);
//               1 written into vorlanx_input_space; 2 the two by turns
//      bit 2    the decoder placed by vorlanx_init_static at an odd offset of
//               the caller's memory, not made by vorlanx_create
//      bit 3    VORLANX_END in a call of its own after the last piece, not
//               with it
//      bits 4-5 the reader of the data lines of the pieced decode (best,
//               portable, careful, best); the whole-file decode uses the best
//      bit 6    reuse: the whole-file decode and a decode of a prefix of the
//               input on the same decoder first, then vorlanx_reset
//      bit 7    vorlanx_decode_alloc too, which must agree with
//               vorlanx_decode_buffer
//   1  bits 0-2  size of the input pieces (input_piece)
//      bits 3-5  size of the output buffers (output_room)
//      bits 6-7  3: the input ends in vorlanx_input_failed, not VORLANX_END;
//               then the text must be a prefix of the whole-file text and
//               the decode must fail (unless it is identical to the whole)
//   2-3         seed of the sizes and offsets chosen call by call
//
// Build: the libFuzzer binary comes from fuzz/CMakeLists.txt used as a
// project of its own (cmake -S fuzz with clang++), which compiles the
// library's sources with -fsanitize=fuzzer-no-link,address,undefined and
// links this file with -fsanitize=fuzzer (fuzz/run_libfuzzer.sh does both).
// Inside the main build the same function, without libFuzzer, is the
// replay driver's (replay_driver.cpp, ctest fuzz.replay_library).
#include "fuzz_target.h"

#include <test_hooks.h>  // set_data_line_path: the reader of the pieced decode
#include <vorlanx.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "decode_stream_fuzzer: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

void require(bool ok, const std::string& what) {
    if (!ok) fail(what);
}

std::string num(size_t v) { return std::to_string(v); }

const char* status_name(vorlanx_status s) {
    switch (s) {
        case VORLANX_FINISHED: return "FINISHED";
        case VORLANX_NEEDS_INPUT: return "NEEDS_INPUT";
        case VORLANX_OUTPUT_FULL: return "OUTPUT_FULL";
        case VORLANX_FAILED: return "FAILED";
        case VORLANX_USAGE_ERROR: return "USAGE_ERROR";
        case VORLANX_NO_MEMORY: return "NO_MEMORY";
    }
    return "(not a status)";
}

// splitmix64: the sizes of the pieces, call by call.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(next() % n); }
    bool one_in(size_t n) { return below(n) == 0; }

private:
    uint64_t state_;
};

struct Plan {
    unsigned feed = 0;
    bool placed = false;
    bool separate_end = false;
    DataLinePath path = DataLinePath::best;
    bool reuse = false;
    bool alloc_too = false;
    unsigned in_class = 0;
    unsigned out_class = 0;
    bool fail_read = false;
    uint64_t seed = 0;
};

Plan read_plan(const uint8_t* p) {
    Plan plan;
    plan.feed = p[0] & 3u;
    plan.placed = (p[0] & 4u) != 0;
    plan.separate_end = (p[0] & 8u) != 0;
    static const DataLinePath paths[4] = {DataLinePath::best, DataLinePath::portable, DataLinePath::careful,
                                          DataLinePath::best};
    plan.path = paths[(p[0] >> 4) & 3u];
    plan.reuse = (p[0] & 0x40u) != 0;
    plan.alloc_too = (p[0] & 0x80u) != 0;
    plan.in_class = p[1] & 7u;
    plan.out_class = (p[1] >> 3) & 7u;
    plan.fail_read = (p[1] >> 6) == 3u;
    plan.seed = static_cast<uint64_t>(p[2]) << 8 | p[3];
    return plan;
}

// The size of the next input piece, at most `left`.
size_t input_piece(Random& r, unsigned size_class, size_t left) {
    size_t n = 1;
    switch (size_class) {
        case 0: n = 1; break;
        case 1: n = 1 + r.below(16); break;
        case 2: n = 1 + r.below(256); break;
        case 3: n = 1 + r.below(4096); break;
        case 4: n = left; break;
        case 5: n = input_piece(r, static_cast<unsigned>(r.below(5)), left); break;
        case 6: n = 1 + r.below(1024); break;
        default: n = 1 + r.below(3); break;
    }
    return n < left ? n : left;
}

// The size of the next output buffer; `whole` holds all of the text.
size_t output_room(Random& r, unsigned size_class, size_t whole) {
    switch (size_class) {
        case 0: return 1;
        case 1: return 1 + r.below(16);
        case 2: return 1 + r.below(512);
        case 3: return 1 + r.below(8192);
        case 4: return whole + 1;
        case 5: {
            static const unsigned mixed[6] = {0, 1, 2, 3, 6, 7};
            return output_room(r, mixed[r.below(6)], whole);
        }
        case 6:  // around the size of one step's text, where the decoder
                 // changes from writing into the caller's buffer directly
                 // to writing through its own
            return static_cast<size_t>(OUT_BUF_SIZE) - 2 + r.below(5);
        default: return whole + static_cast<size_t>(OUT_BUF_SIZE) + 1;
    }
}

struct Outcome {
    vorlanx_status status = VORLANX_NEEDS_INPUT;
    std::string text;
    int code = 0;
    long line = 0;
    std::string message;
};

void take_error(vorlanx_decoder* h, Outcome& o) {
    o.code = vorlanx_error_code(h);
    o.line = vorlanx_error_line(h);
    o.message = vorlanx_error_message(h);
}

std::string describe(const Outcome& o) {
    return std::string(status_name(o.status)) + ", " + num(o.text.size()) + " bytes of text, error " +
           std::to_string(o.code) + " at line " + std::to_string(o.line) + ", message \"" + o.message + "\"";
}

size_t first_difference(const std::string& a, const std::string& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

void require_same(const Outcome& got, const Outcome& want, const char* what) {
    if (got.status == want.status && got.text == want.text && got.code == want.code && got.line == want.line &&
        got.message == want.message)
        return;
    std::string why = std::string(what) + " differs from the whole-file decode:\n  got:  " + describe(got) +
                      "\n  want: " + describe(want);
    if (got.text != want.text) why += "\n  texts differ from byte " + num(first_difference(got.text, want.text));
    fail(why);
}

// The whole file with vorlanx_decode_buffer: first the size alone (dst NULL,
// capacity 0), then into a buffer of exactly that size; now and then also
// into one too short, which must keep the first bytes.
Outcome decode_whole(vorlanx_decoder* h, const uint8_t* src, size_t size, Random& r) {
    size_t length = 0;
    const vorlanx_status asked = vorlanx_decode_buffer(h, src, size, nullptr, 0, &length);
    std::unique_ptr<char[]> text(new char[length]);
    size_t again = 0;
    Outcome o;
    o.status = vorlanx_decode_buffer(h, src, size, length > 0 ? text.get() : nullptr, length, &again);
    require(o.status == VORLANX_FINISHED || o.status == VORLANX_FAILED,
            std::string("vorlanx_decode_buffer returned ") + status_name(o.status));
    require(again == length, "vorlanx_decode_buffer: length " + num(again) + " after asking for " + num(length));
    require(asked == (length > 0 ? VORLANX_OUTPUT_FULL : o.status),
            std::string("vorlanx_decode_buffer asked for the size returned ") + status_name(asked));
    o.text.assign(text.get(), length);
    take_error(h, o);

    if (length > 1 && r.one_in(8)) {
        const size_t capacity = 1 + r.below(length - 1);
        std::unique_ptr<char[]> part(new char[capacity]);
        size_t cut = 0;
        const vorlanx_status s = vorlanx_decode_buffer(h, src, size, part.get(), capacity, &cut);
        require(s == VORLANX_OUTPUT_FULL && cut == length && std::memcmp(part.get(), text.get(), capacity) == 0,
                "vorlanx_decode_buffer into " + num(capacity) + " of " + num(length) + " bytes: " + status_name(s) +
                    ", length " + num(cut));
    }
    return o;
}

Outcome decode_alloc(vorlanx_decoder* h, const uint8_t* src, size_t size) {
    char* text = nullptr;
    size_t length = 0;
    Outcome o;
    o.status = vorlanx_decode_alloc(h, src, size, &text, &length);
    require(text != nullptr, std::string("vorlanx_decode_alloc gave no text: ") + status_name(o.status));
    require(text[length] == '\0', "vorlanx_decode_alloc: the text does not end in NUL");
    o.text.assign(text, length);
    vorlanx_free_text(text);
    take_error(h, o);
    return o;
}

// A caller's output memory: each buffer handed over is the end of one heap
// block, so that a write past it is seen; a buffer may start at a pos above
// 0, and the bytes before pos must stay as they were.
class OutputMemory {
public:
    explicit OutputMemory(size_t capacity) : capacity_(capacity), block_(new unsigned char[capacity]) {}
    unsigned char* tail(size_t size) { return block_.get() + (capacity_ - size); }

private:
    size_t capacity_;
    std::unique_ptr<unsigned char[]> block_;
};

constexpr unsigned char UNTOUCHED = 0xA5;

// One decode with vorlanx_decode_stream. The input is data[0, size); with
// `finish` it ends after that (VORLANX_END or vorlanx_input_failed) and the
// decode goes on to its end; without, the call returns once all of it has
// been taken.
class Stream {
public:
    Stream(vorlanx_decoder* h, const Plan& plan, Random& r, OutputMemory& memory, size_t whole)
        : h_(h), plan_(plan), r_(r), memory_(memory), whole_(whole) {}

    Outcome run(const uint8_t* data, size_t size, bool finish) {
        Outcome o;
        size_t at = 0;  // the next byte of data not yet in a piece
        std::unique_ptr<unsigned char[]> copy;
        vorlanx_in_buffer piece{nullptr, 0, 0};
        bool has_piece = false;
        bool ended = false;  // VORLANX_END or vorlanx_input_failed given
        size_t turn = 0;
        // Every call takes input or gives text: more calls than this are a
        // decoder that goes round in circles.
        const size_t most_calls = 2 * (size + whole_) + 64;
        for (size_t calls = 0;; ++calls) {
            require(calls <= most_calls, "no end after " + num(calls) + " calls of vorlanx_decode_stream");
            if (!has_piece && at < size) {
                const size_t n = input_piece(r_, plan_.in_class, size - at);
                const bool into_space = plan_.feed == 1 || (plan_.feed == 2 && (turn++ & 1u) != 0);
                if (into_space) {
                    size_t room = 0;
                    void* space = vorlanx_input_space(h_, &room);
                    require(space != nullptr, "vorlanx_input_space returned NULL");
                    if (room > 0) {
                        const size_t k = n < room ? n : room;
                        std::memcpy(space, data + at, k);
                        piece = vorlanx_in_buffer{space, k, 0};
                        at += k;
                        has_piece = true;
                    }
                    // No room: a call without input makes it.
                } else {
                    copy.reset(new unsigned char[n]);
                    std::memcpy(copy.get(), data + at, n);
                    piece = vorlanx_in_buffer{copy.get(), n, 0};
                    at += n;
                    has_piece = true;
                }
            }
            if (!finish && !has_piece && at == size) return o;

            vorlanx_input_end end = VORLANX_MORE;
            if (finish && at == size && (!has_piece || !plan_.separate_end)) {
                if (plan_.fail_read && !ended && !has_piece) {
                    require(vorlanx_input_failed(h_, READ_FAILURE) == VORLANX_NEEDS_INPUT,
                            "vorlanx_input_failed did not take the failure");
                    ended = true;
                }
                if (!plan_.fail_read || ended) end = VORLANX_END;
            }
            if (end == VORLANX_END) ended = true;

            const size_t room = output_room(r_, plan_.out_class, whole_);
            const size_t start = room > 1 && r_.one_in(4) ? r_.below(room < 64 ? room : 64) : 0;
            unsigned char* dst = memory_.tail(room);
            std::memset(dst, UNTOUCHED, start);
            vorlanx_out_buffer out{dst, room, start};
            vorlanx_in_buffer none{nullptr, 0, 0};
            vorlanx_in_buffer* in = has_piece ? &piece : (r_.one_in(2) ? nullptr : &none);
            const size_t in_before = has_piece ? piece.pos : 0;

            const vorlanx_status s = vorlanx_decode_stream(h_, &out, in, end);

            require(out.dst == dst && out.size == room && out.pos >= start && out.pos <= room,
                    "vorlanx_decode_stream moved the output buffer: pos " + num(out.pos) + " of " + num(room));
            for (size_t i = 0; i < start; ++i)
                require(dst[i] == UNTOUCHED, "vorlanx_decode_stream wrote before out->pos");
            o.text.append(reinterpret_cast<const char*>(dst) + start, out.pos - start);
            if (has_piece) {
                require(piece.pos >= in_before && piece.pos <= piece.size,
                        "vorlanx_decode_stream moved in->pos to " + num(piece.pos) + " of " + num(piece.size));
                if (piece.pos == piece.size) {
                    has_piece = false;
                    copy.reset();  // the decoder keeps no pointer into it
                }
            }
            switch (s) {
                case VORLANX_FINISHED:
                case VORLANX_FAILED:
                    o.status = s;
                    take_error(h_, o);
                    check_after_end(s, ended && !has_piece);
                    return o;
                case VORLANX_NEEDS_INPUT:
                    require(!has_piece, "NEEDS_INPUT with " + num(piece.size - piece.pos) + " bytes of input left");
                    require(!ended, "NEEDS_INPUT after the input has ended");
                    break;
                case VORLANX_OUTPUT_FULL:
                    require(out.pos == room, "OUTPUT_FULL with " + num(room - out.pos) + " bytes of room left");
                    require(out.pos > start, "OUTPUT_FULL without any text");
                    break;
                default: fail(std::string("vorlanx_decode_stream returned ") + status_name(s));
            }
        }
    }

    static constexpr const char* READ_FAILURE = "Input/output error";

private:
    // A finished or failed decoder stays so: it gives no more text and takes
    // no more input. A failed one answers every call with its error; to a
    // finished one input after VORLANX_END is a usage error.
    void check_after_end(vorlanx_status last, bool caller_ended) {
        unsigned char extra[1] = {'\n'};
        vorlanx_in_buffer in{extra, 1, 0};
        unsigned char text[8];
        vorlanx_out_buffer out{text, sizeof text, 0};
        vorlanx_status s = vorlanx_decode_stream(h_, &out, &in, caller_ended ? VORLANX_MORE : VORLANX_END);
        const vorlanx_status expected = caller_ended && last != VORLANX_FAILED ? VORLANX_USAGE_ERROR : last;
        require(s == expected && out.pos == 0 && in.pos == 0,
                std::string("a call with input after ") + status_name(last) + " returned " + status_name(s) +
                    " and took " + num(in.pos) + " bytes, gave " + num(out.pos));
        s = vorlanx_decode_stream(h_, &out, nullptr, VORLANX_END);
        require(s == last && out.pos == 0, std::string("a call after ") + status_name(last) + " returned " +
                                               status_name(s) + " and gave " + num(out.pos) + " bytes");
    }

    vorlanx_decoder* h_;
    const Plan& plan_;
    Random& r_;
    OutputMemory& memory_;
    size_t whole_;
};

// After a failed read the text stops at or before the whole-file text's
// end, and the decode fails, with the read error where the input may end or
// error 8 inside a record, unless the input had ended before (at a 0x1A) and
// the outcome is the whole-file one.
void require_failed_read(const Outcome& got, const Outcome& want) {
    if (got.status == want.status && got.text == want.text && got.code == want.code && got.line == want.line &&
        got.message == want.message)
        return;
    require(got.status == VORLANX_FAILED, "after vorlanx_input_failed: " + describe(got));
    require(want.text.compare(0, got.text.size(), got.text) == 0 && got.text.size() <= want.text.size(),
            "after vorlanx_input_failed the text is not a prefix of the whole-file text: " + describe(got) +
                "; whole: " + describe(want));
    if (got.code != want.code) {
        require(got.code == 24 || got.code == 8,
                "after vorlanx_input_failed: " + describe(got) + "; whole: " + describe(want));
        if (got.code == 24)
            require(got.message.find(Stream::READ_FAILURE) != std::string::npos,
                    "the read error's message lacks its reason: " + got.message);
    }
}

// A decoder placed in caller memory at an odd offset, or made by
// vorlanx_create. The caller memory is kept from one input to the next (a
// decoder is placed again where one stood before), as large blocks made
// afresh for every input cost the fuzzer more in page faults than the
// decoding itself.
class Handle {
public:
    Handle(bool placed, Random& r) {
        if (placed) {
            const size_t size = vorlanx_decoder_size();
            static std::unique_ptr<unsigned char[]> memory(new unsigned char[16 + size]);
            const size_t offset = 1 + 2 * r.below(8);
            require(vorlanx_init_static(memory.get() + offset, size - 1) == nullptr,
                    "vorlanx_init_static took memory below vorlanx_decoder_size()");
            h_ = vorlanx_init_static(memory.get() + offset, size);
            require(h_ != nullptr, "vorlanx_init_static failed");
        } else {
            h_ = vorlanx_create();
            require(h_ != nullptr, "vorlanx_create failed");
        }
    }
    ~Handle() { vorlanx_free(h_); }  // a placed decoder is not freed: the memory is ours
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    vorlanx_decoder* get() const { return h_; }

private:
    vorlanx_decoder* h_ = nullptr;
};

// The decoder of the whole-file decodes when the pieced decode has one of
// its own: made once, and reset by every vorlanx_decode_buffer.
vorlanx_decoder* whole_file_decoder() {
    static vorlanx_decoder* const h = vorlanx_create();
    require(h != nullptr, "vorlanx_create failed");
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t plan_bytes[FUZZ_PLAN_SIZE] = {};
    const size_t plan_size = size < FUZZ_PLAN_SIZE ? size : FUZZ_PLAN_SIZE;
    if (plan_size > 0) std::memcpy(plan_bytes, data, plan_size);
    const Plan plan = read_plan(plan_bytes);
    const uint8_t* file = size > plan_size ? data + plan_size : nullptr;
    const size_t file_size = size - plan_size;
    Random r(plan.seed * 0x100000001B3u + file_size);

    Handle stream_handle(plan.placed, r);
    vorlanx_decoder* h = stream_handle.get();
    Outcome whole;
    if (plan.reuse) {
        whole = decode_whole(h, file, file_size, r);
    } else {
        whole = decode_whole(whole_file_decoder(), file, file_size, r);
    }
    if (plan.alloc_too) require_same(decode_alloc(h, file, file_size), whole, "vorlanx_decode_alloc");

    OutputMemory memory(whole.text.size() + static_cast<size_t>(OUT_BUF_SIZE) + 3);
    if (plan.reuse) {
        // Part of the file, ended or left in the middle, then a reset: the
        // decoder must be as new.
        require(vorlanx_reset(h) == VORLANX_NEEDS_INPUT, "vorlanx_reset did not return NEEDS_INPUT");
        Stream part(h, plan, r, memory, whole.text.size());
        const size_t prefix = r.below(file_size + 1);
        part.run(file, prefix, r.one_in(2));
        require(vorlanx_reset(h) == VORLANX_NEEDS_INPUT, "vorlanx_reset did not return NEEDS_INPUT");
        require(vorlanx_error_code(h) == 0 && vorlanx_error_line(h) == 0 && *vorlanx_error_message(h) == '\0',
                "vorlanx_reset left an error");
    } else {
        require(vorlanx_reset(h) == VORLANX_NEEDS_INPUT, "vorlanx_reset did not return NEEDS_INPUT");
    }
    set_data_line_path(decoder_of(h), plan.path);

    Stream stream(h, plan, r, memory, whole.text.size());
    const Outcome got = stream.run(file, file_size, true);
    if (plan.fail_read)
        require_failed_read(got, whole);
    else
        require_same(got, whole, "the pieced decode");
    return 0;
}
