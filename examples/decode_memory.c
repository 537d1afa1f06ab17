/* decode_memory.c - decoding a compact file held in memory with libvorlanx.
 *
 *   decode_memory FILE [PIECE]
 *
 * Reads FILE into memory and decodes it through the library's streaming
 * call, handing the input in pieces of PIECE bytes and taking the output
 * into a buffer of PIECE bytes (the whole file, and a buffer as large, when
 * PIECE is not given). The RINEX text goes to standard output; an error's
 * message, as the vorlanx program writes it, to standard error, and the
 * exit status is then 1.
 */
#include <vorlanx.h>

#include <stdio.h>
#include <stdlib.h>

/* The whole of `path` in memory; NULL (with a message) when it cannot be read. */
static unsigned char* read_file(const char* path, size_t* size) {
    FILE* file = fopen(path, "rb");
    unsigned char* data = NULL;
    size_t used = 0;
    size_t capacity = 0;
    if (file == NULL) {
        perror(path);
        return NULL;
    }
    for (;;) {
        if (used == capacity) {
            size_t grown = capacity == 0 ? 65536 : 2 * capacity;
            unsigned char* bigger = (unsigned char*)realloc(data, grown);
            if (bigger == NULL) {
                fprintf(stderr, "%s: out of memory\n", path);
                free(data);
                fclose(file);
                return NULL;
            }
            data = bigger;
            capacity = grown;
        }
        size_t n = fread(data + used, 1, capacity - used, file);
        used += n;
        if (n == 0) break;
    }
    if (ferror(file)) {
        perror(path);
        free(data);
        fclose(file);
        return NULL;
    }
    fclose(file);
    *size = used;
    return data;
}

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: decode_memory FILE [PIECE]\n");
        return 2;
    }
    size_t size = 0;
    unsigned char* data = read_file(argv[1], &size);
    if (data == NULL) return 1;
    size_t piece = size > 0 ? size : 1;
    if (argc == 3) {
        char* end = NULL;
        unsigned long n = strtoul(argv[2], &end, 10);
        if (*end != '\0' || n == 0) {
            fprintf(stderr, "decode_memory: PIECE must be a positive number\n");
            return 2;
        }
        piece = n;
    }
    char* text = (char*)malloc(piece);
    vorlanx_decoder* decoder = vorlanx_create();
    if (text == NULL || decoder == NULL) {
        fprintf(stderr, "decode_memory: out of memory\n");
        return 1;
    }

    size_t fed = 0;
    vorlanx_in_buffer in = {data, 0, 0};
    vorlanx_status status;
    do {
        /* The next piece of input once the decoder has taken the last one. */
        if (in.pos == in.size && fed < size) {
            size_t n = size - fed < piece ? size - fed : piece;
            in.src = data + fed;
            in.size = n;
            in.pos = 0;
            fed += n;
        }
        vorlanx_out_buffer out = {text, piece, 0};
        status = vorlanx_decode_stream(decoder, &out, &in, fed == size ? VORLANX_END : VORLANX_MORE);
        fwrite(text, 1, out.pos, stdout);
    } while (status == VORLANX_NEEDS_INPUT || status == VORLANX_OUTPUT_FULL);

    int exit_status = 0;
    if (status == VORLANX_FAILED) {
        fflush(stdout);
        fputs(vorlanx_error_message(decoder), stderr);
        exit_status = 1;
    } else if (status != VORLANX_FINISHED) {
        fprintf(stderr, "decode_memory: the decoder was called against its contract\n");
        exit_status = 2;
    }
    vorlanx_free(decoder);
    free(text);
    free(data);
    return exit_status;
}
