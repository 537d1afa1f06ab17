// decoder.h - limits, record types, the decoder context and the functions of
// the library that restores Compact RINEX 1.0 to RINEX version 2 text.
//
// An epoch of the compact body is a set of differences against the previous
// epoch, so the decoded epoch is kept until the next one has been rebuilt
// from it. All of that state lives in one Decoder: the tables of the epochs,
// the input block, the epoch text and the error. Every function takes the
// decoder it works for; the library keeps nothing else that changes.
//
// A function that can fail returns false (or nullptr) and records why in
// the decoder (`stop`): an error, with its number and message, or the need
// for more input. A decoder is fed in pieces, so any line may be missing
// for now: the step that needed it (a header line, an event record, or a
// whole epoch) is then undone and done again once more input has come
// (decoder.cpp), which is why no step writes anything before it has read
// all of its lines.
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

// The input block. A step needs at most an epoch line, a clock line and a
// data line per satellite at their longest, so one always fits the block
// once the lines before it have been moved out.
inline constexpr size_t IN_BLOCK_SIZE = 256 * 1024;
inline constexpr size_t STEP_INPUT_MAX = 2 * LINE_SIZE + MAX_SAT * static_cast<size_t>(DATA_LINE_SIZE);
static_assert(STEP_INPUT_MAX < IN_BLOCK_SIZE, "the lines of one epoch must fit the input block");

// A message: its lines and the quoted line, the longest being a data line.
inline constexpr size_t MESSAGE_SIZE = 512 + DATA_LINE_SIZE;
inline constexpr size_t READ_ERROR_SIZE = 256;  // the reason of a failed read, terminator included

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

// Which reader decodes the data lines: `best` (the vector reader when the
// processor and the build have it, else the portable one), `portable`
// (never the vector reader) or `careful` (the careful reader for every
// line). Every reader gives the same output and the same errors.
enum class DataLinePath : uint8_t { best, portable, careful };

// Why the decoder stopped: it has not (none), it needs more input, it has
// failed (error_code, message).
enum class Stop : uint8_t { none, need_input, failed };

// Where the conversion stands: what the next line is.
enum class Phase : uint8_t {
    version_line,    // the compact header's first line
    program_line,    // its second line
    header_records,  // a line of the RINEX header
    epoch_line,      // an epoch line, or the end
    event_records,   // a special record of an event (records_left of them)
    after_event,     // an epoch line that must begin with "&", or the end
    finished,
};

// The identifiers of the last satellite list found to be without repetition,
// and the table of epoch stamps that finds repetitions (all_different).
struct SatelliteListCheck {
    char known_list[MAX_SAT * 3];
    int16_t known_count;
    uint16_t stamp;
    uint16_t seen[1 << 13];
};

// ---------------------------------------------------------------------------
// The decoder: all state of one conversion. It is placed once (created or
// put into the caller's memory) and never allocates; init_decoder makes it
// as new.

struct Decoder {
    // The epoch state. line_number counts the input lines read so far from 1;
    // line_buf holds the epoch line, then the clock line of the epoch;
    // epoch_line the last rebuilt epoch line, trailing blanks cut.
    int32_t line_number;
    char line_buf[LINE_SIZE];
    char epoch_line[LINE_SIZE];
    char header_buf[LINE_SIZE];
    int16_t sat_count;
    int16_t prev_sat_count;
    char prev_sat_list[MAX_SAT * 3];  // identifiers, 3 characters each, no terminators
    int16_t prev_slot[MAX_SAT];
    int16_t type_count;

    ClockArc cur_clock;
    ClockArc prev_clock;
    int16_t clock_order;  // -1 when the epoch has no clock offset
    int16_t clock_arc_order;

