// rinex_model.cpp - the model receiver's constellation, signals and text.
//
// Each satellite follows a visibility cycle of its system's orbital period:
// its elevation is a smooth function of time, it rises above the 10 degree
// mask, culminates and sets. The geometric range follows from the elevation
// and the orbit radius; code and phase add the receiver clock, ionosphere and
// troposphere, and noise of the size real receivers show (0.3 m on code,
// 0.002 cycles on phase). At most 30 satellites are tracked, the highest
// first, and listed by system and number as receivers commonly do.
//
// The multi-GNSS receiver keeps the same constellation and orbits with a
// third SBAS satellite, a 5 degree mask (so that some 25 to 30 satellites are
// in view), its own table of types and the tracking of each band apart
// (write_multi_gnss_satellite).
#include "rinex_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double SPEED_OF_LIGHT = 299792458.0;
constexpr double EARTH_RADIUS = 6371000.0;
constexpr double IONO_HEIGHT = 350000.0;
constexpr double ELEVATION_MASK = 10.0 * PI / 180.0;
constexpr double MULTI_GNSS_MASK = 5.0 * PI / 180.0;  // the multi-GNSS receiver's
constexpr double L2_LOST_BELOW = 13.0 * PI / 180.0;
constexpr double L2_FOUND_ABOVE = 15.0 * PI / 180.0;
constexpr int MAX_TRACKED = 30;
constexpr int MAX_TYPES = MULTI_GNSS_TYPES;
constexpr double F1 = 1575.42e6;  // carriers of bands 1, 2, 5, 7 and 8 (GPS and Galileo)
constexpr double F2 = 1227.60e6;
constexpr double F5 = 1176.45e6;
constexpr double F7 = 1207.14e6;
constexpr double F8 = 1191.795e6;

// Chances per satellite and epoch, and per epoch for the whole receiver.
constexpr double LOSS_OF_LOCK = 2e-4;
constexpr double CYCLE_SLIP = 1e-4;
constexpr double DATA_GAP = 5e-5;
// Multi-GNSS receiver: the chance per epoch that a band other than the first
// is lost (five times as high below LOW_ELEVATION), and how long it stays
// lost: one to five minutes.
constexpr double BAND_LOSS = 1e-4;
constexpr double LOW_ELEVATION = 20.0 * PI / 180.0;
constexpr int64_t BAND_LOST_MIN = 60;
constexpr int64_t BAND_LOST_SPREAD = 240;

// The multi-GNSS receiver's types in header order: the kind of observation
// (code C or P, phase L, Doppler D, strength S) and the band's index.
struct TypeSlot {
    char kind;
    int band;
};
constexpr TypeSlot MULTI_GNSS_SLOTS[MULTI_GNSS_TYPES] = {
    {'C', 0}, {'L', 0}, {'D', 0}, {'S', 0}, {'P', 0}, {'C', 1}, {'L', 1}, {'D', 1},
    {'S', 1}, {'P', 1}, {'C', 2}, {'L', 2}, {'D', 2}, {'S', 2}, {'C', 3}, {'L', 3},
    {'D', 3}, {'S', 3}, {'C', 4}, {'L', 4}, {'D', 4}, {'S', 4},
};

// GPS satellites that send the civil code on L2 (blocks IIR-M, IIF, III) and
// those that also send L5 (IIF, III), by number.
bool gps_sends_l5(int number) {
    static const int l5[] = {1, 3, 6, 8, 9, 10, 11, 14, 18, 23, 24, 25, 26, 27, 28, 30, 32};
    return std::find(std::begin(l5), std::end(l5), number) != std::end(l5);
}
bool gps_sends_civil_l2(int number) {
    static const int iirm[] = {5, 7, 12, 15, 17, 29, 31};
    return gps_sends_l5(number) || std::find(std::begin(iirm), std::end(iirm), number) != std::end(iirm);
}

