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
inline constexpr int MAX_TYPE = 64;       // observation types
inline constexpr int MAX_DIFF_ORDER = 5;  // highest difference order
inline constexpr int LINE_SIZE = 256;     // every line buffer, terminator included
inline constexpr int MAX_LINE_LENGTH = LINE_SIZE - 2;  // characters of a line, 254
inline constexpr int OUT_BUF_SIZE = 32768;  // text of one epoch
inline constexpr int IN_BLOCK_SLACK = 128;  // readable bytes after the input block
// Flag string of one satellite: two characters per type, one more for a
// longer flag text (cut there) and the terminator.
inline constexpr int FLAG_SIZE = 2 * MAX_TYPE + 2;

// A data line holds a field for every type: a one-digit order, "&", a sign
// and 18 digits, and the blank after it, 22 characters, and two flag
// characters per type; with many types it may pass MAX_LINE_LENGTH.
inline constexpr int DATA_FIELD_WIDTH = 24;
inline constexpr int DATA_LINE_SIZE = DATA_FIELD_WIDTH * MAX_TYPE + 2;  // terminator included
static_assert(DATA_LINE_SIZE >= LINE_SIZE, "a data line may always be as long as any line");

// The version text of the compact format handled and of the program.
inline constexpr const char* FORMAT_VERSION = "1.0";
inline constexpr const char* PROGRAM_VERSION = "ver.d.2.4.0";

// Worst case of one epoch at the widest field widths: an epoch line with its
// clock field (81), two continuation lines (2 x 69) and per satellite its
// observation lines, five 16-character fields to a line, with their newlines.
inline constexpr int OBS_LINES_MAX = (MAX_TYPE + 4) / 5;
inline constexpr int EPOCH_TEXT_MAX = 81 + 2 * 69 + MAX_SAT * (MAX_TYPE * 16 + OBS_LINES_MAX);
static_assert(EPOCH_TEXT_MAX < OUT_BUF_SIZE, "one epoch must fit the epoch buffer");
static_assert(2 * MAX_TYPE + 1 < FLAG_SIZE, "a flag string and a longer flag text must fit a row");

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
//
// The arcs of satellite i are the row of type_count entries at
// i * type_count (arc_row): the rows of the types in use lie side by side,
// as few cache lines and pages as the epoch needs, however many types the
// tables could hold. type_count changes only in the header and in event
// records, after which every satellite starts new arcs, so a previous row
// is always read with the stride it was written with.
extern DataArc* cur_arcs;   // MAX_SAT * MAX_TYPE entries
extern DataArc* prev_arcs;
extern char (*cur_flags)[FLAG_SIZE];
extern char (*prev_flags)[FLAG_SIZE];

// Row `satellite` of an arc table whose rows hold `types` entries (type_count,
// read once by the caller).
inline DataArc* arc_row(DataArc* table, int satellite, int types) { return table + satellite * types; }
inline const DataArc* arc_row(const DataArc* table, int satellite, int types) {
    return table + satellite * types;
}

// The data line being decoded. It keeps its content from one data line to
// the next: a missing data line is reported with what the buffer last held.
// Eight bytes more than a line, so that the digits of a field that starts
// anywhere in the line can be loaded as one 64-bit word.
extern char data_buf[DATA_LINE_SIZE + 8];

// ---------------------------------------------------------------------------
// Driver (driver.cpp): the owner of the epoch state above.

/*! convert_body() : the epoch loop, from the first body line to the end of
 *  the input. Reads and writes every shared table; returns at the normal end
 *  of the input. Ends the run with any error of the epoch, clock and data
 *  lines (6 to 20, 24) or of the output (23). */
void convert_body();

/*! begin_new_arcs() : after an initialising epoch line, no satellite has a
 *  previous epoch: empties epoch_line and sets prev_sat_count to 0. */
void begin_new_arcs();

/*! rotate_epoch_state() : the current epoch becomes the previous one:
 *  prev_sat_count and prev_sat_list from sat_count and epoch_line, prev_clock
 *  from cur_clock, and the arc and flag tables swap. No failure. */
void rotate_epoch_state();