    // The current and the previous epoch's arcs and flag strings. The
    // rotation at the end of an epoch swaps the two tables instead of copying
    // them: every row of the current table is rewritten before it is read,
    // so the stale contents that the swap leaves there are never seen.
    //
    // The arcs of satellite i are the row of type_count entries at
    // i * type_count (arc_row): the rows of the types in use lie side by
    // side, as few cache lines and pages as the epoch needs, however many
    // types the tables could hold. type_count changes only in the header and
    // in event records, after which every satellite starts new arcs, so a
    // previous row is always read with the stride it was written with.
    DataArc* cur_arcs;  // MAX_SAT * MAX_TYPE entries, into arc_tables
    DataArc* prev_arcs;
    char (*cur_flags)[FLAG_SIZE];  // into flag_tables
    char (*prev_flags)[FLAG_SIZE];
    DataArc arc_tables[2][MAX_SAT * MAX_TYPE];
    char flag_tables[2][MAX_SAT][FLAG_SIZE];

    // The data line being decoded. It keeps its content from one data line
    // to the next: a missing data line is reported with what the buffer last
    // held. Eight bytes more than a line, so that the digits of a field that
    // starts anywhere in the line can be loaded as one 64-bit word.
    char data_buf[DATA_LINE_SIZE + 8];

    SatelliteListCheck satellite_check;
    DataLinePath data_line_path;  // chosen when the decoder is made

    // The input block (line_input.cpp): [in_pos, in_len) is the input not
    // yet read, carriage returns dropped, cut at the first 0x1A. The slack
    // after it lets a reader load a word, or a vector of IN_BLOCK_SLACK
    // bytes, from anywhere in a line of the block.
    unsigned char in_block[IN_BLOCK_SIZE + IN_BLOCK_SLACK];
    size_t in_pos;
    size_t in_len;
    bool in_has_nul;              // the block holds a NUL byte: lines from it need the NUL check
    bool in_ended;                // no more input comes: its end, a 0x1A byte or a failed read
    bool in_end_marked;           // the end was a 0x1A byte: what follows is not read
    bool in_failed;               // the input ended by a failed read
    bool in_failure_met;          // a read has met that failure (error 24 or 8 from then on)
    bool caller_ended;            // the caller has said that the input has ended
    const char* data_line_in_block;  // the last data line, when it stands in the block
    char read_error[READ_ERROR_SIZE];

    // The text being made (output.cpp): complete text in out_base up to
    // out_complete; an epoch's text at out_buf, formatted up to out_ptr.
    // out_base is the caller's buffer when it has room for a whole step,
    // otherwise `pending`, from which the text then goes out as the caller's
    // buffers take it.
    char* out_base;
    size_t out_complete;
    char* out_buf;
    char* out_ptr;
    char pending[OUT_BUF_SIZE];
    size_t pending_len;
    size_t pending_pos;

    // The course of the conversion (decoder.cpp).
    Phase phase;
    int16_t records_left;  // special records of the event still to come
    Stop stop;
    // A step undone for want of input waits for a newline from
    // in_block + line_wait_from on, or the input's end (api.cpp).
    bool waiting_for_line;
    size_t line_wait_from;

    // The step being made, as it began, for undoing it when its input is
    // not all there yet.
    struct StepStart {
        size_t in_pos;
        size_t out_complete;
        int32_t line_number;
        Phase phase;
        int16_t records_left;
        int16_t prev_sat_count;
        int16_t clock_order;
        int16_t clock_arc_order;
        char epoch_line[LINE_SIZE];
    } step_start;

    // The error, once the decoder has failed.
    int16_t error_code;
    int32_t error_line;
    char message[MESSAGE_SIZE];
    size_t message_length;
};

// Row `satellite` of an arc table whose rows hold `types` entries (type_count,
// read once by the caller).
inline DataArc* arc_row(DataArc* table, int satellite, int types) { return table + satellite * types; }
inline const DataArc* arc_row(const DataArc* table, int satellite, int types) {
    return table + satellite * types;
}

// ---------------------------------------------------------------------------
// The decoder's course (decoder.cpp).

/*! init_decoder() : puts every table of `d` to its start value, as new;
 *  chooses the reader of the data lines from what the processor has. */
void init_decoder(Decoder& d);

