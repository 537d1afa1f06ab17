// compact_writer.cpp - RINEX 2 observation text to Compact RINEX 1.0.
//
// The writer keeps a model of what a decoder holds after every epoch (the
// rebuilt epoch line, the satellite list, per satellite its flag string and
// the difference arc of each observation, and the clock arc) and sends each
// epoch as the differences that rebuild the next state from that model. An
// arc is kept as the differences of order 0 to `order` of the series at the
// last epoch, diff[m]; a new value v gives diff'[0] = v and
// diff'[m] = diff'[m-1] - diff[m-1], and diff'[order'] is sent.
#include "compact_writer.h"

#include "splitmix.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace crxw {
namespace {

constexpr int MAX_SAT = 30;
constexpr int MAX_TYPE = 64;
constexpr int MAX_ORDER = 5;
constexpr size_t MAX_LINE = 254;  // longest line a decoder reads, but for data lines of many types

// The longest data line a decoder reads: 254 characters, and while there are
// more than 9 observation types 24 characters per type when that is more.
// A field of this writer takes at most 16 characters with its blank ("5&"
// and a 13-digit value with its sign), its flags 2 more, so it never comes
// near the limit; the check stays as a guard.
size_t max_data_line(size_t types) { return types > 9 ? std::max(MAX_LINE, 24 * types) : MAX_LINE; }

// Observation values and every level of their arcs keep the upper part
// (value / 1000) inside 32 bits with room for the carry.
constexpr int64_t OBS_MIN = -999999999999;  // printed as -999999999.999 at the least
constexpr int64_t OBS_MAX = 2147483645999;
constexpr int64_t OBS_LEVEL_LIMIT = 2147483645999;
// Clock offsets in 10^-9 s: the 12-character field, and 16-bit upper parts
// (value / 10^8) in every level.
constexpr int64_t CLOCK_MIN = -9999999999;
constexpr int64_t CLOCK_MAX = 99999999999;
constexpr int64_t CLOCK_LEVEL_LIMIT = 3276599999999;

constexpr std::string_view TYPES_LABEL = "# / TYPES OF OBSERV";
constexpr std::string_view END_LABEL = "END OF HEADER";

struct WriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(long line, const std::string& reason) {
    throw WriteError("line " + std::to_string(line) + ": " + reason);
}

// Lines of the input without their line end; every carriage return is
// dropped, as a decoder drops it from its own input.
class LineSource {
public:
    virtual ~LineSource() = default;
    virtual bool next(std::string& line) = 0;
};

class TextLines : public LineSource {
public:
    explicit TextLines(std::string_view text) : text_(text) {}
    bool next(std::string& line) override {
        if (pos_ >= text_.size()) return false;
        size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        line.assign(text_.substr(pos_, end - pos_));
        pos_ = end + 1;
        std::erase(line, '\r');
        return true;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

class StreamLines : public LineSource {
public:
    explicit StreamLines(std::istream& in) : in_(in) {}
    bool next(std::string& line) override {
        if (!std::getline(in_, line)) return false;
        std::erase(line, '\r');
        return true;
    }

private:
    std::istream& in_;
};

std::string_view trim_trailing(std::string_view s) {
    // As a decoder trims: blanks only, and a line of blanks keeps its first.
    size_t n = s.size();
    while (n > 1 && s[n - 1] == ' ') --n;
    return s.substr(0, n);
}

std::string_view trim_all_trailing(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return s.substr(0, n);
}

bool is_blank(std::string_view s) {
    return s.find_first_not_of(' ') == std::string_view::npos;
}

std::string_view columns(std::string_view line, size_t first, size_t count) {
    // Columns counted from 1; missing columns read as nothing.
    if (first - 1 >= line.size()) return {};
    return line.substr(first - 1, count);
}

bool has_label(std::string_view trimmed, std::string_view label) {
    return trimmed.size() >= 60 + label.size() && trimmed.substr(60, label.size()) == label;
}

// The standard string-to-integer reading that a decoder applies to counts.
long leading_int(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    long value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        if (value < 1000000000L) value = value * 10 + (s[i] - '0');
    }
    return negative ? -value : value;
}

// A right-justified integer field of blanks and digits; false if it is not one.
bool parse_count(std::string_view field, int& value) {
    size_t i = field.find_first_not_of(' ');
    if (i == std::string_view::npos) return false;
    value = 0;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9') return false;
        value = value * 10 + (field[i] - '0');
    }
    return true;
}

// A fixed-point field with exactly `decimals` digits after the point, an
// optional minus sign and optional digits before it, right-justified.
bool parse_fixed(std::string_view field, int decimals, int64_t& value) {
    size_t i = field.find_first_not_of(' ');
    if (i == std::string_view::npos) return false;
    bool negative = false;
    if (field[i] == '-') {
        negative = true;
        ++i;
    }
    int64_t v = 0;
    int digits = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        if (++digits > 12) return false;
        v = v * 10 + (field[i] - '0');
    }
    if (i >= field.size() || field[i] != '.') return false;
    ++i;
    if (field.size() - i != static_cast<size_t>(decimals)) return false;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9') return false;
        v = v * 10 + (field[i] - '0');
    }
    value = negative ? -v : v;
    return true;
}