/*! reset_conversion_state() : puts every shared table, data_buf included,
 *  back to its start value, for a second conversion in one process (unit
 *  tests, benchmark). */
void reset_conversion_state();

// ---------------------------------------------------------------------------
// Line input (line_input.cpp). Every line is read from one input stream, in
// large blocks; carriage returns are dropped and the first 0x1A byte ends the
// input. A read error is remembered and given to every later read.

enum class PlainLine { none, line, too_long };

/*! read_plain_line() : the next line into buf (LINE_SIZE bytes), without its
 *  newline; counts nothing in line_number and ends nothing.
 *  @return : `line`; `too_long` when it has more than LINE_SIZE - 1
 *  characters (buf holds the first of them); `none` when the input had ended
 *  or a read failed (buf is untouched at the end of the input, and may hold
 *  part of the line after a failed read). */
PlainLine read_plain_line(char* buf);

/*! read_optional_line() : a line where the input may end normally (the two
 *  compact header lines, an epoch line, the line after event records). Counts
 *  the line in line_number.
 *  @return : false at the end of the input (buf untouched). Ends the run with
 *  error 24 on a read error and 13 on a line longer than the buffer. */
bool read_optional_line(char* buf);

/*! read_checked_line() : a line that must be there, into buf (LINE_SIZE
 *  bytes), of up to MAX_LINE_LENGTH characters; counts it in line_number.
 *  @return : the line's terminating NUL. Ends the run with error 8 when the
 *  input ends or fails before the newline, and 13 when the line has more than
 *  254 characters or holds a NUL byte before its newline (8 instead when the
 *  input ends right after such a line). */
char* read_checked_line(char* buf);

/*! read_checked_line() with a length : the same for a line of up to
 *  `max_length` characters (MAX_LINE_LENGTH or more), into a buffer of
 *  max_length + 2 bytes; error 13 beyond that length. When the input has
 *  ended (or failed) before the line, it counts nothing and returns nullptr,
 *  so that the caller reports the missing line with missing_line(). */
char* read_checked_line(char* buf, size_t max_length);

/*! take_data_line() : the next line where it stands in the input block,
 *  when it lies whole in the block, holds no NUL byte and has at most
 *  max_length characters; its newline becomes its terminating NUL, its
 *  length goes to `length` and it is counted in line_number. The text may be read up to IN_BLOCK_SLACK bytes
 *  past its start or its end and stays in place until the input is read again
 *  (then keep_data_line copies it into data_buf).
 *  @return : the line, or nullptr with nothing taken: the caller reads the
 *  line with read_checked_line. No failure. */
char* take_data_line(size_t max_length, size_t* length);

// The input block (line_input.cpp), whose lines the data-line readers take
// where they stand, in the two inline functions below: they run once per
// data line.
inline constexpr size_t IN_BLOCK_SIZE = 256 * 1024;
extern unsigned char in_block[IN_BLOCK_SIZE + IN_BLOCK_SLACK];
extern size_t in_pos;       // next byte to deliver
extern size_t in_len;       // bytes of the block that are valid
extern bool in_has_nul;     // the block holds a NUL byte: lines from it need the NUL check
extern const char* data_line_in_block;  // the last data line, when it stands in the block

/*! input_at() : where the unread input of the block starts, and in `avail`
 *  how many bytes of it there are (at least 1), for a reader that finds the
 *  end of a data line itself; IN_BLOCK_SLACK bytes past the block may be read.
 *  @return : nullptr when the block is used up or holds a NUL byte. */
inline char* input_at(size_t* avail) {
    // Anything else is for read_checked_line: the end of a block, a block
    // with a NUL byte in it.
    if (in_has_nul || in_pos >= in_len) return nullptr;
    *avail = in_len - in_pos;
    return reinterpret_cast<char*>(in_block + in_pos);
}

/*! take_line_at() : takes the line at `line` (input_at), whose newline is
 *  at line + length inside the block, as take_data_line does. */
inline void take_line_at(char* line, size_t length) {
    line[length] = '\0';
    ++line_number;
    in_pos += length + 1;
    data_line_in_block = line;
}

