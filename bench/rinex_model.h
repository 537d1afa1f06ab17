// rinex_model.h - a model receiver that writes RINEX 2 observation text.
//
// The benchmarks need large observation files whose compact form looks like
// that of real files: smooth phase, code, Doppler and signal-strength series
// whose differences of order 3 are small, satellites of several systems that
// rise and set, loss of lock, blank observations, flags and a receiver clock.
// The model computes every value from simple orbits, ionosphere, troposphere,
// a drifting receiver clock and seeded noise, and writes the text already in
// the form the converter prints: trailing blanks removed, and values of
// magnitude below 1 without the zero before the point.
//
// The receiver records 9 observation types (L1 L2 C1 P1 P2 D1 D2 S1 S2) or
// 21, the 9 and three more frequencies (L1 L2 L5 L7 L8 C1 P1 C2 P2 C5 C7 C8
// D1 D2 D5 D7 S1 S2 S5 S7 S8), each system with the signals it sends; the
// list of 21 stands on three header records.
//
// The multi-GNSS receiver (MULTI_GNSS_TYPES) writes the 22 types a modern
// receiver puts in a RINEX 2.11 file, grouped by band: C1 L1 D1 S1 P1 C2 L2
// D2 S2 P2 C5 L5 D5 S5 C7 L7 D7 S7 C8 L8 D8 S8. Each system fills only what it
// sends: GPS bands 1 and 2 (C2 from the satellites with the civil L2 code)
// and band 5 from the newer satellites; GLONASS bands 1 and 2; Galileo band
// 1 and bands 5, 7 and 8 (E5a, E5b, E5a+b), no P code; SBAS band 1 and 5.
// Every band but the first is lost now and then for a few minutes and comes
// back with a new ambiguity and the loss of lock flag, GPS band 2 also at
// low elevation; the signal strength flag goes with the phase alone. Most
// fields of a line are blank for some system, and whole lines often.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// The number of types that selects the multi-GNSS receiver.
constexpr int MULTI_GNSS_TYPES = 22;

// The multi-GNSS receiver's bands, in the order of its types: 1, 2, 5, 7, 8.
constexpr int MULTI_GNSS_BANDS = 5;

// One satellite of the model constellation.
struct ModelSatellite {
    char system;          // 'G', 'R', 'E' or 'S'
    int number;           // number in the identifier
    double orbit_radius;  // m
    double period;        // s, of the visibility cycle
    double phase;         // rad, position in that cycle at the start
    double closest;       // rad, smallest geocentric angle from the receiver
    double lambda1;       // m, carrier wavelengths
    double lambda2;
    double lambda5;       // bands 5, 7 and 8, with 21 types
    double lambda7;
    double lambda8;
    const char* bands;    // the bands it sends of those of the 21 types
    double code_bias;     // m, P1 minus C1
    bool dual;            // tracks the second frequency (L2 P1 P2 D2 S2)
    // Tracking state.
    bool tracked = false;
    bool l2_tracked = false;
    int64_t lost_until = 0;  // epoch index before which it is not tracked
    double ambiguity1 = 0;   // cycles
    double ambiguity2 = 0;
    double ambiguity5 = 0;   // with 21 types
    double ambiguity7 = 0;
    double ambiguity8 = 0;
    // With the multi-GNSS receiver, per band 1, 2, 5, 7, 8.
    bool civil_l2 = false;                      // GPS: sends the civil code on L2 (C2)
    bool band_sent[MULTI_GNSS_BANDS] = {};      // the satellite sends the band
    bool band_on[MULTI_GNSS_BANDS] = {};        // the receiver tracks it now
    bool band_new_arc[MULTI_GNSS_BANDS] = {};   // tracking came back: loss of lock flag
    int64_t band_back_at[MULTI_GNSS_BANDS] = {};  // epoch index from which it may return
    double band_ambiguity[MULTI_GNSS_BANDS] = {};  // cycles
    double band_lambda[MULTI_GNSS_BANDS] = {};     // m
};

class RinexModel {
public:
    // `types` is 9, 21 or MULTI_GNSS_TYPES; the file of 9 types is the same
    // as before there were 21, and neither changed with the multi-GNSS one.
    explicit RinexModel(uint64_t seed, int types = 9);

    // Appends the RINEX header (first epoch at the start time, 1 s interval).
    void write_header(std::string& out) const;
    // Appends the next epoch's record and observation lines, skipping over a
    // data gap first when one begins. Returns the number of satellites written.
    int write_next_epoch(std::string& out);

    int64_t epochs_written() const { return epochs_written_; }

private:
    double uniform();   // [0, 1)
    double gaussian();  // N(0, 1)
    double cos_angle(const ModelSatellite& sat, double t) const;
    double elevation(const ModelSatellite& sat, double t) const;
    double range(const ModelSatellite& sat, double t) const;
    void start_arc(ModelSatellite& sat);
    void write_multi_gnss_satellite(std::string& out, ModelSatellite& sat, double e, int64_t n,
                                    double clock_m, double vertical_iono);

    int types_;
    uint64_t rng_state_;
    bool has_spare_ = false;
    double spare_ = 0;
    std::vector<ModelSatellite> satellites_;
    int64_t epoch_index_ = 0;  // seconds since the first epoch
    int64_t epochs_written_ = 0;
    double clock_offset_ = 0;  // s
    double clock_drift_ = 0;   // s/s
};

}  // namespace bench