/*! run_steps() : converts as many steps (a header line, an event record, an
 *  epoch) as the input in the block allows, into the text window out_base,
 *  while it has room for a whole step beyond out_complete (`room` bytes in
 *  all), or only one step when `one_step`; d.phase tells where it stands.
 *  @return : `need_input` when a step was undone because its input is not
 *  all there yet (d.stop is then none again), `failed` on an error, `none`
 *  otherwise (the room used up, the step made, the conversion finished). */
Stop run_steps(Decoder& d, size_t room, bool one_step);

/*! begin_new_arcs() : after an initialising epoch line, no satellite has a
 *  previous epoch: empties epoch_line and sets prev_sat_count to 0. */
void begin_new_arcs(Decoder& d);

/*! rotate_epoch_state() : the current epoch becomes the previous one:
 *  prev_sat_count and prev_sat_list from sat_count and epoch_line, prev_clock
 *  from cur_clock, and the arc and flag tables swap. No failure. */
void rotate_epoch_state(Decoder& d);

/*! decode_epoch() : one epoch, its epoch line in line_buf: the epoch line
 *  rebuilt, the satellites matched, the clock line and the data lines read,
 *  the epoch's text formatted and the state rotated. Fails with the errors
 *  of the epoch, clock and data lines (6 to 20). */
[[nodiscard]] bool decode_epoch(Decoder& d);

// ---------------------------------------------------------------------------
// Line input (line_input.cpp). The caller's pieces are copied into the
// input block (take_input); carriage returns are dropped and the first 0x1A
// byte ends the input. The readers take whole lines out of the block; a line
// that is not all there yet stops the step (need_input) until the input has
// ended, when the input's end decides.

enum class PlainLine { none, line, too_long, stopped };

/*! take_input() : copies as much of `data` (`size` bytes) into the block as
 *  it has room for, the read lines before in_pos moved out first (the
 *  input's end is end_input's). Input that
 *  already stands at in_block + in_len (put there by the caller, through
 *  vorlanx_input_space) is taken where it stands.
 *  @return : the bytes taken. After a 0x1A byte everything is taken and
 *  dropped. */
size_t take_input(Decoder& d, const unsigned char* data, size_t size);

/*! make_input_room() : moves the unread input to the front of the block,
 *  so that the room after it is as large as it can be. Only between steps. */
void make_input_room(Decoder& d);

/*! end_input() : no more input comes: with `failed` as a failed read whose
 *  reason is `reason`. */
void end_input(Decoder& d, bool failed, const char* reason);

/*! undo_reads() : puts the input back to the state `start` describes (the
 *  newlines of the lines taken in place since restored), for a step undone. */
void undo_reads(Decoder& d, size_t start);

/*! read_plain_line() : the next line into buf (LINE_SIZE bytes), without its
 *  newline; counts nothing in line_number and ends nothing.
 *  @return : `line`; `too_long` when it has more than LINE_SIZE - 1
 *  characters (buf holds the first of them); `none` when the input has
 *  ended or a read failed (buf is untouched at the end of the input, and
 *  may hold part of the line after a failed read); `stopped` when the line
 *  is not all there yet. */
PlainLine read_plain_line(Decoder& d, char* buf);

/*! read_optional_line() : a line where the input may end normally (the two
 *  compact header lines, an epoch line, the line after event records). Counts
 *  the line in line_number.
 *  @return : `line`, `none` at the end of the input (buf untouched), or
 *  `stopped`: error 24 after a failed read, 13 on a line longer than the
 *  buffer, or more input needed. */
PlainLine read_optional_line(Decoder& d, char* buf);

/*! read_checked_line() : a line that must be there, into buf (LINE_SIZE
 *  bytes), of up to MAX_LINE_LENGTH characters; counts it in line_number.
 *  @return : the line's terminating NUL, or nullptr when stopped: error 8
 *  when the input ends or fails before the newline, and 13 when the line has
 *  more than 254 characters or holds a NUL byte before its newline (8
 *  instead when the input ends right after such a line). */
[[nodiscard]] char* read_checked_line(Decoder& d, char* buf);

/*! read_checked_line() with a length : the same for a line of up to
 *  `max_length` characters (MAX_LINE_LENGTH or more), into a buffer of
 *  max_length + 2 bytes; error 13 beyond that length. When the input has
 *  ended (or failed) before the line, it counts nothing and returns nullptr
 *  without stopping, so that the caller reports the missing line with
 *  missing_line(). */
