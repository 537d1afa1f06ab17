// compact_text.h - small pieces of compact text that tests write by hand: a
// header of a given count of types, and data lines of one field repeated.
#pragma once

#include <string>

namespace crxw {

// The compact header of a file of `types` observation types: 5 lines, one
// more for each further nine types.
inline std::string compact_header(int types) {
    auto record = [](std::string text, const char* label) {
        text.resize(60, ' ');
        return text + label + "\n";
    };
    std::string header = record("1.0                 COMPACT RINEX FORMAT", "CRINEX VERS   / TYPE") +
                         record("cmpgen 1.0                              22-Dec-26 14:00", "CRINEX PROG / DATE") +
                         record("     2.11           OBSERVATION DATA    M (MIXED)", "RINEX VERSION / TYPE");
    for (int first = 0; first == 0 || first < types; first += 9) {
        std::string text = first == 0 ? std::string(6 - std::to_string(types).size(), ' ') + std::to_string(types)
                                      : std::string(6, ' ');
        for (int k = first; k < types && k < first + 9; ++k) text += "    L" + std::to_string(k % 10);
        header += record(text, "# / TYPES OF OBSERV");
    }
    return header + record("", "END OF HEADER");
}

// `count` fields of `field` joined by blanks.
inline std::string repeated_fields(const std::string& field, int count) {
    std::string line = field;
    for (int k = 1; k < count; ++k) line += " " + field;
    return line;
}

}  // namespace crxw
