// vorlanx.h - shared limits, record types, tables and functions of the converter.
//
// The converter restores Compact RINEX (format version 1.0) to RINEX version 2
// observation text. It keeps all of its state in fixed global tables that live
// for the whole run: an epoch of the compact body is a set of differences
// against the previous epoch, so the decoded epoch is kept until the next one
// has been rebuilt from it. Every failure ends the process in error_exit().
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Limits of the format and of the tables.

inline constexpr int MAX_SAT = 30;        // satellites in one epoch
inline constexpr int MAX_TYPE = 9;        // observation types
inline constexpr int MAX_DIFF_ORDER = 5;  // highest difference order
inline constexpr int LINE_SIZE = 256;     // every line buffer, terminator included
inline constexpr int OUT_BUF_SIZE = 16384;  // text of one epoch
inline constexpr int FLAG_SIZE = 20;      // flag string of one satellite

// The version text of the compact format handled and of the program.
inline constexpr const char* FORMAT_VERSION = "1.0";
inline constexpr const char* PROGRAM_VERSION = "ver.d.2.4.0";

// Worst case of one epoch at the widest field widths: an epoch line with its
// clock field (81), two continuation lines (2 x 69) and per satellite two
// observation lines of 16-character fields with their newlines.
inline constexpr int EPOCH_TEXT_MAX = 81 + 2 * 69 + MAX_SAT * (MAX_TYPE * 16 + 2);
static_assert(EPOCH_TEXT_MAX < OUT_BUF_SIZE, "one epoch must fit the epoch buffer");
static_assert(2 * MAX_TYPE < FLAG_SIZE, "a flag string must fit its row");

// ---------------------------------------------------------------------------
// Record types.

// Difference state of the receiver clock offset. Level k is the split integer
// upper[k] * 10^8 + lower[k] in units of 10^-9 s; level 0 holds what the clock
// line gave, level clock_order the offset itself.
struct ClockArc {
    int16_t upper[MAX_DIFF_ORDER + 1];
    int32_t lower[MAX_DIFF_ORDER + 1];
};

// Difference state of one observation (one satellite, one type) in one epoch.
// Level k is the split integer upper * 1000 + lower of the format, in
// thousandths, held whole in 64 bits: the two parts then need no carry
// between them after each sum, which is most of the work of an epoch, and
// every value whose upper part fits 32 bits comes out digit for digit the
// same. Level `order` holds the observation once it has been integrated;
// arc_order -1 marks a blank field.
struct DataArc {
    int64_t value[MAX_DIFF_ORDER + 1];
    int16_t order;
    int16_t arc_order;
};

// ---------------------------------------------------------------------------
// Shared state (driver.cpp). All of it starts zeroed / empty.

extern int32_t line_number;          // input lines read so far, counted from 1
extern char line_buf[LINE_SIZE];     // epoch line, then clock line of the epoch
extern char epoch_line[LINE_SIZE];   // last rebuilt epoch line, trailing blanks cut
extern int16_t sat_count;
extern int16_t prev_sat_count;
extern char prev_sat_list[MAX_SAT * 3];  // identifiers, 3 characters each, no terminators
extern int16_t prev_slot[MAX_SAT];
extern int16_t type_count;

extern ClockArc cur_clock;
extern ClockArc prev_clock;
extern int16_t clock_order;       // -1 when the epoch has no clock offset
extern int16_t clock_arc_order;

// The current and the previous epoch's arcs and flag strings. The rotation at
// the end of an epoch swaps the two tables instead of copying them: every row
// of the current table is rewritten before it is read, so the stale contents
// that the swap leaves there are never seen.
extern DataArc (*cur_arcs)[MAX_TYPE];
extern DataArc (*prev_arcs)[MAX_TYPE];
extern char (*cur_flags)[FLAG_SIZE];
extern char (*prev_flags)[FLAG_SIZE];

// Puts every shared table back to its start value (a second conversion in the
// same process, as the unit tests, the fuzz target and the benchmark run).
void reset_conversion_state();

// ---------------------------------------------------------------------------
// Driver (driver.cpp).

void convert_body();        // the epoch loop; returns at the normal end of the input
void rotate_epoch_state();  // the current epoch becomes the previous one

// ---------------------------------------------------------------------------
// Line input (line_input.cpp).

enum class PlainLine { none, line, too_long };

// Reads a line where the input may end without fault. `none`: the input had
// ended (or failed, see input_failed) and buf is untouched. `too_long`: the
// line has more than LINE_SIZE - 1 characters; buf holds the first of them.
PlainLine read_plain_line(char* buf);