void append_int(std::string& out, int64_t v) {
    char buf[24];
    auto result = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, result.ptr);
}

struct Observation {
    bool present = false;
    int64_t value = 0;
    char lli = ' ';
    char ssi = ' ';
};

// One observation's arc as a decoder holds it after an epoch: order -1 for a
// blank observation, else diff[m] for m = 0..order (diff[0] the value).
struct Arc {
    int order = -1;
    int arc_order = -1;
    std::array<int64_t, MAX_ORDER + 1> diff{};
};

struct SatelliteState {
    std::string id;
    std::vector<Arc> arcs;  // one per type
    std::string flags;      // 2 characters per type, blanks where the observation is blank
};

// Next differences of an arc continued to `order` with value v; false when a
// level leaves `limit`.
bool continue_arc(const std::array<int64_t, MAX_ORDER + 1>& prev, int order, int64_t v,
                  int64_t limit, std::array<int64_t, MAX_ORDER + 1>& next) {
    next[0] = v;
    for (int m = 1; m <= order; ++m) {
        next[static_cast<size_t>(m)] = next[static_cast<size_t>(m - 1)] - prev[static_cast<size_t>(m - 1)];
        if (next[static_cast<size_t>(m)] > limit || next[static_cast<size_t>(m)] < -limit) return false;
    }
    return true;
}

class Encoder {
public:
    Encoder(const WriterOptions& options, LineSource& source, bool want_canonical)
        : options_(options), random_(options.seed), source_(source), want_canonical_(want_canonical) {
        if (options.max_order < 0 || options.max_order > MAX_ORDER)
            throw WriteError("the difference order must be 0 to 5");
        if (!(options.reinit_probability >= 0.0 && options.reinit_probability <= 1.0))
            throw WriteError("the re-initialisation probability must be 0 to 1");
    }

    void header(std::string& compact, std::string& canonical);
    // One epoch, or one event epoch with its special records; false at the end of the input.
    bool epoch(std::string& compact, std::string& canonical, bool& event);
    void epoch_record(std::string& compact, std::string& canonical, bool& event);

private:
    bool read_line(std::string& line);
    void check_line(const std::string& line, const char* what);
    void take_type_count(const std::string& record);
    int pick_order() { return options_.random_orders ? random_.below(options_.max_order + 1) : options_.max_order; }
    bool vary(double p) { return options_.vary_encoding && random_.chance(p); }

    void event_epoch(const std::string& line, int flag, std::string& compact, std::string& canonical);
    void ordinary_epoch(const std::string& line, int flag, std::string& compact, std::string& canonical);
    void read_observations(Observation* row, int types);
    std::string text_difference(std::string_view stored, std::string_view text);
    void clock_line(const Observation& clock, std::string& compact);
    void data_line(const std::vector<Observation>& obs, const SatelliteState* prev, SatelliteState& cur,
                   std::string& compact);
    void canonical_epoch(const std::string& epoch_text, const Observation& clock,
                         const std::vector<std::vector<Observation>>& obs, std::string& canonical) const;

    WriterOptions options_;
    SplitMix random_;
    LineSource& source_;
    bool want_canonical_;
    long line_number_ = 0;
    long epoch_line_number_ = 0;  // the first line of the epoch being written
    std::string line_;