/*! keep_data_line() : copies the last line that take_data_line gave into
 *  data_buf, once, so that data_buf holds the last data line however it was
 *  read. Called before the block is read again and before data_buf is used
 *  for a message or a line. No failure. */
void keep_data_line();

/*! missing_line() : a line that must come next is not there: counts it in
 *  line_number and ends the run with error 8, quoting `quote`. */
[[noreturn]] void missing_line(const char* quote);

// ---------------------------------------------------------------------------
// Output (output.cpp). Standard output goes through one large buffer; an
// epoch's text is formatted straight into it between begin_epoch_output and
// end_epoch_output, and only complete epochs, header lines and event records
// ever reach the descriptor.

extern char* out_ptr;   // where the next text of the epoch goes

/*! begin_epoch_output() : sets out_ptr where the epoch's text goes, with room
 *  for OUT_BUF_SIZE bytes; may flush complete text first (error 23). */
void begin_epoch_output();
/*! end_epoch_output() : the text up to out_ptr is complete. No failure. */
void end_epoch_output();
/*! write_text_line() : appends a complete line and its newline; may flush
 *  first (error 23). */
void write_text_line(const char* text, size_t length);
/*! flush_output() : writes everything complete; error 23 on failure. */
void flush_output();
/*! flush_output_quietly() : the same for error_exit. @return : false when a
 *  write failed (now or before), errno telling why. */
bool flush_output_quietly();
/*! set_output_fd() : where complete text goes (standard output by default);
 *  forgets the output state. */
void set_output_fd(int fd);
/*! hold_output_file() : the output descriptor is the output file `name`,
 *  opened without emptying it; `created` when this run made it. A regular
 *  file is emptied just before the first text is written to it; until then
 *  it keeps what it held. No failure. */
void hold_output_file(const char* name, bool created);
/*! abandon_output() : for error_exit, after its last flush: removes the
 *  output file when this run made it and nothing was ever written to it. */
void abandon_output();
/*! finish_output() : the end of a conversion: writes everything complete,
 *  empties an output file that got no text at all, closes the descriptor;
 *  error 23 on failure. A write that finds standard output a closed pipe
 *  (EPIPE), here and in every flush, ends the process by SIGPIPE instead,
 *  without a message. */
void finish_output();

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

/*! error_exit() : flushes every complete piece of output, writes the message
 *  of `code` with `text` (and line_number, for the messages about a line) to
 *  standard error and ends the process with exit status 1. An output file
 *  that this run made and never wrote to is removed (abandon_output). Error
 *  22 takes its reason from errno as error_exit is called. */
[[noreturn]] void error_exit(int16_t code, const char* text);

// ---------------------------------------------------------------------------
// Header and event records (header.cpp).

/*! read_header() : checks the two compact header lines and copies the RINEX
 *  header up to "END OF HEADER" to the output; sets type_count from each
 *  "# / TYPES OF OBSERV" record with a count (a blank count field continues
 *  the list before it). Ends the run with error 5 (no or wrong version line),
 *  8, 13, 14 (a type count beyond the tables) or 24. */
void read_header();

/*! copy_event_epochs() : the "&" step. `line` (line_buf) holds an epoch line
 *  that begins with "&"; the "&" becomes a blank, and while the line is an
 *  event epoch (flag above 1) it is copied with its special records and the
 *  next line is read into it. May set type_count.
 *  @return : false when the input ended after an event; true when `line`
 *  holds an initialising epoch line. Ends the run with error 9 (the line after
 *  an event does not begin with "&"), 8, 13, 14 or 24. */
bool copy_event_epochs(char* line);

/*! copy_event_records() : writes the event epoch line in `line` as it stands
 *  and the special records its count field announces, read into `line`. May
 *  set type_count; ends the run with error 8, 13 or 14. */
void copy_event_records(char* line);

// ---------------------------------------------------------------------------
// Epoch line and clock (epoch.cpp).

/*! match_satellites() : reads sat_count from `count_field` (the epoch line
 *  from column 30) and fills slots[0, sat_count) with each identifier's slot
 *  in prev_list, or -1. Ends the run with error 6 (more than MAX_SAT), 15
 *  (negative) or 16 (the line lacks its count field or its satellite list). */