// Reads a line where the input may end normally (a compact header line, an
// epoch line, the line after event records): false at the end of the input.
// A read error is not an end: it ends the run with error 24, and a line
// longer than the buffer with error 13; line_number already counts the line.
bool read_optional_line(char* buf);

// Reads a line that must be there: counts it in line_number, and ends the run
// with error 8 (missing or unterminated line) or 13 (longer than 254
// characters, or holding a NUL byte). Returns the line's terminating NUL.
char* read_checked_line(char* buf);

// True once a read of the input has failed; the reason is input_errno().
bool input_failed();
int input_errno();

// Input from standard input (the default) or from a descriptor.
void set_input_fd(int fd);
// Input from memory, for tests and benchmarks: each block the reader takes is
// at most `chunk` bytes; with `fail_at_end` the end of the data is a read error.
void set_input_memory(const char* data, size_t size, size_t chunk, bool fail_at_end);

// ---------------------------------------------------------------------------
// Output (output.cpp). Standard output goes through one large buffer; an
// epoch's text is formatted straight into it between begin_epoch_output and
// end_epoch_output, and only complete epochs, header lines and event records
// ever reach the descriptor.

extern char* out_buf;   // start of the current epoch's text
extern char* out_ptr;   // where the next text of the epoch goes

void begin_epoch_output();
void end_epoch_output();
void write_text_line(const char* text, size_t length);  // text and a newline
void flush_output();                 // writes everything complete; error 23 on failure
bool flush_output_quietly();          // the same for error_exit: false on failure
void set_output_fd(int fd);
void discard_output();               // forgets everything not yet written

// ---------------------------------------------------------------------------
// Errors (errors.cpp). Codes 2 to 13 are those of the format's converters;
// 14 and above report input and system faults that they did not check.

enum ErrorCode : int16_t {
    ERR_USAGE = 2,
    ERR_FILE_NAME = 3,
    ERR_OPEN_INPUT = 4,
    ERR_VERSION = 5,
    ERR_TOO_MANY_SATS = 6,
    ERR_DIFF_ORDER = 7,
    ERR_TRUNCATED = 8,
    ERR_NOT_INITIALIZED = 9,
    ERR_NEW_SATELLITE = 11,
    ERR_BLANK_BEFORE = 12,
    ERR_LINE_TOO_LONG = 13,
    ERR_TYPE_COUNT = 14,
    ERR_SAT_COUNT = 15,
    ERR_SHORT_EPOCH_LINE = 16,
    ERR_CLOCK_NUMBER = 17,
    ERR_CLOCK_RANGE = 18,
    ERR_DATA_NUMBER = 19,
    ERR_DATA_RANGE = 20,
    ERR_OUTPUT_NAME = 21,
    ERR_CREATE_OUTPUT = 22,
    ERR_WRITE = 23,
    ERR_READ = 24,
};

// Writes the message of `code` with `text` to standard error, after flushing
// every complete piece of output, and ends the process with exit status 1.
[[noreturn]] void error_exit(int16_t code, const char* text);

// ---------------------------------------------------------------------------
// Header and event records (header.cpp).

void read_header();
// The "&" step: false when the input ended after an event's records.
bool start_new_arcs();
void copy_event_records(char* line);

// ---------------------------------------------------------------------------
// Epoch line and clock (epoch.cpp).

void apply_text_diff(char* stored, const char* received);
size_t trim_trailing_blanks(char* text, size_t length);  // returns the new length
void match_satellites(const char* count_field, const char* prev_list,
                      int16_t prev_count, int16_t* slots);
void write_epoch_record();
void read_clock(char* line);
void split_clock_value(char* text, int16_t* upper, int32_t* lower);
void put_clock(int16_t upper, int32_t lower);

// ---------------------------------------------------------------------------
// Observations (observations.cpp).

void read_data_line(DataArc* cur_row, const DataArc* prev_row, int16_t slot,
                    char* flag_text);
void decode_data(const int16_t* slots);
void put_obs_value(const DataArc& entry, const char* flags);

// ---------------------------------------------------------------------------
// Command line (command_line.cpp).

void parse_args(int argc, char** argv);

// ---------------------------------------------------------------------------
// Text helpers shared by several files (driver.cpp).

// Standard string-to-integer reading: leading white space, an optional sign,
// digits up to the first non-digit; no digits give 0. The value saturates at
// the int32_t range, so a corrupt huge number never reads as a small one.
int32_t read_leading_int(const char* text);

// The record label at column 61: true when `line`, of `length` characters,
// has `label` there. A line too short to hold the label carries none.
bool has_label(const char* line, size_t length, const char* label, size_t label_length);

// Clamps a read count into the 16 bits the tables use, saturating.
int16_t saturate16(int32_t value);
