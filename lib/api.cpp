// api.cpp - the public C functions of the library (include/vorlanx.h).
//
// A public handle is a Decoder and whether the library allocated it. The
// functions here check every argument, move the caller's pieces of input
// into the decoder's block and its text into the caller's buffers: straight
// into the caller's buffer while it has room for a whole step, else through
// the decoder's pending buffer, one step at a time. Nothing else in the
// library sees a caller's pointer.
#include "test_hooks.h"

#define VORLANX_BUILDING 1
#include <vorlanx.h>

#include <cstdlib>
#include <cstring>
#include <new>

struct vorlanx_decoder {
    Decoder decoder;
    bool allocated;  // by vorlanx_create, to be freed by vorlanx_free
};

Decoder& decoder_of(vorlanx_decoder* handle) { return handle->decoder; }

void feed_input(Decoder& d, const char* text, size_t size, bool end, bool fail_at_end) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    // The unit tests feed less than a block, which it always takes whole.
    take_input(d, p, size);
    if (end || fail_at_end) end_input(d, fail_at_end, "Input/output error");
}

void set_data_line_path(Decoder& d, DataLinePath path) { d.data_line_path = choose_data_line_path(path); }

namespace {

// Moves pending text into the caller's buffer as far as it has room.
void drain_pending(Decoder& d, vorlanx_out_buffer& out) {
    size_t left = d.pending_len - d.pending_pos;
    size_t room = out.size - out.pos;
    size_t n = left < room ? left : room;
    if (n == 0) return;
    std::memcpy(static_cast<char*>(out.dst) + out.pos, d.pending + d.pending_pos, n);
    out.pos += n;
    d.pending_pos += n;
}

// A failed decoder gives its error to every call once its text is out; until
// then the text before the error is still to be taken.
bool error_is_out(const Decoder& d) { return d.stop == Stop::failed && d.pending_pos == d.pending_len; }

}  // namespace

