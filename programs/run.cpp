// run.cpp - the vorlanx program's run: Compact RINEX 1.0 in, RINEX 2 out.
//
// The command line sets up standard input and output; then standard input
// is read in large blocks and fed to one decoder, whose text goes straight
// into the output buffer and out in large writes. A decoder's error ends
// the run with its message, after the text complete before it.
#include "run.h"

#include "platform.h"
#include "program.h"

#include <cerrno>

int run_program(int argc, char** argv, void (*prepare)(vorlanx_decoder*)) {
    start_platform();
    parse_args(argc, argv);
    vorlanx_decoder* decoder = vorlanx_create();
    if (decoder == nullptr) error_exit(ERR_NO_MEMORY, "");
    if (prepare != nullptr) prepare(decoder);

    vorlanx_in_buffer in{nullptr, 0, 0};
    vorlanx_input_end end = VORLANX_MORE;
    for (;;) {
        vorlanx_out_buffer out{};
        out.dst = output_space(&out.size, &out.pos);
        const vorlanx_status status = vorlanx_decode_stream(decoder, &out, &in, end);
        set_output_used(out.pos);
        switch (status) {
        case VORLANX_OUTPUT_FULL:
            flush_output();
            break;
        case VORLANX_NEEDS_INPUT: {
            // The input is read only when the decoder needs it, and not
            // again once it has ended or failed; it is read straight into
            // the decoder's block, in blocks of up to READ_BLOCK_SIZE. A
            // decoder that needs input always has room for it: the lines
            // of a step fit its block with room to spare.
            size_t room = 0;
            void* space = vorlanx_input_space(decoder, &room);
            if (room > READ_BLOCK_SIZE) room = READ_BLOCK_SIZE;
            const ptrdiff_t n = room > 0 ? read_block(STDIN_FD, space, room) : 0;
            in = vorlanx_in_buffer{space, n > 0 ? static_cast<size_t>(n) : 0, 0};
            if (n < 0) vorlanx_input_failed(decoder, system_error_text(errno));
            if (n <= 0) end = VORLANX_END;
            break;
        }
        case VORLANX_FINISHED:
            finish_output();
            vorlanx_free(decoder);
            return 0;
        case VORLANX_FAILED:
            conversion_failed(vorlanx_error_message(decoder));
        default:
            // A call against the decoder's contract: this program's fault.
            error_exit(static_cast<int16_t>(100 + status), "");
        }
    }
}