    int type_count_ = 0;
    bool first_epoch_ = true;
    bool after_event_ = false;

    // The decoder's state after the last epoch.
    std::string epoch_text_;  // the rebuilt epoch line
    std::vector<SatelliteState> satellites_;
    int clock_order_ = 0;     // -1 after an epoch without clock offset
    int clock_arc_order_ = 0;
    std::array<int64_t, MAX_ORDER + 1> clock_diff_{};
};

bool Encoder::read_line(std::string& line) {
    if (!source_.next(line)) return false;
    ++line_number_;
    return true;
}

void Encoder::check_line(const std::string& line, const char* what) {
    if (line.find('\0') != std::string::npos) fail(line_number_, std::string(what) + " holds a NUL byte");
    if (line.find('\x1a') != std::string::npos) fail(line_number_, std::string(what) + " holds a 0x1A byte");
}

// A "# / TYPES OF OBSERV" record sets the number of types from its count
// field (columns 1 to 6), read as a decoder reads it; a record whose count
// field is blank continues the list of the record before it and leaves the
// number as it is.
void Encoder::take_type_count(const std::string& record) {
    if (is_blank(columns(record, 1, 6))) return;
    long count = leading_int(record);
    if (count < 0 || count > MAX_TYPE) fail(line_number_, "more than 64 observation types (or fewer than 0)");
    type_count_ = static_cast<int>(count);
}

void Encoder::header(std::string& compact, std::string& canonical) {
    char first[128];
    std::snprintf(first, sizeof first, "%-20s%-40s%-20s\n", "1.0", "COMPACT RINEX FORMAT",
                  "CRINEX VERS   / TYPE");
    char second[128];
    std::snprintf(second, sizeof second, "%-40s%-20s%s\n", "crxw test writer 1.0", "01-Jan-25 00:00",
                  "CRINEX PROG / DATE");
    compact += first;
    compact += second;
    for (;;) {
        if (!read_line(line_)) fail(line_number_ + 1, "the header has no END OF HEADER record");
        check_line(line_, "a header line");
        if (line_.size() > MAX_LINE) fail(line_number_, "a header line is longer than 254 characters");
        std::string_view kept = trim_trailing(line_);
        compact += line_;
        compact += '\n';
        if (want_canonical_) {
            canonical += kept;
            canonical += '\n';
        }
        if (has_label(kept, TYPES_LABEL)) take_type_count(line_);
        if (has_label(kept, END_LABEL)) return;
    }
}

bool Encoder::epoch(std::string& compact, std::string& canonical, bool& event) {
    if (!read_line(line_)) return false;
    try {
        epoch_record(compact, canonical, event);
    } catch (const WriteError& e) {
        throw WriteError(std::string(e.what()) + " [epoch at line " + std::to_string(epoch_line_number_) + "]");
    }
    return true;
}

void Encoder::epoch_record(std::string& compact, std::string& canonical, bool& event) {
    epoch_line_number_ = line_number_;
    std::string line = line_;
    check_line(line, "an epoch line");
    if (line.size() < 29) fail(line_number_, "the epoch line is too short for its epoch flag");
    int flag = 0;
    if (!is_blank(columns(line, 27, 2)) || !parse_count(columns(line, 29, 1), flag) || flag > 6)
        fail(line_number_, "the epoch flag is not 0 to 6");
    if (line[0] != ' ') fail(line_number_, "column 1 of an epoch line is not blank");
    if (line.find('&') != std::string::npos) fail(line_number_, "an epoch line holds \"&\"");
    event = flag >= 2 && flag <= 5;
    if (event)
        event_epoch(line, flag, compact, canonical);
    else
        ordinary_epoch(line, flag, compact, canonical);
}