void match_satellites(const char* count_field, const char* prev_list,
                      int16_t prev_count, int16_t* slots);

/*! read_clock() : reads the clock line into `line` (line_buf) and rebuilds
 *  cur_clock, clock_order and clock_arc_order from it and prev_clock. Ends the
 *  run with error 7, 8, 13, 17 (not a number) or 18 (beyond the clock field). */
void read_clock(char* line);

/*! split_clock_value() : the clock text, an optional minus sign and digits,
 *  as upper * 10^8 + lower; error 17 or 18, quoting `text`. */
void split_clock_value(const char* text, int16_t* upper, int32_t* lower);

/*! write_epoch_record() : formats the epoch line of epoch_line with the clock
 *  field of cur_clock (when clock_order >= 0) and its continuation lines at
 *  out_ptr. No failure: read_clock has checked the clock's range. */
void write_epoch_record();

/*! put_clock() : the 12-character clock field and its newline at out_ptr,
 *  for a value within -9.999999999 to 99.999999999 s. */
void put_clock(int16_t upper, int32_t lower);

// ---------------------------------------------------------------------------
// Observations (observations.cpp).

/*! read_data_line() : reads one data line into data_buf (up to
 *  max(MAX_LINE_LENGTH, DATA_FIELD_WIDTH * type_count) characters) and stores
 *  its type_count fields in cur_row, reading prev_row (the satellite's
 *  previous row, at `slot`) for continuations; the flag text goes to
 *  flag_text (FLAG_SIZE bytes), cut to FLAG_SIZE - 1 characters. Ends the run
 *  with error 7, 8, 11, 12, 13, 19 or 20. */
void read_data_line(DataArc* cur_row, const DataArc* prev_row, int16_t slot,
                    char* flag_text);

/*! decode_data() : the data lines of the epoch's sat_count satellites:
 *  rows of cur_arcs and cur_flags rebuilt from prev_arcs and prev_flags at
 *  `slots`, observation lines appended at out_ptr. Ends the run with the
 *  errors of read_data_line and 20 (a value beyond the field). */
void decode_data(const int16_t* slots);

// ---------------------------------------------------------------------------
// Command line (command_line.cpp).

/*! parse_args() : the switches and the file name; opens the input file onto
 *  standard input and the output file onto standard output, before any
 *  input is read. The output file is not emptied here (hold_output_file).
 *  May end the process with status 0 (overwrite declined) or with error 2,
 *  3, 4, 21 or 22. */
void parse_args(int argc, char** argv);

// ---------------------------------------------------------------------------
// Text helpers (text.cpp). They read and write only the text they are given.

/*! read_leading_int() : standard string-to-integer reading: leading white
 *  space, an optional sign, digits up to the first non-digit; no digits give
 *  0. The value saturates at the int32_t range, so a corrupt huge number
 *  never reads as a small one. */
int32_t read_leading_int(const char* text);

/*! has_label() : true when `line`, of `length` characters, has `label` at
 *  column 61. A line too short to hold the label carries none. */
bool has_label(const char* line, size_t length, const char* label, size_t label_length);

/*! saturate16() : clamps a read count into the 16 bits the tables use. */
int16_t saturate16(int32_t value);

/*! trim_trailing_blanks() : drops trailing blanks, but never the first
 *  character, and terminates the text. @return : the new length. */
size_t trim_trailing_blanks(char* text, size_t length);

/*! apply_text_diff() : applies the received text difference to the stored
 *  text in place: a blank keeps the stored character, "&" makes it a blank,
 *  any other character replaces it; a longer difference extends the text. The
 *  stored buffer must have room for the longer of the two texts. */
void apply_text_diff(char* stored, const char* received);

/*! put_decimal() : the decimal digits of `value`, ending just before `end`.
 *  @return : where the first digit stands. */
char* put_decimal(char* end, uint64_t value);

/*! put_zero_padded() : `digits` decimal digits of `value` (below
 *  10^digits), with leading zeros, ending just before `end`. */
void put_zero_padded(char* end, uint32_t value, int digits);
