// random_rinex.cpp - seeded random RINEX 2 observation files.
//
// A file is first drawn as a model (header lines, epochs with their
// satellites, observations, flags and clock offsets, event epochs with their
// special records), then printed. The raw print uses the freedoms of the
// RINEX layout; the canonical print is what a converter must write for the
// file: values below 1 in magnitude without a leading zero, no flags on
// blank observations, no trailing blanks, the epoch line with its clock
// field or without padding. The two prints use separate random streams, so
// they always describe the same model.
#include "random_rinex.h"

#include "splitmix.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace crxw {
namespace {

constexpr int64_t OBS_MIN = -999999999999;
constexpr int64_t OBS_MAX = 2147483645999;
constexpr int64_t CLOCK_MIN = -9999999999;
constexpr int64_t CLOCK_MAX = 99999999999;
constexpr int64_t TICKS_PER_SECOND = 10000000;  // epoch times in 10^-7 s

struct Obs {
    bool present = false;
    int64_t value = 0;  // thousandths
    char lli = ' ';     // kept also for a blank observation: the raw print shows it
    char ssi = ' ';
};

struct Epoch {
    int flag = 0;
    int64_t time = 0;  // 10^-7 s since 1970-01-01
    bool blank_date = false;
    std::vector<std::string> ids;
    bool has_clock = false;
    int64_t clock = 0;  // 10^-9 s
    std::vector<std::vector<Obs>> obs;
    std::vector<std::string> records;  // special records of an event epoch
};

bool is_event(const Epoch& e) { return e.flag >= 2 && e.flag <= 5; }

struct Model {
    std::vector<std::string> header;
    std::vector<Epoch> epochs;
};

std::string label_line(std::string_view text, std::string_view label) {
    std::string line(text.substr(0, 60));
    line.resize(60, ' ');
    line += label;
    return line;
}

constexpr std::string_view TYPES_LABEL = "# / TYPES OF OBSERV";
constexpr int MAX_TYPES = 64;

// A list of observation types as RINEX 2 writes it: the count in columns 1
// to 6 and nine types of 6 columns to a record, each further nine in a
// continuation record whose count field is blank.
std::vector<std::string> types_records(const std::vector<std::string>& types) {
    std::vector<std::string> records;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%6d", static_cast<int>(types.size()));
    std::string text = buf;
    for (size_t i = 0; i < types.size(); ++i) {
        if (i > 0 && i % 9 == 0) {
            records.push_back(label_line(text, TYPES_LABEL));
            text.assign(6, ' ');
        }
        std::snprintf(buf, sizeof buf, "%6s", types[i].c_str());
        text += buf;
    }
    records.push_back(label_line(text, TYPES_LABEL));
    return records;
}

std::vector<std::string> pick_types(SplitMix& r, int count) {
    std::vector<std::string> all;
    if (count <= 12) {
        static const char* const CODES[] = {"L1", "L2", "C1", "P1", "P2", "D1", "D2", "S1", "S2", "L5", "C5", "C2"};
        all.assign(std::begin(CODES), std::end(CODES));
    } else {
        for (char kind : std::string_view("LCPDS"))
            for (char band = '1'; band <= '9'; ++band) all.push_back(std::string{kind, band});
    }
    for (size_t i = all.size() - 1; i > 0; --i) std::swap(all[i], all[static_cast<size_t>(r.below(static_cast<int>(i + 1)))]);
    // Beyond the 45 codes a list repeats some; a converter never looks at them.
    for (size_t i = all.size(); i < static_cast<size_t>(count); ++i)
        all.push_back(all[static_cast<size_t>(r.below(45))]);
    all.resize(static_cast<size_t>(count));
    return all;
}

// Days since 1970-01-01 to year, month, day (proleptic Gregorian).
void civil_from_days(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// Columns 1 to 32 of an epoch line: date and time, flag, count.
std::string epoch_head(const Epoch& e, size_t count) {
    char buf[64];
    if (e.blank_date) {
        std::snprintf(buf, sizeof buf, "%26s%3d%3d", "", e.flag, static_cast<int>(count));
        return buf;
    }
    int64_t seconds_total = e.time / TICKS_PER_SECOND;
    int64_t ticks = e.time % TICKS_PER_SECOND;
    int y = 0, mo = 0, d = 0;
    civil_from_days(seconds_total / 86400, y, mo, d);
    int64_t sod = seconds_total % 86400;
    std::snprintf(buf, sizeof buf, " %02d%3d%3d%3d%3d%3d.%07d%3d%3d", y % 100, mo, d, static_cast<int>(sod / 3600),
                  static_cast<int>(sod / 60 % 60), static_cast<int>(sod % 60), static_cast<int>(ticks), e.flag,
                  static_cast<int>(count));
    return buf;
}

// A fixed-point number right-justified in `width` columns; with
// `leading_zero` a magnitude below 1 gets its "0" before the point.
std::string fixed(int64_t value, int decimals, int width, bool leading_zero) {
    int64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    uint64_t whole = magnitude / static_cast<uint64_t>(scale);
    uint64_t fraction = magnitude % static_cast<uint64_t>(scale);
    std::string text = value < 0 ? "-" : "";
    if (whole != 0 || leading_zero) text += std::to_string(whole);
    char digits[32];
    std::snprintf(digits, sizeof digits, ".%0*" PRIu64, decimals, fraction);
    text += digits;
    if (text.size() < static_cast<size_t>(width)) text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
    return text;
}

std::string trimmed(std::string_view s) {
    size_t n = s.size();
    while (n > 1 && s[n - 1] == ' ') --n;
    return std::string(s.substr(0, n));
}

std::string without_trailing_blanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// ---------------------------------------------------------------------------
// Drawing the model.

// One observation series of one satellite and type, from the epoch its arc
// began: smooth curves of any size, small values around 0, constants, values
// drawn over the whole range, values close to the limits.
struct Series {
    int kind = -1;
    int64_t a = 0, b = 0, c = 0;
    int64_t k = 0;
};

int64_t clamp(int64_t v, int64_t lo, int64_t hi) { return std::max(lo, std::min(hi, v)); }

int64_t signed_upto(SplitMix& r, int digits) {
    int64_t limit = 1;
    for (int i = 0; i < digits; ++i) limit *= 10;
    return r.range(-limit, limit);
}

void start_series(SplitMix& r, Series& s, int64_t lo, int64_t hi) {
    int pick = r.below(20);
    s.kind = pick < 10 ? 0 : pick < 13 ? 1 : pick < 15 ? 2 : pick < 18 ? 3 : 4;
    s.k = 0;
    int e = r.below(13);
    s.a = clamp(signed_upto(r, e), lo, hi);
    s.b = signed_upto(r, std::min(e, 7));
    s.c = signed_upto(r, std::min(e, 4));
    if (s.kind == 2) s.a = r.chance(0.5) ? 0 : s.a;
}

int64_t series_value(SplitMix& r, Series& s, int64_t lo, int64_t hi) {
    int64_t k = s.k++;
    switch (s.kind) {
        case 0: {
            int64_t v = s.a + s.b * k + s.c * k * k + r.range(-3, 3);
            if (v < lo || v > hi) {
                start_series(r, s, lo, hi);  // a jump: the curve starts afresh
                return clamp(s.a, lo, hi);
            }
            return v;
        }
        case 1:
            return r.chance(0.25) ? 0 : r.range(-999, 999);
        case 2:
            return s.a;
        case 3:
            return r.range(lo, hi);
        default:
            return r.chance(0.5) ? hi - r.range(0, 3000) : lo + r.range(0, 3000);
    }
}

std::string random_id(SplitMix& r) {
    char buf[8];
    switch (r.below(6)) {
        case 0: std::snprintf(buf, sizeof buf, "G%02d", 1 + r.below(32)); break;
        case 1: std::snprintf(buf, sizeof buf, "R%02d", 1 + r.below(24)); break;
        case 2: std::snprintf(buf, sizeof buf, "E%02d", 1 + r.below(36)); break;
        case 3: std::snprintf(buf, sizeof buf, "S%02d", 20 + r.below(20)); break;
        case 4: std::snprintf(buf, sizeof buf, " %02d", 1 + r.below(32)); break;
        default: std::snprintf(buf, sizeof buf, "G%2d", 1 + r.below(32)); break;  // "G 6" style
    }
    return buf;
}

std::vector<std::string> make_header(SplitMix& r, const std::vector<std::string>& types, bool odd_lines) {
    std::vector<std::string> h;
    h.push_back(label_line("     2.11           OBSERVATION DATA    M (MIXED)", "RINEX VERSION / TYPE"));
    h.push_back(label_line("rndrinex            TEST                20250101 000000 UTC", "PGM / RUN BY / DATE"));
    h.push_back(label_line("random observations for the round trip; AT&T & co", "COMMENT"));
    if (odd_lines && r.chance(0.3)) h.emplace_back("");           // an empty header line
    if (odd_lines && r.chance(0.3)) h.emplace_back(std::string(static_cast<size_t>(1 + r.below(70)), ' '));
    h.push_back(label_line("RND" + std::to_string(r.below(1000)), "MARKER NAME"));
    h.push_back(label_line("OBSERVER            AGENCY", "OBSERVER / AGENCY"));
    h.push_back(label_line("1234                RECEIVER TYPE       1.0", "REC # / TYPE / VERS"));
    h.push_back(label_line("  4022156.0440  1817029.7200 -3315185.6050", "APPROX POSITION XYZ"));
    h.push_back(label_line("     1     1", "WAVELENGTH FACT L1/2"));
    for (std::string& record : types_records(types)) h.push_back(std::move(record));
    h.push_back(label_line("    30.000", "INTERVAL"));
    h.push_back(label_line("", "END OF HEADER"));
    return h;
}

Model draw_random(uint64_t seed, const RandomRinexOptions& opt) {
    SplitMix r(seed);
    Model m;
    const bool wide = opt.max_types > 9;
    int type_count =
        static_cast<int>(r.range(std::clamp(opt.min_types, 0, MAX_TYPES), std::clamp(opt.max_types, 0, MAX_TYPES)));
    m.header = make_header(r, pick_types(r, type_count), true);

    // The satellites of this file, in the order a receiver would list them.
    std::vector<std::string> pool;
    int pool_size = 1 + r.below(45);
    while (static_cast<int>(pool.size()) < pool_size) {
        std::string id = random_id(r);
        if (std::find(pool.begin(), pool.end(), id) == pool.end()) pool.push_back(id);
    }
    int size_class = r.below(3);
    int max_sats = static_cast<int>(size_class == 0 ? r.range(0, 12) : size_class == 1 ? r.range(13, 24) : r.range(25, 30));
    max_sats = std::min(max_sats, opt.max_satellites);

    std::vector<bool> visible(pool.size());
    for (size_t i = 0; i < pool.size(); ++i) visible[i] = r.chance(0.7);
    std::vector<std::vector<Series>> series(pool.size(), std::vector<Series>(MAX_TYPES));
    std::vector<std::vector<char>> ssi(pool.size(), std::vector<char>(MAX_TYPES, ' '));
    std::vector<bool> was_listed(pool.size(), false);

    const double blank_rate = r.chance(0.3) ? 0.0 : r.unit() * 0.3;
    const int clock_mode = r.below(4);  // none, every epoch, now and then, mostly
    Series clock;
    start_series(r, clock, CLOCK_MIN, CLOCK_MAX);
    bool clock_before = false;

    int64_t time = (946684800 + r.range(0, 30LL * 365 * 86400)) * TICKS_PER_SECOND + r.range(0, 9999999);
    const int64_t interval = (r.chance(0.5) ? 30 : 1 + r.below(60)) * TICKS_PER_SECOND;
    const int epochs = static_cast<int>(r.range(opt.min_epochs, opt.max_epochs));
    bool after_event = false;

    for (int n = 0; n < epochs; ++n) {
        Epoch e;
        e.time = time;
        if (r.chance(opt.event_probability)) {
            e.flag = static_cast<int>(r.range(2, 5));
            e.blank_date = e.flag == 4 && r.chance(0.5);
            int count = e.flag == 5 && r.chance(0.5) ? 0 : r.below(4);
            for (int k = 0; k < count; ++k) {
                int kind = r.below(10);
                if (kind < 2 && (e.flag == 3 || e.flag == 4)) {
                    if (wide) {
                        // Down to a few types (or none), or up to many.
                        type_count = r.chance(0.4) ? r.below(10) : static_cast<int>(r.range(10, opt.max_types));
                    } else {
                        type_count = 1 + r.below(9);
                    }
                    for (std::string& record : types_records(pick_types(r, type_count)))
                        e.records.push_back(std::move(record));
                } else if (kind == 2 && wide) {
                    // A continuation record alone: the number of types stays.
                    std::vector<std::string> list = pick_types(r, 1 + r.below(9));
                    std::string text(6, ' ');
                    for (const std::string& t : list) text += "    " + t;
                    e.records.push_back(label_line(text, TYPES_LABEL));
                } else if (kind < 6) {
                    e.records.push_back(label_line("EVENT RECORD " + std::to_string(k) + " & MORE", "COMMENT"));
                } else if (kind < 7) {
                    e.records.push_back(label_line("SITE" + std::to_string(r.below(100)), "MARKER NAME"));
                } else if (kind < 8) {
                    e.records.push_back(std::string(static_cast<size_t>(r.below(70)), ' '));
                } else {
                    e.records.push_back("  short record " + std::to_string(r.below(100000)));
                }
            }
            m.epochs.push_back(std::move(e));
            after_event = true;
            // Every satellite starts afresh after an event.
            for (auto& row : series)
                for (Series& s : row) s.kind = -1;
            continue;
        }
        int pick = r.below(10);
        e.flag = pick < 8 ? 0 : pick < 9 ? 1 : (after_event ? 0 : 6);
        after_event = false;

        for (size_t i = 0; i < pool.size(); ++i) {
            if (visible[i] ? r.chance(0.15) : r.chance(0.25)) visible[i] = !visible[i];
        }
        std::vector<size_t> listed;
        for (size_t i = 0; i < pool.size() && static_cast<int>(listed.size()) < max_sats; ++i)
            if (visible[i]) listed.push_back(i);
        if (r.chance(0.1)) {
            for (size_t i = listed.size(); i > 1; --i)
                std::swap(listed[i - 1], listed[static_cast<size_t>(r.below(static_cast<int>(i)))]);
        }
        std::vector<bool> now_listed(pool.size(), false);
        for (size_t i : listed) now_listed[i] = true;

        bool want_clock = clock_mode == 1 || (clock_mode == 2 && r.chance(0.5)) || (clock_mode == 3 && r.chance(0.85));
        if (want_clock) {
            if (!clock_before || r.chance(0.05)) start_series(r, clock, CLOCK_MIN, CLOCK_MAX);
            e.has_clock = true;
            e.clock = series_value(r, clock, CLOCK_MIN, CLOCK_MAX);
        }
        clock_before = want_clock;

        for (size_t i : listed) {
            e.ids.push_back(pool[i]);
            std::vector<Obs> row(static_cast<size_t>(type_count));
            for (size_t j = 0; j < row.size(); ++j) {
                Obs& o = row[j];
                Series& s = series[i][j];
                if (!was_listed[i]) s.kind = -1;  // a returning satellite starts afresh
                if (r.chance(blank_rate)) {
                    o.present = false;
                    s.kind = -1;
                    if (r.chance(0.3)) o.lli = static_cast<char>('0' + r.below(8));
                    if (r.chance(0.3)) o.ssi = static_cast<char>('1' + r.below(9));
                    continue;
                }
                if (s.kind < 0) start_series(r, s, OBS_MIN, OBS_MAX);
                o.present = true;
                o.value = series_value(r, s, OBS_MIN, OBS_MAX);
                if (r.chance(0.12)) o.lli = static_cast<char>('0' + r.below(8));
                if (r.chance(0.2)) ssi[i][j] = r.chance(0.3) ? ' ' : static_cast<char>('1' + r.below(9));
                o.ssi = ssi[i][j];
            }
            e.obs.push_back(std::move(row));
        }
        was_listed = now_listed;
        m.epochs.push_back(std::move(e));
        time += interval;
    }
    return m;
}

// A receiver-like file: GPS, GLONASS, Galileo and SBAS satellites with
// visibility windows, 9 or 21 types of smooth observations, cycle slips with
// loss-of-lock flags, signal strength flags, short gaps, a receiver clock
// that drifts, jumps and is missing for a while, and a few events.

// One frequency band of the model: carrier wavelength in micrometres, the
// ionospheric delay against the model's unit delay in 1/20, and the signal
// strength against that of band 1.
struct Band {
    char digit;
    int64_t wavelength_um;
    int64_t iono_twentieths;
    int snr_offset;
};
constexpr Band BANDS[] = {
    {'1', 190294, 0, 0}, {'2', 244210, 20, 0}, {'5', 254828, 24, 2}, {'7', 248349, 22, 1}, {'8', 251547, 23, 3},
};

const Band& band_of(char digit) {
    for (const Band& b : BANDS)
        if (b.digit == digit) return b;
    return BANDS[0];
}

size_t band_index(char digit) { return static_cast<size_t>(&band_of(digit) - BANDS); }

const std::vector<std::string> NINE_TYPES = {"L1", "L2", "C1", "P1", "P2", "D1", "D2", "S1", "S2"};
const std::vector<std::string> TWENTY_ONE_TYPES = {"L1", "L2", "L5", "L7", "L8", "C1", "P1", "C2", "P2", "C5", "C7",
                                                   "C8", "D1", "D2", "D5", "D7", "S1", "S2", "S5", "S7", "S8"};
const std::vector<std::string> FIVE_TYPES = {"L1", "C1", "L2", "P2", "S1"};

// Whether a satellite of `system` sends the observation `code`. The nine
// types keep the model's first plan: no P1 on GLONASS and SBAS, no second
// frequency on SBAS. With more types each system has its own bands: GPS 1,
// 2 and 5; GLONASS 1 and 2; Galileo 1, 5, 7 and 8 without P codes; SBAS 1
// and 5 without P codes.
bool sends(char system, const std::string& code, bool nine) {
    const char kind = code[0];
    const char band = code[1];
    if (nine) {
        if (kind == 'P' && band == '1' && (system == 'R' || system == 'S')) return false;
        return !(system == 'S' && band == '2');
    }
    std::string_view bands;
    switch (system) {
        case 'G': bands = "125"; break;
        case 'R': bands = "12"; break;
        case 'E': bands = "1578"; break;
        default: bands = "15"; break;
    }
    if (bands.find(band) == std::string_view::npos) return false;
    if (kind == 'P') return system == 'G' || (system == 'R' && band == '2');
    return true;
}

Model draw_realistic(uint64_t seed, const RandomRinexOptions& opt) {
    SplitMix r(seed);
    Model m;
    const bool nine = opt.realistic_types != 21;
    const std::vector<std::string>& all_types = nine ? NINE_TYPES : TWENTY_ONE_TYPES;
    m.header = make_header(r, all_types, false);

    struct Sat {
        std::string id;
        int rise, set;            // listed in epochs [rise, set)
        int rise2 = -1, set2 = -1;  // a second pass
        int64_t range_mm = 0, rate_mm = 0, accel_mm = 0;  // range = r0 + rate k + accel k^2
        std::array<int64_t, std::size(BANDS)> n{};  // phase ambiguities in thousandths of cycles
        int64_t iono_mm = 0;
        int snr1 = 45, snr2 = 38;
        int gap_start = -1, gap_length = 0;  // satellite missing for a few epochs
    };
    std::vector<Sat> sats;
    const int epochs = std::max(opt.min_epochs, 100);
    // A longer file keeps the sky of 100 epochs, stretched.
    const int scale = std::max(1, epochs / 100);
    auto add = [&](char system, int first, int last) {
        for (int prn = first; prn <= last; ++prn) {
            Sat s;
            char id[8];
            std::snprintf(id, sizeof id, "%c%02d", system, prn);
            s.id = id;
            s.rise = r.chance(0.4) ? 0 : r.below(epochs);
            s.set = s.rise + (10 + r.below(90)) * scale;
            if (system != 'G' && r.chance(0.6)) {
                // GLONASS and Galileo crowd the sky for a while: 25 to 30 satellites.
                s.rise = epochs / 4 + r.below(10) * scale;
                s.set = s.rise + (15 + r.below(20)) * scale;
            }
            if (r.chance(0.25)) {
                s.rise2 = s.set + (3 + r.below(20)) * scale;
                s.set2 = s.rise2 + (10 + r.below(60)) * scale;
            }
            s.range_mm = r.range(20000000000, 26000000000);
            s.rate_mm = r.range(-24000000, 24000000) / scale;  // +-800 m/s over 30 s
            s.accel_mm = r.range(-3000, 3000) / (scale * scale);
            s.n[0] = r.range(-20000000, 20000000) * 1000;
            s.n[1] = r.range(-20000000, 20000000) * 1000;
            s.iono_mm = r.range(1000, 15000);
            s.snr1 = static_cast<int>(r.range(36, 52));
            s.snr2 = s.snr1 - static_cast<int>(r.range(3, 9));
            if (r.chance(0.2)) {
                s.gap_start = r.below(epochs);
                s.gap_length = 1 + r.below(3);
            }
            if (!nine)
                for (size_t b = 2; b < s.n.size(); ++b) s.n[b] = r.range(-20000000, 20000000) * 1000;
            sats.push_back(s);
        }
    };
    add('G', 1, 24);
    add('R', 1, 8);
    add('E', 1, 6);
    add('S', 20, 21);

    int64_t time = (1262304000 + r.range(0, 10LL * 365 * 86400)) / 30 * 30 * TICKS_PER_SECOND;
    const int64_t interval = 30 * TICKS_PER_SECOND;
    int64_t clock_ns = r.range(-900000, 900000);
    const int64_t drift_ns = r.range(-200, 200);
    const int clock_gap_start = (40 + r.below(30)) * scale;
    const int clock_gap_end = clock_gap_start + 5 + r.below(10);
    const int event_at = (60 + r.below(30)) * scale;
    const int power_failure_at = (20 + r.below(15)) * scale;
    const int cut_types_at = opt.realistic_type_change ? epochs / 2 : -1;
    const int restore_types_at = opt.realistic_type_change ? epochs / 2 + std::max(1, epochs / 8) : -1;
    const std::vector<std::string>* types = &all_types;

    for (int k = 0; k < epochs; ++k) {
        if (k == event_at) {
            Epoch ev;
            ev.flag = 4;
            ev.time = time;
            ev.blank_date = true;
            ev.records.push_back(label_line("RECEIVER RESTARTED TRACKING", "COMMENT"));
            ev.records.push_back(label_line("ANTENNA UNCHANGED", "COMMENT"));
            m.epochs.push_back(std::move(ev));
        }
        if (k == cut_types_at || k == restore_types_at) {
            types = k == cut_types_at ? &FIVE_TYPES : &all_types;
            Epoch ev;
            ev.flag = 4;
            ev.time = time;
            const char* why = k == cut_types_at ? "TRACKING OF FEWER SIGNALS" : "ALL SIGNALS TRACKED AGAIN";
            ev.records.push_back(label_line(why, "COMMENT"));
            for (std::string& record : types_records(*types)) ev.records.push_back(std::move(record));
            m.epochs.push_back(std::move(ev));
        }
        Epoch e;
        e.time = time;
        e.flag = k == power_failure_at ? 1 : 0;
        // The clock steers itself back by a millisecond when it drifts too far.
        clock_ns += drift_ns * 30 + r.range(-50, 50);
        if (clock_ns > 1000000) clock_ns -= 1000000;
        if (clock_ns < -1000000) clock_ns += 1000000;
        e.has_clock = !(k >= clock_gap_start && k < clock_gap_end);
        e.clock = clock_ns;
        for (Sat& s : sats) {
            bool up = (k >= s.rise && k < s.set) || (k >= s.rise2 && k < s.set2);
            if (s.gap_start >= 0 && k >= s.gap_start && k < s.gap_start + s.gap_length) up = false;
            if (!up || e.ids.size() >= 30) continue;
            e.ids.push_back(s.id);
            int64_t t = k;
            int64_t range = s.range_mm + s.rate_mm * t + s.accel_mm * t * t;
            int64_t rate = s.rate_mm + 2 * s.accel_mm * t;
            // A cycle slip: new ambiguities and the loss-of-lock flag.
            bool slip = r.chance(0.01);
            if (slip) {
                for (size_t b = 0; b < (nine ? 2 : s.n.size()); ++b) s.n[b] += r.range(-50, 50) * 1000;
            }
            std::vector<Obs> row(types->size());
            for (size_t j = 0; j < row.size(); ++j) {
                const std::string& code = (*types)[j];
                const Band& band = band_of(code[1]);
                const size_t b = band_index(code[1]);
                const int64_t iono = s.iono_mm * band.iono_twentieths / 20;
                const int snr = (band.digit == '2' ? s.snr2 : s.snr1) + band.snr_offset;
                Obs& o = row[j];
                o.present = true;
                switch (code[0]) {
                    case 'L':
                        o.value = (range + iono * 2) * 1000000 / band.wavelength_um + s.n[b] + r.range(-5, 5);
                        o.lli = slip ? '1' : ' ';
                        o.ssi = static_cast<char>('0' + std::min(9, snr / 6));
                        break;
                    case 'C':
                        o.value = range + iono + r.range(-400, 400);
                        break;
                    case 'P':
                        o.value = range + iono + r.range(-300, 300);
                        break;
                    case 'D':
                        o.value = -rate * 1000 / 30 * 1000 / band.wavelength_um + r.range(-20, 20);
                        break;
                    default:
                        o.value = (snr * 4 + r.range(-2, 2)) * 250;
                        break;
                }
                o.present = sends(s.id[0], code, nine);
                // With more types every observation of a band has its signal
                // strength, and a signal not sent has no flags.
                if (!nine) {
                    if (o.present)
                        o.ssi = static_cast<char>('0' + std::min(9, snr / 6));
                    else
                        o.lli = o.ssi = ' ';
                }
            }
            for (Obs& o : row)
                if (r.chance(0.01)) o.present = false;
            e.obs.push_back(std::move(row));
        }
        m.epochs.push_back(std::move(e));
        time += interval;
    }
    return m;
}

// ---------------------------------------------------------------------------
// Printing.

void print_raw(const Model& m, uint64_t seed, std::string& out) {
    SplitMix r(seed ^ 0x5DEECE66Dull);
    const bool leading_zeros = r.chance(0.5);
    auto pad = [&](std::string line, size_t width) {
        // An empty line stays empty: padded it would read as a line of blanks.
        if (!line.empty() && r.chance(0.3) && line.size() < width) line.resize(width, ' ');
        return line;
    };
    for (const std::string& h : m.header) out += pad(h, 80) + "\n";
    for (const Epoch& e : m.epochs) {
        if (is_event(e)) {
            out += pad(epoch_head(e, e.records.size()), 80) + "\n";
            for (const std::string& rec : e.records) out += pad(rec, 80) + "\n";
            continue;
        }
        std::string line = epoch_head(e, e.ids.size());
        for (size_t i = 0; i < std::min<size_t>(12, e.ids.size()); ++i) line += e.ids[i];
        if (e.has_clock) {
            line.resize(68, ' ');
            line += fixed(e.clock, 9, 12, leading_zeros || r.chance(0.2));
        } else {
            line = pad(line, r.chance(0.5) ? 68 : 80);
        }
        out += line + "\n";
        for (size_t first = 12; first < e.ids.size(); first += 12) {
            std::string cont(32, ' ');
            for (size_t i = first; i < std::min(e.ids.size(), first + 12); ++i) cont += e.ids[i];
            out += pad(cont, 80) + "\n";
        }
        for (const auto& row : e.obs) {
            for (size_t first = 0; first < row.size(); first += 5) {
                std::string obs_line;
                for (size_t j = first; j < std::min(row.size(), first + 5); ++j) {
                    const Obs& o = row[j];
                    obs_line += o.present ? fixed(o.value, 3, 14, leading_zeros || r.chance(0.1)) : std::string(14, ' ');
                    obs_line += o.lli;
                    obs_line += o.ssi;
                }
                out += (r.chance(0.5) ? obs_line : without_trailing_blanks(obs_line)) + "\n";
            }
        }
    }
}

void print_canonical(const Model& m, std::string& out) {
    for (const std::string& h : m.header) out += trimmed(h) + "\n";
    for (const Epoch& e : m.epochs) {
        if (is_event(e)) {
            out += trimmed(epoch_head(e, e.records.size())) + "\n";
            for (const std::string& rec : e.records) out += trimmed(rec) + "\n";
            continue;
        }
        std::string line = epoch_head(e, e.ids.size());
        for (const std::string& id : e.ids) line += id;
        std::string first = line.substr(0, 68);
        if (e.has_clock) {
            first.resize(68, ' ');
            first += fixed(e.clock, 9, 12, false);
        }
        out += first + "\n";
        for (size_t pos = 68; pos < line.size(); pos += 36) out += std::string(32, ' ') + line.substr(pos, 36) + "\n";
        for (const auto& row : e.obs) {
            for (size_t first_type = 0; first_type < row.size(); first_type += 5) {
                std::string obs_line;
                for (size_t j = first_type; j < std::min(row.size(), first_type + 5); ++j) {
                    const Obs& o = row[j];
                    if (o.present) {
                        obs_line += fixed(o.value, 3, 14, false);
                        obs_line += o.lli;
                        obs_line += o.ssi;
                    } else {
                        obs_line += std::string(16, ' ');
                    }
                }
                out += without_trailing_blanks(obs_line) + "\n";
            }
        }
    }
}

}  // namespace

std::string random_rinex(uint64_t seed, const RandomRinexOptions& options) {
    Model m = options.realistic ? draw_realistic(seed, options) : draw_random(seed, options);
    std::string out;
    if (options.canonical)
        print_canonical(m, out);
    else
        print_raw(m, seed, out);
    return out;
}

}  // namespace crxw