void Encoder::event_epoch(const std::string& line, int /*flag*/, std::string& compact, std::string& canonical) {
    std::string_view kept = trim_trailing(line);
    // A decoder writes the event line as received: send it without its trailing blanks.
    compact += '&';
    compact += kept.substr(1);
    compact += '\n';
    if (want_canonical_) {
        canonical += kept;
        canonical += '\n';
    }
    long count = kept.size() >= 30 ? leading_int(kept.substr(29)) : 0;
    for (long k = 0; k < count; ++k) {
        if (!read_line(line_)) fail(line_number_ + 1, "the input ends among the special records of an event");
        check_line(line_, "a special record");
        if (line_.size() > MAX_LINE) fail(line_number_, "a special record is longer than 254 characters");
        std::string_view record = trim_trailing(line_);
        compact += line_;
        compact += '\n';
        if (want_canonical_) {
            canonical += record;
            canonical += '\n';
        }
        if (has_label(record, TYPES_LABEL)) take_type_count(line_);
    }
    after_event_ = true;
}

void Encoder::read_observations(Observation* row, int types) {
    for (int first = 0; first < types; first += 5) {
        if (!read_line(line_)) fail(line_number_ + 1, "the input ends inside an epoch");
        check_line(line_, "an observation line");
        std::string_view text = line_;
        int on_line = std::min(5, types - first);
        if (!is_blank(text.substr(std::min(text.size(), static_cast<size_t>(16 * on_line)))))
            fail(line_number_, "an observation line has more fields than observation types");
        for (int k = 0; k < on_line; ++k) {
            std::string_view field = text.size() > static_cast<size_t>(16 * k) ? text.substr(static_cast<size_t>(16 * k), 16)
                                                                                : std::string_view{};
            Observation& o = row[first + k];
            std::string_view value = field.substr(0, std::min<size_t>(field.size(), 14));
            o.lli = field.size() > 14 ? field[14] : ' ';
            o.ssi = field.size() > 15 ? field[15] : ' ';
            if (o.lli == '&' || o.ssi == '&') fail(line_number_, "a flag is \"&\"");
            if (is_blank(value)) {
                o.present = false;
                continue;
            }
            if (!parse_fixed(value, 3, o.value)) fail(line_number_, "an observation is not a number with 3 decimals");
            if (o.value < OBS_MIN || o.value > OBS_MAX) fail(line_number_, "an observation is out of range");
            o.present = true;
        }
    }
}

std::string Encoder::text_difference(std::string_view stored, std::string_view text) {
    std::string out;
    size_t n = std::max(stored.size(), text.size());
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (i < text.size() && i < stored.size()) {
            char c = text[i];
            if (c == stored[i])
                out += (c != ' ' && vary(0.125)) ? c : ' ';
            else
                out += c == ' ' ? '&' : c;
        } else if (i < text.size()) {
            // Past the stored end a blank stays a blank; "&" gives one too,
            // but never in column 1, where it would mark an initialising line.
            char c = text[i];
            out += (c == ' ' && i > 0 && vary(0.5)) ? '&' : c;
        } else {
            out += stored[i] == ' ' ? ' ' : '&';
        }
    }
    out.resize(trim_all_trailing(out).size());
    return out;
}