// Days since 1970-01-01 to civil date (proleptic Gregorian).
void civil_from_days(int64_t days, int& year, int& month, int& day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// The first epoch: 2024-01-01 00:00:00 GPS time, in days since 1970-01-01.
constexpr int64_t START_DAYS = 19723;

// A header record: the content padded to column 60, the label from column
// 61, trailing blanks removed.
void append_record(std::string& out, const std::string& content, const char* label) {
    std::string line = content;
    line.resize(60, ' ');
    line += label;
    while (line.size() > 1 && line.back() == ' ') line.pop_back();
    out += line;
    out += '\n';
}

// A number of thousandths (or of 10^-9 s for the clock) as a fixed-point
// field of `width` characters with `decimals` decimals, without the zero
// before the point when the magnitude is below 1.
void append_fixed(std::string& out, int64_t value, int decimals, int width) {
    char digits[32];
    const bool negative = value < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    const uint64_t whole = magnitude / scale;
    const uint64_t fraction = magnitude % scale;
    int n;
    if (whole == 0)
        n = std::snprintf(digits, sizeof digits, "%s.%0*llu", negative ? "-" : "", decimals,
                          static_cast<unsigned long long>(fraction));
    else
        n = std::snprintf(digits, sizeof digits, "%s%llu.%0*llu", negative ? "-" : "",
                          static_cast<unsigned long long>(whole), decimals,
                          static_cast<unsigned long long>(fraction));
    if (n > width) std::abort();  // the model never leaves the field's range
    out.append(static_cast<size_t>(width - n), ' ');
    out.append(digits, static_cast<size_t>(n));
}

int64_t to_thousandths(double value) { return std::llround(value * 1000.0); }

// Signal strength indicator 1 to 9 from the carrier-to-noise density.
char strength_flag(double snr) {
    int level = static_cast<int>(std::floor((snr - 12.0) / 5.0));
    level = std::clamp(level, 1, 9);
    return static_cast<char>('0' + level);
}

// One observation of a satellite's line: blank, or a value with its flags.
struct Field {
    bool present;
    double value;
    char lli;
    char ssi;
};

// Appends one satellite's observations, five fields of 16 characters to a
// line, each line without its trailing blanks (so a line of blank fields
// stays empty).
void append_fields(std::string& out, const Field* fields, int count) {
    for (int j = 0; j < count; ++j) {
        const Field& f = fields[j];
        if (f.present) {
            append_fixed(out, to_thousandths(f.value), 3, 14);
            out += f.lli;
            out += f.ssi;
        } else {
            out.append(16, ' ');
        }
        if ((j + 1) % 5 == 0 || j == count - 1) {
            while (!out.empty() && out.back() == ' ') out.pop_back();
            out += '\n';
        }
    }
}

}  // namespace

