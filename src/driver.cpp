// driver.cpp - the shared tables and the epoch loop.
//
// Each pass of the loop converts one epoch of the compact body, in a fixed
// order: epoch line, satellites, clock line, epoch record, one data line per
// satellite; then the epoch's text is made complete and its state becomes
// the previous epoch's, against which the next epoch's differences are taken.
#include "vorlanx.h"

#include <cstring>
#include <utility>

int32_t line_number = 0;
char line_buf[LINE_SIZE];
char epoch_line[LINE_SIZE];
int16_t sat_count = 0;
int16_t prev_sat_count = 0;
char prev_sat_list[MAX_SAT * 3];
int16_t prev_slot[MAX_SAT];
int16_t type_count = 0;

ClockArc cur_clock;
ClockArc prev_clock;
int16_t clock_order = 0;
int16_t clock_arc_order = 0;

namespace {
DataArc arc_tables[2][MAX_SAT * MAX_TYPE];
char flag_tables[2][MAX_SAT][FLAG_SIZE];
}  // namespace

char data_buf[DATA_LINE_SIZE + 8];

DataArc* cur_arcs = arc_tables[0];
DataArc* prev_arcs = arc_tables[1];
char (*cur_flags)[FLAG_SIZE] = flag_tables[0];
char (*prev_flags)[FLAG_SIZE] = flag_tables[1];

void reset_conversion_state() {
    line_number = 0;
    std::memset(line_buf, 0, sizeof line_buf);
    std::memset(epoch_line, 0, sizeof epoch_line);
    sat_count = 0;
    prev_sat_count = 0;
    std::memset(prev_sat_list, 0, sizeof prev_sat_list);
    std::memset(prev_slot, 0, sizeof prev_slot);
    type_count = 0;
    cur_clock = ClockArc{};
    prev_clock = ClockArc{};
    clock_order = 0;
    clock_arc_order = 0;
    std::memset(arc_tables, 0, sizeof arc_tables);
    std::memset(flag_tables, 0, sizeof flag_tables);
    cur_arcs = arc_tables[0];
    prev_arcs = arc_tables[1];
    cur_flags = flag_tables[0];
    prev_flags = flag_tables[1];
    std::memset(data_buf, 0, sizeof data_buf);
}

void begin_new_arcs() {
    // The next epoch line is taken whole, and none of its satellites is
    // found in a previous epoch: every observation starts a new arc.
    epoch_line[0] = '\0';
    prev_sat_count = 0;
}

void rotate_epoch_state() {
    prev_sat_count = sat_count;
    prev_clock = cur_clock;
    // The epoch line was checked to hold all sat_count identifiers from
    // column 33 on (match_satellites), so the copy stays inside its text.
    std::memcpy(prev_sat_list, epoch_line + 32, static_cast<size_t>(sat_count) * 3);
    std::swap(cur_arcs, prev_arcs);
    std::swap(cur_flags, prev_flags);
}

void convert_body() {
    for (;;) {
        if (!read_optional_line(line_buf)) return;
        if (line_buf[0] == '&') {
            if (!copy_event_epochs(line_buf)) return;
            begin_new_arcs();
        }

        apply_text_diff(epoch_line, line_buf);
        size_t length = trim_trailing_blanks(epoch_line, std::strlen(epoch_line));
        match_satellites(epoch_line + (length >= 29 ? 29 : length), prev_sat_list,
                         prev_sat_count, prev_slot);
        read_clock(line_buf);

        begin_epoch_output();
        write_epoch_record();
        decode_data(prev_slot);
        end_epoch_output();
        rotate_epoch_state();
    }
}
