/* vorlanx.h - decoding Compact RINEX 1.0 to RINEX 2 observation text.
 *
 * The library behind the vorlanx program, for programs that hold a compact
 * file in memory, receive one in pieces, or decode several at once. One
 * decoder (vorlanx_decoder) holds all the state of one conversion; decoders
 * share nothing, so each thread may use its own. The library does no I/O,
 * never prints and never ends the process: every failure is a value.
 *
 * Streaming: hand the input as it arrives, in pieces of any size, and take
 * the output into buffers of any size (vorlanx_decode_stream). The output
 * leaves the decoder in whole units of the RINEX text: a header line, an
 * event record, or a complete epoch. After an error the caller has received
 * exactly the text the vorlanx program writes before its message; the
 * message itself, with its line number and the quoted line, comes through
 * vorlanx_error_message.
 *
 * Plain C (C99 and later, and C++); every function is safe to call with a
 * null decoder, which it reports as VORLANX_USAGE_ERROR.
 */
#ifndef VORLANX_H
#define VORLANX_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VORLANX_VERSION_MAJOR 1
#define VORLANX_VERSION_MINOR 0
#define VORLANX_VERSION_PATCH 0
/* The version as one number, major * 10000 + minor * 100 + patch. */
#define VORLANX_VERSION_NUMBER \
    (VORLANX_VERSION_MAJOR * 10000 + VORLANX_VERSION_MINOR * 100 + VORLANX_VERSION_PATCH)
#define VORLANX_VERSION_STRING "1.0.0"

/* What the shared library exports; a static build exports nothing more. */
#if defined(VORLANX_STATIC_DEFINE)
#define VORLANX_API
#elif defined(_WIN32)
#ifdef VORLANX_BUILDING
#define VORLANX_API __declspec(dllexport)
#else
#define VORLANX_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define VORLANX_API __attribute__((visibility("default")))
#else
#define VORLANX_API
#endif

/* One conversion's state; opaque. */
typedef struct vorlanx_decoder vorlanx_decoder;

/* The input piece of one call: the decoder takes bytes from src + pos up to
 * src + size and moves pos past what it took. src may be NULL when size is 0. */
typedef struct vorlanx_in_buffer {
    const void* src;
    size_t size;
    size_t pos;
} vorlanx_in_buffer;

/* The output room of one call: the decoder writes from dst + pos up to
 * dst + size and moves pos past what it wrote. */
typedef struct vorlanx_out_buffer {
    void* dst;
    size_t size;
    size_t pos;
} vorlanx_out_buffer;

/* What a call of vorlanx_decode_stream reports. Each state has its own
 * value: there is no value that means two of them. */
typedef enum vorlanx_status {
    /* The input has ended and all of the RINEX text has been delivered. */
    VORLANX_FINISHED = 0,
    /* All input given has been taken and nothing more can be made from it:
     * call again with more input, or with VORLANX_END. */
    VORLANX_NEEDS_INPUT = 1,
    /* The output buffer is full and more text is waiting: call again with
     * room (the same input piece, from its pos, or none). */
    VORLANX_OUTPUT_FULL = 2,
    /* The input is not a valid compact file, or it could not be read (see
     * vorlanx_input_failed): everything before the error has been delivered;
     * vorlanx_error_code, vorlanx_error_line and vorlanx_error_message tell
     * what. The decoder stays failed until vorlanx_reset. */
    VORLANX_FAILED = 3,
    /* A call against the contract: a null pointer, an output buffer without
     * room, more input after VORLANX_END. Nothing was done; the decoder is
     * as it was. */
    VORLANX_USAGE_ERROR = 4,
    /* Memory ran short (vorlanx_decode_alloc alone). */
    VORLANX_NO_MEMORY = 5
} vorlanx_status;

/* Whether the input of a call is the last of the file. */
typedef enum vorlanx_input_end {
    VORLANX_MORE = 0, /* more input may follow */
    VORLANX_END = 1   /* the input ends with this call's piece */
} vorlanx_input_end;

/* vorlanx_version_number(), vorlanx_version_string(): the version of the
 * library as linked, as VORLANX_VERSION_NUMBER and VORLANX_VERSION_STRING
 * give it for the header compiled against. */
VORLANX_API unsigned vorlanx_version_number(void);
VORLANX_API const char* vorlanx_version_string(void);

/* vorlanx_create(): a new decoder, allocated once here and never again
 * while it decodes. Returns NULL when memory is short. */
VORLANX_API vorlanx_decoder* vorlanx_create(void);

/* vorlanx_free(): frees a decoder made by vorlanx_create; NULL is
 * accepted. A decoder placed by vorlanx_init_static is not freed: its
 * memory is the caller's. */
VORLANX_API void vorlanx_free(vorlanx_decoder* decoder);

/* vorlanx_decoder_size(): the bytes of memory that vorlanx_init_static needs,
 * alignment included; the same for every decoder. */
VORLANX_API size_t vorlanx_decoder_size(void);

/* vorlanx_init_static(): places a new decoder in `memory`, `size` bytes of
 * any alignment provided by the caller, which must stay valid while the
 * decoder is used. Nothing is ever allocated. Returns NULL when memory is
 * NULL or size is below vorlanx_decoder_size(). */
VORLANX_API vorlanx_decoder* vorlanx_init_static(void* memory, size_t size);