[[nodiscard]] char* read_checked_line(Decoder& d, char* buf, size_t max_length);

/*! take_data_line() : the next line where it stands in the input block,
 *  when it lies whole in the block, holds no NUL byte and has at most
 *  max_length characters; its newline becomes its terminating NUL, its
 *  length goes to `length` and it is counted in line_number. The text may
 *  be read up to IN_BLOCK_SLACK bytes past its start or its end and stays in
 *  place until the block changes (then keep_data_line copies it into
 *  data_buf).
 *  @return : the line, or nullptr with nothing taken: the caller reads the
 *  line with read_checked_line. No failure. */
char* take_data_line(Decoder& d, size_t max_length, size_t* length);

/*! input_at() : where the unread input of the block starts, and in `avail`
 *  how many bytes of it there are (at least 1), for a reader that finds the
 *  end of a data line itself; IN_BLOCK_SLACK bytes past the block may be read.
 *  @return : nullptr when the block is used up or holds a NUL byte. */
inline char* input_at(Decoder& d, size_t* avail) {
    // Anything else is for read_checked_line: the end of the block, a block
    // with a NUL byte in it.
    if (d.in_has_nul || d.in_pos >= d.in_len) return nullptr;
    *avail = d.in_len - d.in_pos;
    return reinterpret_cast<char*>(d.in_block + d.in_pos);
}

/*! take_line_at() : takes the line at `line` (input_at), whose newline is
 *  at line + length inside the block, as take_data_line does. */
inline void take_line_at(Decoder& d, char* line, size_t length) {
    line[length] = '\0';
    ++d.line_number;
    d.in_pos += length + 1;
    d.data_line_in_block = line;
}

/*! keep_data_line() : copies the last line that take_data_line gave into
 *  data_buf, once, so that data_buf holds the last data line however it was
 *  read. Called before the block changes and before data_buf is used
 *  for a message or a line. No failure. */
void keep_data_line(Decoder& d);

/*! missing_line() : a line that must come next is not there: counts it in
 *  line_number and fails with error 8, quoting `quote`. @return : false. */
bool missing_line(Decoder& d, const char* quote);

// ---------------------------------------------------------------------------
// Output (output.cpp). Text is formatted straight into the window at
// out_base; run_steps has made sure before each step that the window has
// room for all the text of a step (OUT_BUF_SIZE bytes), so the writers do
// not check.

/*! begin_epoch_output() : sets out_buf and out_ptr where the epoch's text
 *  goes, after the complete text. */
inline void begin_epoch_output(Decoder& d) {
    d.out_buf = d.out_base + d.out_complete;
    d.out_ptr = d.out_buf;
}
/*! end_epoch_output() : the text up to out_ptr is complete. */
inline void end_epoch_output(Decoder& d) { d.out_complete = static_cast<size_t>(d.out_ptr - d.out_base); }
/*! write_text_line() : appends a complete line of at most LINE_SIZE
 *  characters and its newline. */
void write_text_line(Decoder& d, const char* text, size_t length);

// ---------------------------------------------------------------------------
// Errors (errors.cpp). Codes up to 13 are those of the format's converters;
// 14 and above report input and system faults that they did not check.
// The library gives these; the others (2 to 4, 21 to 23) are the program's
// (programs/program.h), which shares the numbering.

enum ErrorCode : int16_t {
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
    ERR_READ = 24,
};

/*! fail() : the decoder fails with error `code`: its message, quoting
 *  `text` (and line_number, for the messages about a line), as the program
 *  writes it to standard error, goes into d.message; d.stop becomes
 *  `failed`. @return : false, for `return fail(...)`. */
bool fail(Decoder& d, int16_t code, const char* text);

// ---------------------------------------------------------------------------
// Header and event records (header.cpp).

/*! read_version_line(), read_program_line() : the two compact header lines.
 *  Fail with error 5 (no or wrong version line), 8 (the input ends after
 *  it), 13 or 24. */