extern "C" {

unsigned vorlanx_version_number(void) { return VORLANX_VERSION_NUMBER; }

const char* vorlanx_version_string(void) { return VORLANX_VERSION_STRING; }

size_t vorlanx_decoder_size(void) { return sizeof(vorlanx_decoder) + alignof(vorlanx_decoder) - 1; }

vorlanx_decoder* vorlanx_init_static(void* memory, size_t size) {
    if (memory == nullptr || size < vorlanx_decoder_size()) return nullptr;
    std::uintptr_t address = reinterpret_cast<std::uintptr_t>(memory);
    address = (address + alignof(vorlanx_decoder) - 1) & ~std::uintptr_t{alignof(vorlanx_decoder) - 1};
    vorlanx_decoder* handle = new (reinterpret_cast<void*>(address)) vorlanx_decoder;
    init_decoder(handle->decoder);
    handle->allocated = false;
    return handle;
}

vorlanx_decoder* vorlanx_create(void) {
    void* memory = std::malloc(vorlanx_decoder_size());
    if (memory == nullptr) return nullptr;
    // malloc's memory is aligned for the handle, which therefore stands at
    // its start, where vorlanx_free gives it back.
    static_assert(alignof(vorlanx_decoder) <= alignof(std::max_align_t), "malloc aligns the handle");
    vorlanx_decoder* handle = vorlanx_init_static(memory, vorlanx_decoder_size());
    handle->allocated = true;
    return handle;
}

void vorlanx_free(vorlanx_decoder* decoder) {
    if (decoder == nullptr || !decoder->allocated) return;
    std::free(decoder);
}

vorlanx_status vorlanx_reset(vorlanx_decoder* decoder) {
    if (decoder == nullptr) return VORLANX_USAGE_ERROR;
    init_decoder(decoder->decoder);
    return VORLANX_NEEDS_INPUT;
}

vorlanx_status vorlanx_decode_stream(vorlanx_decoder* decoder, vorlanx_out_buffer* out, vorlanx_in_buffer* in,
                                     vorlanx_input_end end) {
    if (decoder == nullptr || out == nullptr || out->dst == nullptr || out->pos >= out->size)
        return VORLANX_USAGE_ERROR;
    if (in != nullptr && (in->pos > in->size || (in->src == nullptr && in->size > 0))) return VORLANX_USAGE_ERROR;
    // A C caller may pass any int: it is read as one, since an enum holding
    // a value it does not name may not be read in C++.
    int end_value;
    static_assert(sizeof end_value == sizeof end, "the enum is passed as an int");
    std::memcpy(&end_value, &end, sizeof end_value);
    if (end_value != VORLANX_MORE && end_value != VORLANX_END) return VORLANX_USAGE_ERROR;
    Decoder& d = decoder->decoder;
    if (error_is_out(d)) return VORLANX_FAILED;
    const bool has_input = in != nullptr && in->pos < in->size;
    if (d.caller_ended && has_input) return VORLANX_USAGE_ERROR;

    for (;;) {
        drain_pending(d, *out);
        if (d.pending_pos < d.pending_len) return VORLANX_OUTPUT_FULL;
        if (d.stop == Stop::failed) return VORLANX_FAILED;
        if (d.phase == Phase::finished) return VORLANX_FINISHED;

        if (in != nullptr && in->pos < in->size)
            in->pos += take_input(d, static_cast<const unsigned char*>(in->src) + in->pos, in->size - in->pos);
        if (end_value == VORLANX_END && (in == nullptr || in->pos == in->size) && !d.caller_ended) {
            d.caller_ended = true;
            end_input(d, false, nullptr);
        }

        // A step undone for want of input is made again only once a newline
        // or the end has come after what it saw: until then it would stop at
        // the same place, and making it again for every small piece would
        // read the epoch from its start each time.
        const size_t room = out->size - out->pos;
        Stop stop = Stop::need_input;
        if (d.waiting_for_line && !d.in_ended &&
            std::memchr(d.in_block + d.line_wait_from, '\n', d.in_len - d.line_wait_from) == nullptr) {
            // Still waiting: nothing to make.
        } else if (room >= static_cast<size_t>(OUT_BUF_SIZE)) {
            d.out_base = static_cast<char*>(out->dst) + out->pos;
            d.out_complete = 0;
            stop = run_steps(d, room, false);
            out->pos += d.out_complete;
        } else {
            d.out_base = d.pending;
            d.out_complete = 0;
            stop = run_steps(d, OUT_BUF_SIZE, true);
            d.pending_len = d.out_complete;
            d.pending_pos = 0;
        }
        d.out_base = d.pending;
        d.out_complete = 0;
        // A step undone for want of input left nothing pending. With input
        // left in the piece, the block takes more of it; a full buffer of the
        // caller's goes on in the pending buffer, so that a step's text tells
        // whether more is waiting.
        d.waiting_for_line = stop == Stop::need_input;
        d.line_wait_from = d.in_len;
        if (stop == Stop::need_input && (in == nullptr || in->pos == in->size)) return VORLANX_NEEDS_INPUT;
    }
}

void* vorlanx_input_space(vorlanx_decoder* decoder, size_t* size) {
    if (decoder == nullptr || size == nullptr) return nullptr;
    Decoder& d = decoder->decoder;
    *size = 0;
    if (d.caller_ended || d.in_ended || d.stop == Stop::failed) return d.in_block;
    make_input_room(d);
    *size = IN_BLOCK_SIZE - d.in_len;
    return d.in_block + d.in_len;
}

vorlanx_status vorlanx_input_failed(vorlanx_decoder* decoder, const char* reason) {
    if (decoder == nullptr) return VORLANX_USAGE_ERROR;
    Decoder& d = decoder->decoder;
    // Before a failed decoder's text is out, the failed read is taken like
    // any end (the error found first stays the error), so that a caller who
    // reports it while text is waiting still goes on to take that text.
    if (error_is_out(d)) return VORLANX_FAILED;
    if (d.caller_ended) return VORLANX_USAGE_ERROR;
    d.caller_ended = true;
    end_input(d, true, reason);
    return VORLANX_NEEDS_INPUT;
}

int vorlanx_error_code(const vorlanx_decoder* decoder) {
    return decoder != nullptr && decoder->decoder.stop == Stop::failed ? decoder->decoder.error_code : 0;
}

long vorlanx_error_line(const vorlanx_decoder* decoder) {
    return decoder != nullptr && decoder->decoder.stop == Stop::failed ? decoder->decoder.error_line : 0;
}

const char* vorlanx_error_message(const vorlanx_decoder* decoder) {
    return decoder != nullptr && decoder->decoder.stop == Stop::failed ? decoder->decoder.message : "";
}

vorlanx_status vorlanx_decode_buffer(vorlanx_decoder* decoder, const void* src, size_t size, void* dst,
                                     size_t capacity, size_t* length) {
    if (decoder == nullptr || length == nullptr || (src == nullptr && size > 0) ||
        (dst == nullptr && capacity > 0))
        return VORLANX_USAGE_ERROR;
    init_decoder(decoder->decoder);
    vorlanx_in_buffer in{src, size, 0};
    size_t total = 0;
    char scratch[4096];  // where the text goes once dst is full
    for (;;) {
        const bool into_dst = total < capacity;
        vorlanx_out_buffer out = into_dst ? vorlanx_out_buffer{dst, capacity, total}
                                          : vorlanx_out_buffer{scratch, sizeof scratch, 0};
        const vorlanx_status status = vorlanx_decode_stream(decoder, &out, &in, VORLANX_END);
        total += into_dst ? out.pos - total : out.pos;
        if (status == VORLANX_OUTPUT_FULL) continue;
        *length = total;
        if (total > capacity) return VORLANX_OUTPUT_FULL;
        return status;
    }
}

vorlanx_status vorlanx_decode_alloc(vorlanx_decoder* decoder, const void* src, size_t size, char** text,
                                    size_t* length) {
    if (text != nullptr) *text = nullptr;
    if (decoder == nullptr || text == nullptr || length == nullptr || (src == nullptr && size > 0))
        return VORLANX_USAGE_ERROR;
    init_decoder(decoder->decoder);
    // RINEX text is some three to four times its compact form.
    size_t capacity = 4 * size + 2 * static_cast<size_t>(OUT_BUF_SIZE);
    char* buffer = static_cast<char*>(std::malloc(capacity));
    if (buffer == nullptr) return VORLANX_NO_MEMORY;
    vorlanx_in_buffer in{src, size, 0};
    vorlanx_out_buffer out{buffer, capacity - 1, 0};  // one byte kept for the NUL
    for (;;) {
        const vorlanx_status status = vorlanx_decode_stream(decoder, &out, &in, VORLANX_END);
        if (status != VORLANX_OUTPUT_FULL) {
            buffer[out.pos] = '\0';
            *text = buffer;
            *length = out.pos;
            return status;
        }
        if (capacity > SIZE_MAX / 2) {
            std::free(buffer);
            return VORLANX_NO_MEMORY;
        }
        capacity *= 2;
        char* grown = static_cast<char*>(std::realloc(buffer, capacity));
        if (grown == nullptr) {
            std::free(buffer);
            return VORLANX_NO_MEMORY;
        }
        buffer = grown;
        out.dst = buffer;
        out.size = capacity - 1;
    }
}

void vorlanx_free_text(char* text) { std::free(text); }

}  // extern "C"