void Encoder::ordinary_epoch(const std::string& line, int flag, std::string& compact, std::string& canonical) {
    const long epoch_line_number = line_number_;
    int count = 0;
    if (line.size() < 32 || !parse_count(columns(line, 30, 3), count))
        fail(epoch_line_number, "the epoch line has no satellite count");
    if (count > MAX_SAT) fail(epoch_line_number, "more than 30 satellites in an epoch");

    // All identifiers on one line after columns 1 to 32, no clock field.
    std::string epoch_text = line.substr(0, 32);
    auto take_ids = [&](std::string_view from, int n) {
        if (from.size() < 32 + 3 * static_cast<size_t>(n))
            fail(line_number_, "the satellite list is shorter than its count");
        std::string_view ids = from.substr(32, 3 * static_cast<size_t>(n));
        if (ids.find('&') != std::string_view::npos) fail(line_number_, "a satellite identifier holds \"&\"");
        for (int i = 0; i < n; ++i)
            if (ids[3 * static_cast<size_t>(i) + 2] == ' ')
                fail(line_number_, "a satellite identifier ends in a blank");
        if (!is_blank(columns(from, 33 + 3 * static_cast<size_t>(n), 68 - 32 - 3 * static_cast<size_t>(n))))
            fail(line_number_, "more satellites on the line than its count");
        epoch_text += ids;
    };
    take_ids(line, std::min(count, 12));
    Observation clock;
    std::string_view clock_field = columns(line, 69, 12);
    if (!is_blank(columns(line, 81, std::string::npos))) fail(epoch_line_number, "the epoch line is longer than 80 columns");
    if (!is_blank(clock_field)) {
        if (!parse_fixed(clock_field, 9, clock.value))
            fail(epoch_line_number, "the clock offset is not a number with 9 decimals");
        if (clock.value < CLOCK_MIN || clock.value > CLOCK_MAX) fail(epoch_line_number, "the clock offset is out of range");
        clock.present = true;
    }
    for (int done = 12; done < count; done += 12) {
        if (!read_line(line_)) fail(line_number_ + 1, "the input ends inside an epoch");
        check_line(line_, "an epoch continuation line");
        if (!is_blank(columns(line_, 1, 32))) fail(line_number_, "a continuation line has text in columns 1 to 32");
        if (!is_blank(columns(line_, 69, std::string::npos))) fail(line_number_, "a continuation line has text after column 68");
        take_ids(line_, std::min(12, count - done));
    }
    if (leading_int(std::string_view(epoch_text).substr(29)) != count)
        fail(epoch_line_number, "the satellite count does not read as a number");

    std::vector<std::vector<Observation>> obs(static_cast<size_t>(count),
                                              std::vector<Observation>(static_cast<size_t>(type_count_)));
    for (auto& row : obs) read_observations(row.data(), type_count_);

    // The epoch line: an initialising line after an event, now and then by
    // choice, and for the first epoch; a cycle-slip epoch cannot be one,
    // since its flag would make it an event.
    bool initialise = false;
    if (after_event_) {
        if (flag == 6) fail(epoch_line_number, "a cycle-slip epoch (flag 6) right after an event epoch cannot be written");
        initialise = true;
    } else if (first_epoch_) {
        initialise = flag != 6 && !vary(0.5);
    } else {
        initialise = flag != 6 && random_.chance(options_.reinit_probability);
    }
    if (initialise) {
        compact += '&';
        compact.append(epoch_text, 1);
        epoch_text_.clear();
        satellites_.clear();
    } else {
        compact += text_difference(epoch_text_, epoch_text);
    }
    compact += '\n';

    clock_line(clock, compact);

    std::vector<SatelliteState> current(static_cast<size_t>(count));
    for (size_t i = 0; i < current.size(); ++i) {
        current[i].id = epoch_text.substr(32 + 3 * i, 3);
        const SatelliteState* prev = nullptr;
        for (const SatelliteState& s : satellites_) {
            if (s.id == current[i].id) {
                prev = &s;  // the first one listed, as a decoder matches
                break;
            }
        }
        data_line(obs[i], prev, current[i], compact);
    }

    if (want_canonical_) canonical_epoch(epoch_text, clock, obs, canonical);

    epoch_text_ = std::move(epoch_text);
    satellites_ = std::move(current);
    first_epoch_ = false;
    after_event_ = false;
}

void Encoder::clock_line(const Observation& clock, std::string& compact) {
    if (!clock.present) {
        clock_order_ = -1;  // an empty clock line
        compact += '\n';
        return;
    }
    // The decoder starts with an arc of order 0, and after an epoch without
    // clock offset it builds the old arc up again from order 0: in both cases
    // a plain number is the offset itself.
    bool restart = random_.chance(options_.reinit_probability);
    if (first_epoch_ || clock_order_ < 0) restart = restart || !vary(0.5);
    std::array<int64_t, MAX_ORDER + 1> next{};
    int order = clock_order_ < clock_arc_order_ ? clock_order_ + 1 : clock_order_;
    if (!restart && !continue_arc(clock_diff_, order, clock.value, CLOCK_LEVEL_LIMIT, next)) restart = true;
    if (restart) {
        clock_arc_order_ = pick_order();
        clock_order_ = 0;
        clock_diff_ = {};
        clock_diff_[0] = clock.value;
        append_int(compact, clock_arc_order_);
        compact += '&';
        append_int(compact, clock.value);
    } else {
        clock_order_ = order;
        clock_diff_ = next;
        append_int(compact, next[static_cast<size_t>(order)]);
    }
    compact += '\n';
}