[[nodiscard]] bool read_version_line(Decoder& d);
[[nodiscard]] bool read_program_line(Decoder& d);

/*! copy_header_record() : one line of the RINEX header, copied; sets
 *  type_count from a "# / TYPES OF OBSERV" record with a count (a blank count
 *  field continues the list before it).
 *  @return : false when stopped; `*end_of_header` at "END OF HEADER". Fails
 *  with error 8, 13 or 14 (a type count beyond the tables). */
[[nodiscard]] bool copy_header_record(Decoder& d, bool* end_of_header);

/*! begin_event() : `line` (line_buf) holds an epoch line that begins with
 *  "&"; the "&" becomes a blank. An event epoch (flag above 1) is written as
 *  it stands, and records_left gets the count of its special records.
 *  @return : true for an event epoch, false for an initialising epoch line.
 *  No failure. */
bool begin_event(Decoder& d, char* line);

/*! copy_event_record() : the next special record of an event, read into
 *  line_buf and copied like a header record (it may set type_count).
 *  Fails with error 8, 13 or 14. */
[[nodiscard]] bool copy_event_record(Decoder& d);

// ---------------------------------------------------------------------------
// Epoch line and clock (epoch.cpp).

/*! match_satellites() : reads sat_count from `count_field` (the epoch line
 *  from column 30) and fills slots[0, sat_count) with each identifier's slot
 *  in prev_list, or -1. Fails with error 6 (more than MAX_SAT), 15
 *  (negative) or 16 (the line lacks its count field or its satellite list). */
[[nodiscard]] bool match_satellites(Decoder& d, const char* count_field, const char* prev_list,
                                    int16_t prev_count, int16_t* slots);

/*! read_clock() : reads the clock line into `line` (line_buf) and rebuilds
 *  cur_clock, clock_order and clock_arc_order from it and prev_clock. Fails
 *  with error 7, 8, 13, 17 (not a number) or 18 (beyond the clock field). */
[[nodiscard]] bool read_clock(Decoder& d, char* line);

/*! split_clock_value() : the clock text, an optional minus sign and digits,
 *  as upper * 10^8 + lower; error 17 or 18, quoting `text`. */
[[nodiscard]] bool split_clock_value(Decoder& d, const char* text, int16_t* upper, int32_t* lower);

/*! write_epoch_record() : formats the epoch line of epoch_line with the clock
 *  field of cur_clock (when clock_order >= 0) and its continuation lines at
 *  out_ptr. No failure: read_clock has checked the clock's range. */
void write_epoch_record(Decoder& d);

/*! put_clock() : the 12-character clock field and its newline at out_ptr,
 *  for a value within -9.999999999 to 99.999999999 s. */
void put_clock(Decoder& d, int16_t upper, int32_t lower);

// ---------------------------------------------------------------------------
// Observations (observations.cpp).

/*! read_data_line() : reads one data line into data_buf (up to
 *  max(MAX_LINE_LENGTH, DATA_FIELD_WIDTH * type_count) characters) and stores
 *  its type_count fields in cur_row, reading prev_row (the satellite's
 *  previous row, at `slot`) for continuations; the flag text goes to
 *  flag_text (FLAG_SIZE bytes), cut to FLAG_SIZE - 1 characters. Fails
 *  with error 7, 8, 11, 12, 13, 19 or 20. */
[[nodiscard]] bool read_data_line(Decoder& d, DataArc* cur_row, const DataArc* prev_row, int16_t slot,
                                  char* flag_text);

/*! decode_data() : the data lines of the epoch's sat_count satellites:
 *  rows of cur_arcs and cur_flags rebuilt from prev_arcs and prev_flags at
 *  `slots`, observation lines appended at out_ptr. Fails with the errors
 *  of read_data_line and 20 (a value beyond the field). */
[[nodiscard]] bool decode_data(Decoder& d, const int16_t* slots);

/*! choose_data_line_path() : the reader for `path`: `best` becomes
 *  `portable` where the build or the processor has no vector reader. */
DataLinePath choose_data_line_path(DataLinePath path);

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