RinexModel::RinexModel(uint64_t seed, int types)
    : types_(types == 21 || types == MULTI_GNSS_TYPES ? types : 9), rng_state_(seed * 0x9E3779B97F4A7C15ULL + 1) {
    struct System {
        char letter;
        int count;
        const int* numbers;
        double radius;
        double period;
    };
    static const int gps[] = {1,  2,  3,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                              18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    static const int glonass[] = {1,  2,  3,  4,  5,  7,  8,  9,  10, 11, 12,
                                  13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24};
    static const int galileo[] = {2,  3,  4,  5,  7,  8,  9,  10, 11, 12, 13, 15,
                                  19, 21, 24, 25, 26, 27, 30, 31, 33, 34, 36};
    static const int sbas[] = {23, 36};
    const System systems[] = {
        {'G', static_cast<int>(std::size(gps)), gps, 26560e3, 43082.0},
        {'R', static_cast<int>(std::size(glonass)), glonass, 25510e3, 40544.0},
        {'E', static_cast<int>(std::size(galileo)), galileo, 29600e3, 50680.0},
        {'S', static_cast<int>(std::size(sbas)), sbas, 42164e3, 0.0},
    };
    for (const System& system : systems) {
        for (int i = 0; i < system.count; ++i) {
            ModelSatellite sat{};
            sat.system = system.letter;
            sat.number = system.numbers[i];
            sat.orbit_radius = system.radius;
            sat.period = system.period;
            sat.phase = 2.0 * PI * uniform();
            // Closest approach between overhead and 90 % of the angle at
            // which the satellite sets.
            const double horizon = std::acos(EARTH_RADIUS / system.radius);
            sat.closest = 0.9 * horizon * uniform();
            double f1 = F1;
            double f2 = F2;
            if (system.letter == 'R') {
                const int channel = static_cast<int>(uniform() * 14.0) - 7;
                f1 = 1602e6 + channel * 0.5625e6;
                f2 = 1246e6 + channel * 0.4375e6;
            }
            sat.lambda1 = SPEED_OF_LIGHT / f1;
            sat.lambda2 = SPEED_OF_LIGHT / f2;
            sat.lambda5 = SPEED_OF_LIGHT / F5;
            sat.lambda7 = SPEED_OF_LIGHT / F7;
            sat.lambda8 = SPEED_OF_LIGHT / F8;
            sat.bands = system.letter == 'G'   ? "125"
                        : system.letter == 'R' ? "12"
                        : system.letter == 'E' ? "1578"
                                               : "15";
            sat.code_bias = 0.1 + 0.4 * uniform();
            sat.dual = system.letter == 'G' || system.letter == 'R';
            if (system.letter == 'S') sat.closest = (0.55 + 0.2 * uniform()) * horizon;
            satellites_.push_back(sat);
        }
    }
    clock_offset_ = 1e-4 * (uniform() - 0.5);
    clock_drift_ = 4e-8;
    if (types_ != MULTI_GNSS_TYPES) return;
    // A third geostationary satellite of the same overlay, listed in number
    // order with the others.
    {
        ModelSatellite sat = satellites_.back();
        sat.number = 26;
        sat.phase = 2.0 * PI * uniform();
        sat.closest = (0.55 + 0.2 * uniform()) * std::acos(EARTH_RADIUS / sat.orbit_radius);
        sat.code_bias = 0.1 + 0.4 * uniform();
        satellites_.insert(satellites_.end() - 1, sat);
    }
    for (ModelSatellite& sat : satellites_) {
        const bool bands[MULTI_GNSS_BANDS] = {
            true,
            sat.system == 'G' || sat.system == 'R',
            sat.system == 'E' || sat.system == 'S' || (sat.system == 'G' && gps_sends_l5(sat.number)),
            sat.system == 'E',
            sat.system == 'E',
        };
        const double lambda[MULTI_GNSS_BANDS] = {sat.lambda1, sat.lambda2, sat.lambda5, sat.lambda7,
                                                 sat.lambda8};
        for (int b = 0; b < MULTI_GNSS_BANDS; ++b) {
            sat.band_sent[b] = bands[b];
            sat.band_lambda[b] = lambda[b];
        }
        sat.civil_l2 = sat.system == 'R' || (sat.system == 'G' && gps_sends_civil_l2(sat.number));
    }
}

double RinexModel::uniform() {
    // splitmix64: fast, seeded, the same sequence on every platform.
    uint64_t z = (rng_state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

double RinexModel::gaussian() {
    if (has_spare_) {
        has_spare_ = false;
        return spare_;
    }
    double u = uniform();
    while (u <= 0.0) u = uniform();
    const double v = uniform();
    const double radius = std::sqrt(-2.0 * std::log(u));
    spare_ = radius * std::sin(2.0 * PI * v);
    has_spare_ = true;
    return radius * std::cos(2.0 * PI * v);
}

// The satellite's geocentric angle from the receiver follows a great-circle
// pass: cos(psi) = cos(psi0) * cos(w (t - t0)), with psi0 its closest approach
// and w the orbit's angular rate. A geostationary satellite stands still with
// a slow wobble. Range and elevation follow from the triangle of Earth
// centre, receiver and satellite.
double RinexModel::cos_angle(const ModelSatellite& sat, double t) const {
    if (sat.period == 0.0) return std::cos(sat.closest + 0.0005 * std::sin(2.0 * PI * t / 86164.0 + sat.phase));
    return std::cos(sat.closest) * std::cos(2.0 * PI * t / sat.period + sat.phase);
}

// Geometric range in m from the receiver on the surface.
double RinexModel::range(const ModelSatellite& sat, double t) const {
    const double c = cos_angle(sat, t);
    const double r = sat.orbit_radius;
    return std::sqrt(r * r + EARTH_RADIUS * EARTH_RADIUS - 2.0 * r * EARTH_RADIUS * c);
}

// Elevation in rad above the receiver's horizon.
double RinexModel::elevation(const ModelSatellite& sat, double t) const {
    const double c = cos_angle(sat, t);
    const double rho = range(sat, t);
    return std::asin(std::clamp((sat.orbit_radius * c - EARTH_RADIUS) / rho, -1.0, 1.0));
}

void RinexModel::start_arc(ModelSatellite& sat) {
    sat.ambiguity1 = std::floor(-1e8 * uniform());
    sat.ambiguity2 = std::floor(-0.8e8 * uniform());
    if (types_ == 21) {
        sat.ambiguity5 = std::floor(-0.8e8 * uniform());
        sat.ambiguity7 = std::floor(-0.8e8 * uniform());
        sat.ambiguity8 = std::floor(-0.8e8 * uniform());
    }
}

void RinexModel::write_header(std::string& out) const {
    append_record(out, "     2.11           OBSERVATION DATA    M (MIXED)", "RINEX VERSION / TYPE");
    append_record(out, "bench_gen           vorlanx benchmark   20240101 000000 UTC", "PGM / RUN BY / DATE");
    append_record(out, "model receiver, 1 Hz, GPS GLONASS Galileo SBAS", "COMMENT");
    append_record(out, "BNCH", "MARKER NAME");
    append_record(out, "BNCH00001", "MARKER NUMBER");
    append_record(out, "OBSERVER            AGENCY", "OBSERVER / AGENCY");
    append_record(out, "0001                MODEL RECEIVER      1.0", "REC # / TYPE / VERS");
    append_record(out, "0001                MODEL ANTENNA", "ANT # / TYPE");
    append_record(out, "  4027893.8000   307045.6000  4919475.1000", "APPROX POSITION XYZ");
    append_record(out, "        0.1000        0.0000        0.0000", "ANTENNA: DELTA H/E/N");
    append_record(out, "     1     1", "WAVELENGTH FACT L1/2");
    if (types_ == MULTI_GNSS_TYPES) {
        append_record(out, "    22    C1    L1    D1    S1    P1    C2    L2    D2    S2", "# / TYPES OF OBSERV");
        append_record(out, "          P2    C5    L5    D5    S5    C7    L7    D7    S7", "# / TYPES OF OBSERV");
        append_record(out, "          C8    L8    D8    S8", "# / TYPES OF OBSERV");
    } else if (types_ == 9) {
        append_record(out, "     9    L1    L2    C1    P1    P2    D1    D2    S1    S2", "# / TYPES OF OBSERV");
    } else {
        append_record(out, "    21    L1    L2    L5    L7    L8    C1    P1    C2    P2", "# / TYPES OF OBSERV");
        append_record(out, "          C5    C7    C8    D1    D2    D5    D7    S1    S2", "# / TYPES OF OBSERV");
        append_record(out, "          S5    S7    S8", "# / TYPES OF OBSERV");
    }
    append_record(out, "     1.000", "INTERVAL");
    append_record(out, "  2024     1     1     0     0    0.0000000     GPS", "TIME OF FIRST OBS");
    append_record(out, "", "END OF HEADER");
}

int RinexModel::write_next_epoch(std::string& out) {
    // A receiver data gap: every satellite is lost for a while.
    if (epoch_index_ > 0 && uniform() < DATA_GAP) {
        const int64_t skip = 1 + static_cast<int64_t>(uniform() * 30.0);
        for (ModelSatellite& sat : satellites_) sat.tracked = false;
        epoch_index_ += skip;
        clock_offset_ += clock_drift_ * static_cast<double>(skip);
    }
    const int64_t n = epoch_index_++;
    const double t = static_cast<double>(n);

    // Receiver clock: a steady drift with a little wander, steered back by
    // 1 ms whenever it passes 0.5 ms, as many receivers do.
    clock_offset_ += clock_drift_ + 2e-11 * gaussian();
    if (clock_offset_ > 0.5e-3) clock_offset_ -= 1e-3;
    const int64_t clock_ns = std::llround(clock_offset_ * 1e9);
    const double clock_m = static_cast<double>(clock_ns) * 1e-9 * SPEED_OF_LIGHT;

    // Choose the tracked satellites: above the mask, not in a loss of lock,
    // the 30 highest.
    struct Candidate {
        double elevation;
        size_t index;
    };
    const double mask = types_ == MULTI_GNSS_TYPES ? MULTI_GNSS_MASK : ELEVATION_MASK;
    Candidate visible[128];
    int visible_count = 0;
    for (size_t i = 0; i < satellites_.size(); ++i) {
        ModelSatellite& sat = satellites_[i];
        const double e = elevation(sat, t);
        if (e < mask || n < sat.lost_until) {
            sat.tracked = false;
            continue;
        }
        if (sat.tracked && uniform() < LOSS_OF_LOCK) {
            sat.tracked = false;
            sat.lost_until = n + 1 + static_cast<int64_t>(uniform() * 120.0);
            continue;
        }
        visible[visible_count++] = {e, i};
    }
    if (visible_count > MAX_TRACKED) {
        std::partial_sort(visible, visible + MAX_TRACKED, visible + visible_count,
                          [](const Candidate& a, const Candidate& b) { return a.elevation > b.elevation; });
        for (int k = MAX_TRACKED; k < visible_count; ++k) satellites_[visible[k].index].tracked = false;
        visible_count = MAX_TRACKED;
    }
    // The constellation table is in system and number order.
    std::sort(visible, visible + visible_count,
              [](const Candidate& a, const Candidate& b) { return a.index < b.index; });

    // Epoch record: time, flag 0, satellite list, clock in columns 69 to 80.
    int year, month, day;
    civil_from_days(START_DAYS + n / 86400, year, month, day);
    const int64_t second_of_day = n % 86400;
    char line[128];
    std::snprintf(line, sizeof line, " %02d %2d %2d %2d %2d %2d.0000000  0%3d", year % 100, month, day,
                  static_cast<int>(second_of_day / 3600), static_cast<int>(second_of_day / 60 % 60),
                  static_cast<int>(second_of_day % 60), visible_count);
    std::string record = line;
    for (int k = 0; k < visible_count && k < 12; ++k) {
        const ModelSatellite& sat = satellites_[visible[k].index];
        std::snprintf(line, sizeof line, "%c%02d", sat.system, sat.number);
        record += line;
    }
    record.resize(68, ' ');
    out += record;
    append_fixed(out, clock_ns, 9, 12);
    out += '\n';
    for (int first = 12; first < visible_count; first += 12) {
        out.append(32, ' ');
        for (int k = first; k < visible_count && k < first + 12; ++k) {
            const ModelSatellite& sat = satellites_[visible[k].index];
            std::snprintf(line, sizeof line, "%c%02d", sat.system, sat.number);
            out += line;
        }
        out += '\n';
    }

    // Observation lines, types L1 L2 C1 P1 P2 D1 D2 S1 S2, or the 21.
    const double day_phase = 2.0 * PI * t / 86400.0;
    const double vertical_iono = 3.0 + 2.0 * std::sin(day_phase - PI / 2.0);  // m on L1
    for (int k = 0; k < visible_count; ++k) {
        ModelSatellite& sat = satellites_[visible[k].index];
        const double e = visible[k].elevation;
        if (types_ == MULTI_GNSS_TYPES) {
            write_multi_gnss_satellite(out, sat, e, n, clock_m, vertical_iono);
            continue;
        }
        char lli1 = ' ';
        char lli2 = ' ';
        if (!sat.tracked) {
            start_arc(sat);
            sat.tracked = true;
            sat.l2_tracked = false;
        }
        if (sat.dual) {
            if (!sat.l2_tracked && e > L2_FOUND_ABOVE) {
                sat.l2_tracked = true;
                sat.ambiguity2 = std::floor(-0.8e8 * uniform());
            } else if (sat.l2_tracked && e < L2_LOST_BELOW) {
                sat.l2_tracked = false;
            }
        }
        if (uniform() < CYCLE_SLIP) {
            sat.ambiguity1 += std::floor(uniform() * 100.0) - 50.0;
            lli1 = '1';
        }
        if (sat.l2_tracked && uniform() < CYCLE_SLIP) {
            sat.ambiguity2 += std::floor(uniform() * 100.0) - 50.0;
            lli2 = '1';
        }

        const double rho = range(sat, t);
        const double rate = range(sat, t + 0.5) - range(sat, t - 0.5);
        const double sin_e = std::sin(e);
        const double pierce = EARTH_RADIUS * std::cos(e) / (EARTH_RADIUS + IONO_HEIGHT);
        const double iono1 = vertical_iono / std::sqrt(1.0 - pierce * pierce);
        const double f_ratio = sat.lambda2 / sat.lambda1;
        const double iono2 = iono1 * f_ratio * f_ratio;
        const double tropo = 2.4 / std::sqrt(sin_e * sin_e + 0.002);
        const double code_sigma = 0.3 / std::max(sin_e, 0.3);
        const double base = rho + clock_m + tropo;
        const double snr1 = 28.0 + 22.0 * sin_e + 0.3 * gaussian();
        const double snr2 = snr1 - 6.0 + 0.3 * gaussian();
        const double rate_m = rate + SPEED_OF_LIGHT * clock_drift_;

        Field fields[MAX_TYPES];
        int count = 0;
        // One noise term at most per field, so that the order of the calls
        // fixes the order of the draws.
        auto put = [&](bool present, double value, char lli, char ssi) {
            fields[count++] = {present, value, lli, ssi};
        };
        const bool l2 = sat.dual && sat.l2_tracked;
        const double c1 = base + iono1 + code_sigma * gaussian();
        if (types_ == 9) {
            put(true, (base - iono1) / sat.lambda1 + sat.ambiguity1 + 0.002 * gaussian(), lli1, strength_flag(snr1));
            put(l2, (base - iono2) / sat.lambda2 + sat.ambiguity2 + 0.003 * gaussian(), lli2, strength_flag(snr2));
            put(true, c1, ' ', ' ');
            put(sat.dual, c1 + sat.code_bias + 0.5 * code_sigma * gaussian(), ' ', ' ');
            put(l2, base + iono2 + 1.3 * code_sigma * gaussian(), ' ', ' ');
            put(true, -rate_m / sat.lambda1 + 0.02 * gaussian(), ' ', ' ');
            put(l2, -rate_m / sat.lambda2 + 0.02 * gaussian(), ' ', ' ');
            put(true, std::round(snr1 * 4.0) / 4.0, ' ', ' ');
            put(l2, std::round(snr2 * 4.0) / 4.0, ' ', ' ');
        } else {
            // Every observation of a band carries its signal strength.
            auto sends = [&](char band) { return std::strchr(sat.bands, band) != nullptr; };
            const double lambda[3] = {sat.lambda5, sat.lambda7, sat.lambda8};
            const double ambiguity[3] = {sat.ambiguity5, sat.ambiguity7, sat.ambiguity8};
            const bool on[3] = {sends('5'), sends('7'), sends('8')};
            double iono[3];
            double snr[3];
            char ssi[3];
            for (int b = 0; b < 3; ++b) {
                const double ratio = lambda[b] / sat.lambda1;
                iono[b] = iono1 * ratio * ratio;
                snr[b] = snr1 + 1.0 + b;
                ssi[b] = strength_flag(snr[b]);
            }
            const char s1 = strength_flag(snr1);
            const char s2 = l2 ? strength_flag(snr2) : ' ';
            put(true, (base - iono1) / sat.lambda1 + sat.ambiguity1 + 0.002 * gaussian(), lli1, s1);
            put(l2, (base - iono2) / sat.lambda2 + sat.ambiguity2 + 0.003 * gaussian(), lli2, s2);
            for (int b = 0; b < 3; ++b)
                put(on[b], (base - iono[b]) / lambda[b] + ambiguity[b] + 0.002 * gaussian(), ' ', on[b] ? ssi[b] : ' ');
            put(true, c1, ' ', s1);
            put(sat.dual, c1 + sat.code_bias + 0.5 * code_sigma * gaussian(), ' ', s1);
            put(l2, base + iono2 + code_sigma * gaussian(), ' ', s2);
            put(l2, base + iono2 + 1.3 * code_sigma * gaussian(), ' ', s2);
            for (int b = 0; b < 3; ++b)
                put(on[b], base + iono[b] + 0.5 * code_sigma * gaussian(), ' ', on[b] ? ssi[b] : ' ');
            put(true, -rate_m / sat.lambda1 + 0.02 * gaussian(), ' ', s1);
            put(l2, -rate_m / sat.lambda2 + 0.02 * gaussian(), ' ', s2);
            put(on[0], -rate_m / lambda[0] + 0.02 * gaussian(), ' ', on[0] ? ssi[0] : ' ');
            put(on[1], -rate_m / lambda[1] + 0.02 * gaussian(), ' ', on[1] ? ssi[1] : ' ');
            put(true, std::round(snr1 * 4.0) / 4.0, ' ', s1);
            put(l2, std::round(snr2 * 4.0) / 4.0, ' ', s2);
            for (int b = 0; b < 3; ++b) put(on[b], std::round(snr[b] * 4.0) / 4.0, ' ', on[b] ? ssi[b] : ' ');
        }
        append_fields(out, fields, count);
    }
    ++epochs_written_;
    return visible_count;
}

// One satellite's five lines from the multi-GNSS receiver. Band 1 follows
// the satellite's arc; every other band it sends has its own: lost at random
// for one to five minutes (more often low in the sky), GPS band 2 (tracked
// without the P code's key) also below 13 degrees until it climbs past 15.
// A band that comes back within the satellite's arc starts with a new
// ambiguity and the loss of lock flag on its phase.
void RinexModel::write_multi_gnss_satellite(std::string& out, ModelSatellite& sat, double e, int64_t n,
                                            double clock_m, double vertical_iono) {
    const bool new_arc = !sat.tracked;
    if (new_arc) {
        sat.tracked = true;
        for (int b = 0; b < MULTI_GNSS_BANDS; ++b) {
            sat.band_on[b] = false;
            sat.band_new_arc[b] = false;
        }
        sat.band_on[0] = true;
        sat.band_ambiguity[0] = std::floor(-1e8 * uniform());
    }
    for (int b = 1; b < MULTI_GNSS_BANDS; ++b) {
        if (!sat.band_sent[b]) continue;
        const bool codeless = sat.system == 'G' && b == 1;
        if (sat.band_on[b]) {
            if (codeless && e < L2_LOST_BELOW) {
                sat.band_on[b] = false;
            } else if (uniform() < (e < LOW_ELEVATION ? 5.0 : 1.0) * BAND_LOSS) {
                sat.band_on[b] = false;
                sat.band_back_at[b] = n + BAND_LOST_MIN + static_cast<int64_t>(uniform() * BAND_LOST_SPREAD);
            }
        } else if (n >= sat.band_back_at[b] && (!codeless || e > L2_FOUND_ABOVE)) {
            sat.band_on[b] = true;
            sat.band_ambiguity[b] = std::floor(-0.8e8 * uniform());
            sat.band_new_arc[b] = !new_arc;
        }
    }

    const double t = static_cast<double>(n);
    const double rho = range(sat, t);
    const double rate = range(sat, t + 0.5) - range(sat, t - 0.5);
    const double sin_e = std::sin(e);
    const double pierce = EARTH_RADIUS * std::cos(e) / (EARTH_RADIUS + IONO_HEIGHT);
    const double iono1 = vertical_iono / std::sqrt(1.0 - pierce * pierce);
    const double tropo = 2.4 / std::sqrt(sin_e * sin_e + 0.002);
    const double code_sigma = 0.3 / std::max(sin_e, 0.3);
    const double base = rho + clock_m + tropo;
    const double rate_m = rate + SPEED_OF_LIGHT * clock_drift_;

    // Per band: ionosphere, strength and phase flags; slips on any phase.
    double iono[MULTI_GNSS_BANDS] = {};
    double snr[MULTI_GNSS_BANDS] = {};
    char lli[MULTI_GNSS_BANDS] = {};
    const double snr1 = (sat.system == 'S' ? 24.0 : 28.0) + 22.0 * sin_e;
    const double snr_offset[MULTI_GNSS_BANDS] = {0.0, sat.system == 'G' ? -6.0 : -2.0, 3.0, 1.0, 4.0};
    for (int b = 0; b < MULTI_GNSS_BANDS; ++b) {
        if (!sat.band_on[b]) continue;
        const double ratio = sat.band_lambda[b] / sat.band_lambda[0];
        iono[b] = iono1 * ratio * ratio;
        snr[b] = snr1 + snr_offset[b] + 0.3 * gaussian();
        lli[b] = sat.band_new_arc[b] ? '1' : ' ';
        sat.band_new_arc[b] = false;
        if (uniform() < CYCLE_SLIP) {
            sat.band_ambiguity[b] += std::floor(uniform() * 100.0) - 50.0;
            lli[b] = '1';
        }
    }

    Field fields[MULTI_GNSS_TYPES];
    double c1 = 0;
    for (int j = 0; j < MULTI_GNSS_TYPES; ++j) {
        const TypeSlot slot = MULTI_GNSS_SLOTS[j];
        const int b = slot.band;
        Field& f = fields[j];
        f = {false, 0.0, ' ', ' '};
        if (!sat.band_on[b]) continue;
        const double lambda = sat.band_lambda[b];
        switch (slot.kind) {
        case 'C':
            if (b == 1 && !sat.civil_l2) continue;
            f.value = base + iono[b] + (b == 0 ? 1.0 : b == 1 ? 0.8 : b == 3 ? 0.6 : 0.5) * code_sigma * gaussian();
            if (b == 0) c1 = f.value;
            break;
        case 'P':
            // P1 only from the systems with a P code; GPS gives it with band 2.
            if (b == 0) {
                if (sat.system == 'R' || (sat.system == 'G' && sat.band_on[1]))
                    f.value = c1 + sat.code_bias + 0.5 * code_sigma * gaussian();
                else
                    continue;
            } else {
                f.value = base + iono[b] + 1.3 * code_sigma * gaussian();
            }
            break;
        case 'L':
            f.value = (base - iono[b]) / lambda + sat.band_ambiguity[b] +
                      (sat.system == 'G' && b == 1 ? 0.003 : 0.002) * gaussian();
            f.lli = lli[b];
            f.ssi = strength_flag(snr[b]);
            break;
        case 'D':
            f.value = -rate_m / lambda + 0.02 * gaussian();
            break;
        default:  // 'S'
            f.value = std::round(snr[b] * 4.0) / 4.0;
            break;
        }
        f.present = true;
    }
    append_fields(out, fields, MULTI_GNSS_TYPES);
}

}  // namespace bench