void Encoder::data_line(const std::vector<Observation>& obs, const SatelliteState* prev, SatelliteState& cur,
                        std::string& compact) {
    const size_t types = obs.size();
    if (prev != nullptr && prev->arcs.size() != types) fail(line_number_, "the number of types changed inside an arc");
    std::string line;
    cur.arcs.assign(types, Arc{});
    cur.flags.assign(2 * types, ' ');
    for (size_t j = 0; j < types; ++j) {
        if (j > 0) line += ' ';
        const Observation& o = obs[j];
        Arc& arc = cur.arcs[j];
        if (!o.present) {
            arc = Arc{};
            continue;
        }
        cur.flags[2 * j] = o.lli;
        cur.flags[2 * j + 1] = o.ssi;
        const Arc* before = prev != nullptr ? &prev->arcs[j] : nullptr;
        // A new satellite, or one whose observation was blank, must start a new arc.
        bool restart = before == nullptr || before->order < 0 || random_.chance(options_.reinit_probability);
        std::array<int64_t, MAX_ORDER + 1> next{};
        int order = 0;
        if (!restart) {
            order = before->order < before->arc_order ? before->order + 1 : before->order;
            if (!continue_arc(before->diff, order, o.value, OBS_LEVEL_LIMIT, next)) restart = true;
        }
        if (restart) {
            arc.arc_order = pick_order();
            arc.order = 0;
            arc.diff = {};
            arc.diff[0] = o.value;
            append_int(line, arc.arc_order);
            line += '&';
            append_int(line, o.value);
        } else {
            arc.arc_order = before->arc_order;
            arc.order = order;
            arc.diff = next;
            append_int(line, next[static_cast<size_t>(order)]);
        }
    }

    // The flag text: the flags themselves for a new satellite, a text
    // difference against the previous flags otherwise. The flags of a blank
    // observation are dropped by the decoder whatever is sent for them.
    static constexpr char ANY_FLAG[] = " &0123456789";
    std::string text;
    for (size_t p = 0; p < 2 * types; ++p) {
        const bool blank = !obs[p / 2].present;
        const char c = cur.flags[p];
        if (blank) {
            text += options_.vary_encoding && random_.chance(0.25) ? ANY_FLAG[random_.below(12)] : ' ';
        } else if (prev == nullptr) {
            text += c;
        } else if (c == prev->flags[p]) {
            text += (c != ' ' && vary(0.125)) ? c : ' ';
        } else {
            text += c == ' ' ? '&' : c;
        }
    }
    text.resize(trim_all_trailing(text).size());
    if (vary(0.0625)) {
        // Characters past the flag string are never printed nor carried.
        text.resize(2 * types, ' ');
        text += ANY_FLAG[1 + random_.below(11)];
    }

    if (!text.empty()) {
        line += ' ';
        line += text;
    } else if (vary(0.25)) {
        line += ' ';  // the blank after the last field, before an empty flag text
    } else {
        line.resize(trim_all_trailing(line).size());  // missing fields read as blank
    }
    if (line.size() > max_data_line(types))
        fail(line_number_, "a data line would be longer than " + std::to_string(max_data_line(types)) + " characters");
    compact += line;
    compact += '\n';
}

void Encoder::canonical_epoch(const std::string& epoch_text, const Observation& clock,
                              const std::vector<std::vector<Observation>>& obs, std::string& canonical) const {
    std::string_view text = epoch_text;
    std::string_view first = text.substr(0, std::min<size_t>(text.size(), 68));
    canonical += first;
    if (clock.present) {
        canonical.append(68 - first.size(), ' ');
        canonical += format_clock(clock.value);
    }
    canonical += '\n';
    for (size_t position = 68; position < text.size(); position += 36) {
        canonical.append(32, ' ');
        canonical += text.substr(position, 36);
        canonical += '\n';
    }
    for (const auto& row : obs) {
        for (size_t first_type = 0; first_type < row.size(); first_type += 5) {
            size_t start = canonical.size();
            for (size_t j = first_type; j < std::min(row.size(), first_type + 5); ++j) {
                const Observation& o = row[j];
                if (o.present)
                    canonical += format_observation(o.value, o.lli, o.ssi);
                else
                    canonical.append(16, ' ');
            }
            size_t end = canonical.size();
            while (end > start && canonical[end - 1] == ' ') --end;
            canonical.resize(end);
            canonical += '\n';
        }
    }
}

