// decoder.cpp - the course of a conversion: the steps and the epoch.
//
// A conversion is a series of steps, each of which reads the lines it needs
// and then writes what they give: a compact header line, a line of the
// RINEX header, an event epoch or one of its special records, or an epoch.
// An epoch is read in a fixed order: epoch line, satellites, clock line, one
// data line per satellite; then the epoch's text is made complete and its
// state becomes the previous epoch's, against which the next epoch's
// differences are taken.
//
// The input comes in pieces, so a step may find a line that is not all
// there yet. The step is then undone (the input, the line count and the few
// fields it changed before its end are put back as they were when it
// began) and made again once more input has come. What it changed beyond
// those is rewritten before it is read when it is made again: the rows of
// the current epoch, the clock's levels, line_buf. So the text of a step
// reaches the output whole or not at all, and any split of the input gives
// the same text and the same error.
#include "decoder.h"

#include <cstring>
#include <utility>

void init_decoder(Decoder& d) {
    // Every table starts zeroed or empty; the block, the buffers and the
    // error too, so that a decoder made again is the same to the byte.
    std::memset(static_cast<void*>(&d), 0, sizeof d);
    d.cur_arcs = d.arc_tables[0];
    d.prev_arcs = d.arc_tables[1];
    d.cur_flags = d.flag_tables[0];
    d.prev_flags = d.flag_tables[1];
    d.satellite_check.known_count = -1;
    d.data_line_path = choose_data_line_path(DataLinePath::best);
    d.out_base = d.pending;
    d.phase = Phase::version_line;
    d.stop = Stop::none;
}

void begin_new_arcs(Decoder& d) {
    // The next epoch line is taken whole, and none of its satellites is
    // found in a previous epoch: every observation starts a new arc.
    d.epoch_line[0] = '\0';
    d.prev_sat_count = 0;
}

void rotate_epoch_state(Decoder& d) {
    d.prev_sat_count = d.sat_count;
    d.prev_clock = d.cur_clock;
    // The epoch line was checked to hold all sat_count identifiers from
    // column 33 on (match_satellites), so the copy stays inside its text.
    std::memcpy(d.prev_sat_list, d.epoch_line + 32, static_cast<size_t>(d.sat_count) * 3);
    std::swap(d.cur_arcs, d.prev_arcs);
    std::swap(d.cur_flags, d.prev_flags);
}

bool decode_epoch(Decoder& d) {
    apply_text_diff(d.epoch_line, d.line_buf);
    size_t length = trim_trailing_blanks(d.epoch_line, std::strlen(d.epoch_line));
    if (!match_satellites(d, d.epoch_line + (length >= 29 ? 29 : length), d.prev_sat_list, d.prev_sat_count,
                          d.prev_slot))
        return false;
    if (!read_clock(d, d.line_buf)) return false;

    begin_epoch_output(d);
    write_epoch_record(d);
    if (!decode_data(d, d.prev_slot)) return false;
    end_epoch_output(d);
    rotate_epoch_state(d);
    return true;
}

namespace {

void save_step_start(Decoder& d) {
    Decoder::StepStart& s = d.step_start;
    s.in_pos = d.in_pos;
    s.out_complete = d.out_complete;
    s.line_number = d.line_number;
    s.phase = d.phase;
    s.records_left = d.records_left;
    s.prev_sat_count = d.prev_sat_count;
    s.clock_order = d.clock_order;
    s.clock_arc_order = d.clock_arc_order;
    std::memcpy(s.epoch_line, d.epoch_line, sizeof s.epoch_line);
}

void undo_step(Decoder& d) {
    const Decoder::StepStart& s = d.step_start;
    undo_reads(d, s.in_pos);
    d.out_complete = s.out_complete;
    d.line_number = s.line_number;
    d.phase = s.phase;
    d.records_left = s.records_left;
    d.prev_sat_count = s.prev_sat_count;
    d.clock_order = s.clock_order;
    d.clock_arc_order = s.clock_arc_order;
    std::memcpy(d.epoch_line, s.epoch_line, sizeof d.epoch_line);
}

// An epoch line that begins with "&" (in line_buf): an event epoch with its
// records, or an epoch that starts every arc afresh.
bool begin_initialising_line(Decoder& d) {
    if (begin_event(d, d.line_buf)) {
        d.phase = d.records_left > 0 ? Phase::event_records : Phase::after_event;
        return true;
    }
    begin_new_arcs(d);
    d.phase = Phase::epoch_line;
    return decode_epoch(d);
}

// One step of the conversion from where d.phase stands.
bool make_step(Decoder& d) {
    switch (d.phase) {
    case Phase::version_line:
        if (!read_version_line(d)) return false;
        d.phase = Phase::program_line;
        return true;
    case Phase::program_line:
        if (!read_program_line(d)) return false;
        d.phase = Phase::header_records;
        return true;
    case Phase::header_records: {
        bool end_of_header = false;
        if (!copy_header_record(d, &end_of_header)) return false;
        if (end_of_header) d.phase = Phase::epoch_line;
        return true;
    }
    case Phase::epoch_line:
    case Phase::after_event: {
        const PlainLine got = read_optional_line(d, d.line_buf);
        if (got == PlainLine::stopped) return false;
        if (got == PlainLine::none) {
            d.phase = Phase::finished;
            return true;
        }
        if (d.phase == Phase::after_event && d.line_buf[0] != '&')
            return fail(d, ERR_NOT_INITIALIZED, d.line_buf);
        if (d.line_buf[0] == '&') return begin_initialising_line(d);
        return decode_epoch(d);
    }
    case Phase::event_records:
        if (!copy_event_record(d)) return false;
        if (--d.records_left <= 0) d.phase = Phase::after_event;
        return true;
    case Phase::finished:
        return true;
    }
    return true;
}

}  // namespace

Stop run_steps(Decoder& d, size_t room, bool one_step) {
    while (d.stop == Stop::none && d.phase != Phase::finished &&
           room - d.out_complete >= static_cast<size_t>(OUT_BUF_SIZE)) {
        save_step_start(d);
        if (!make_step(d)) {
            if (d.stop != Stop::need_input) return d.stop;
            undo_step(d);
            return Stop::need_input;
        }
        if (one_step) break;
    }
    return d.stop;
}
