/* invalid_end.c - calls vorlanx_decode_stream with an `end` that is neither
 * VORLANX_MORE nor VORLANX_END. C passes any int as an enumeration argument;
 * C++ code cannot make such a value of the type without undefined behaviour,
 * so the tests of the usage errors call through here. */
#include <vorlanx.h>

vorlanx_status decode_stream_with_end(vorlanx_decoder* d, vorlanx_out_buffer* out, vorlanx_in_buffer* in,
                                      int end);

vorlanx_status decode_stream_with_end(vorlanx_decoder* d, vorlanx_out_buffer* out, vorlanx_in_buffer* in,
                                      int end) {
    return vorlanx_decode_stream(d, out, in, (vorlanx_input_end)end);
}