bool run(LineSource& source, const WriterOptions& options, std::string& compact, std::string* error,
         CompactLayout* layout, std::ostream* stream) {
    std::string canonical;
    try {
        Encoder encoder(options, source, layout != nullptr);
        encoder.header(compact, canonical);
        if (layout != nullptr) {
            layout->compact_header_end = compact.size();
            layout->rinex_header_end = canonical.size();
        }
        size_t flushed = 0;  // bytes of the compact text already written to the stream
        for (;;) {
            if (stream != nullptr) {
                stream->write(compact.data(), static_cast<std::streamsize>(compact.size()));
                flushed += compact.size();
                compact.clear();
            }
            EpochSpan span;
            span.compact_begin = flushed + compact.size();
            span.rinex_begin = canonical.size();
            bool event = false;
            if (!encoder.epoch(compact, canonical, event)) break;
            if (layout != nullptr) {
                span.compact_end = flushed + compact.size();
                span.rinex_end = canonical.size();
                span.event = event;
                layout->epochs.push_back(span);
            }
        }
        if (stream != nullptr && !stream->good()) throw WriteError("the output cannot be written");
    } catch (const WriteError& e) {
        if (error != nullptr) *error = e.what();
        if (layout != nullptr) layout->canonical = std::move(canonical);
        return false;
    }
    if (layout != nullptr) layout->canonical = std::move(canonical);
    return true;
}

}  // namespace

std::string format_observation(int64_t thousandths, char lli, char ssi) {
    int64_t upper = thousandths / 1000;
    int64_t lower = thousandths % 1000;  // same sign as upper, or upper is 0
    char field[32];
    std::snprintf(field, sizeof field, "%10" PRId64, upper);
    if (upper == 0) field[9] = lower < 0 ? '-' : ' ';
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03d%c%c", field, static_cast<int>(lower < 0 ? -lower : lower), lli, ssi);
    return out;
}

std::string format_clock(int64_t nanoseconds) {
    int64_t upper = nanoseconds / 100000000;
    int64_t lower = nanoseconds % 100000000;
    char head[16];
    std::snprintf(head, sizeof head, "%3d.", static_cast<int>(upper));
    // The last digit of the upper part is the tenths of a second.
    std::swap(head[2], head[3]);
    if (upper == 0) head[1] = lower < 0 ? '-' : ' ';
    char out[32];
    std::snprintf(out, sizeof out, "%.4s%08" PRId64, head, lower < 0 ? -lower : lower);
    return out;
}

bool rinex_to_compact(std::string_view rinex, std::string& compact, const WriterOptions& options,
                      std::string* error, CompactLayout* layout) {
    compact.clear();
    if (layout != nullptr) *layout = CompactLayout{};
    TextLines source(rinex);
    return run(source, options, compact, error, layout, nullptr);
}

bool rinex_to_compact(std::string_view rinex, std::string& compact, const WriterOptions& options,
                      std::string* error) {
    return rinex_to_compact(rinex, compact, options, error, nullptr);
}

bool rinex_to_compact_stream(std::istream& in, std::ostream& out, const WriterOptions& options,
                             std::string* error) {
    StreamLines source(in);
    std::string buffer;
    bool ok = run(source, options, buffer, error, nullptr, &out);
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    return ok;
}

std::string canonical_rinex(std::string_view rinex) {
    std::string compact;
    CompactLayout layout;
    rinex_to_compact(rinex, compact, WriterOptions{}, nullptr, &layout);
    return std::move(layout.canonical);
}

long error_epoch_line(std::string_view error) {
    size_t at = error.rfind("[epoch at line ");
    if (at == std::string_view::npos) return 0;
    return std::strtol(std::string(error.substr(at + 15)).c_str(), nullptr, 10);
}

long error_line(std::string_view error) {
    if (error.substr(0, 5) != "line ") return 0;
    return std::strtol(std::string(error.substr(5)).c_str(), nullptr, 10);
}

}  // namespace crxw