/* vorlanx_reset(): makes the decoder as new, for the next file, also after
 * an error. Returns VORLANX_NEEDS_INPUT, or VORLANX_USAGE_ERROR for NULL. */
VORLANX_API vorlanx_status vorlanx_reset(vorlanx_decoder* decoder);

/* vorlanx_decode_stream(): takes input from `in` and writes RINEX text to
 * `out`, as much as it can: it returns when all of the input piece has been
 * taken and nothing more can be made (VORLANX_NEEDS_INPUT), when `out` is
 * full (VORLANX_OUTPUT_FULL), at the end (VORLANX_FINISHED) or at an error
 * (VORLANX_FAILED). `end` is VORLANX_END when the piece in `in` is the last
 * of the input; from then on a call may give no more input. Any split of
 * the input and any output size give the same text and the same error.
 * `in` may be NULL for no input. Usage errors: decoder or out NULL, out->dst
 * NULL, out->pos >= out->size (no room), a pos beyond its size, an `end`
 * other than the two values, input after VORLANX_END. A decoder that has
 * failed returns VORLANX_FAILED to every call once its text is out (usage
 * errors of the pointers excepted), one that has finished VORLANX_FINISHED;
 * neither takes input. */
VORLANX_API vorlanx_status vorlanx_decode_stream(vorlanx_decoder* decoder, vorlanx_out_buffer* out,
                                                 vorlanx_in_buffer* in, vorlanx_input_end end);

/* vorlanx_input_space(): room in the decoder's own input block, for a
 * caller that reads its input straight into it (with read(2), say) instead
 * of handing it over from a buffer of its own, which the decoder would then
 * copy: *size gets the bytes of room there (0 when the decoder takes no
 * more input now: then call vorlanx_decode_stream to make room). Put up to
 * *size bytes there and pass them as the input of the next call, src being
 * the pointer returned, before any other call on the decoder. Returns NULL
 * for NULL arguments. */
VORLANX_API void* vorlanx_input_space(vorlanx_decoder* decoder, size_t* size);

/* vorlanx_input_failed(): the input cannot be read to its end: it ends
 * where the input given so far ends, as a failed read, which the vorlanx
 * program reports as error 24 ("can't read the input : <reason>") where the
 * input may end and as error 8 inside a record. `reason` (may be NULL, then
 * empty; copied, up to 255 characters) is the system's text for the
 * failure. Further input is a usage error. Returns VORLANX_NEEDS_INPUT,
 * VORLANX_FAILED for a decoder that has failed once its text is out (while
 * text before the error still waits, the call is taken as any other and
 * that text and the error come from the next vorlanx_decode_stream), or
 * VORLANX_USAGE_ERROR (NULL, or after VORLANX_END). */
VORLANX_API vorlanx_status vorlanx_input_failed(vorlanx_decoder* decoder, const char* reason);

/* vorlanx_error_code(): the program's error number of a failed decoder
 * (5 to 20, 24, as the vorlanx manual lists them), 0 when it has not
 * failed (or for NULL). */
VORLANX_API int vorlanx_error_code(const vorlanx_decoder* decoder);

/* vorlanx_error_line(): the number of the input line the error is about,
 * counted from 1 at the first line (for error 5, the version line: 1);
 * 0 when the decoder has not failed. */
VORLANX_API long vorlanx_error_line(const vorlanx_decoder* decoder);

/* vorlanx_error_message(): the exact text the vorlanx program writes to
 * standard error for the error, every line ending in "\n" (the message and
 * the quoted line); "" when the decoder has not failed. The text stays
 * valid until the decoder is reset or freed. */
VORLANX_API const char* vorlanx_error_message(const vorlanx_decoder* decoder);

/* vorlanx_decode_buffer(): decodes the whole compact file src[0, size) with
 * `decoder` (reset first), writing the RINEX text to dst[0, capacity).
 * *length gets the length of the whole text (the text before an error on
 * failure), also when it does not fit: then VORLANX_OUTPUT_FULL is returned
 * and dst holds its first capacity bytes cut anywhere; a call with dst NULL
 * and capacity 0 asks for the size. Otherwise VORLANX_FINISHED, or
 * VORLANX_FAILED with the error in the decoder, dst holding the text before
 * it. Usage errors: decoder or length NULL, src NULL with size > 0, dst
 * NULL with capacity > 0. */
VORLANX_API vorlanx_status vorlanx_decode_buffer(vorlanx_decoder* decoder, const void* src, size_t size,
                                                 void* dst, size_t capacity, size_t* length);

/* vorlanx_decode_alloc(): the same into a buffer that the library allocates
 * and grows: *text gets it (NUL-terminated after *length bytes; free it with
 * vorlanx_free_text), also on VORLANX_FAILED, when it holds the text before
 * the error. Returns VORLANX_USAGE_ERROR for NULL arguments, VORLANX_NO_MEMORY
 * when memory runs short (then *text is NULL). */
VORLANX_API vorlanx_status vorlanx_decode_alloc(vorlanx_decoder* decoder, const void* src, size_t size,
                                                char** text, size_t* length);

/* vorlanx_free_text(): frees a text of vorlanx_decode_alloc; NULL is
 * accepted. */
VORLANX_API void vorlanx_free_text(char* text);

#ifdef __cplusplus
}
#endif

#endif /* VORLANX_H */
