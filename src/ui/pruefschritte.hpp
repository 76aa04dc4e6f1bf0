#pragma once

#include "model/tarvok_test.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tarvok {

// One of the twelve check items the operator works through.
struct Pruefschritt {
    std::string_view schluessel; // "stop", "f0" ... "f16", "richtung", "geschwindigkeit", "reset"
    std::string_view text;       // "STOP betätigen", ...
    std::string_view spalte;     // its column in the test protocol: "STOP", "F0", ...
    bool (*erledigt)(const TARVOKTest&);
};

// The twelve items in display order, which is also the order of their
// columns in the test protocol.
extern const std::array<Pruefschritt, 12> PRUEFSCHRITTE;

inline constexpr std::string_view MARKE_ERLEDIGT = "\u2713"; // ✓
inline constexpr std::string_view MARKE_OFFEN = "\u25CB";    // ○

// The first open item, the one the guidance asks for: nothing when all
// are done.
const Pruefschritt* wartender_schritt(const TARVOKTest& test);

// The sentence naming the first open item, or nothing when all are done.
std::optional<std::string> naechsten_schritt_ermitteln(const TARVOKTest& test);

} // namespace tarvok
