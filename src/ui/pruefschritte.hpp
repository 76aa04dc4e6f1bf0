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
    bool (*erledigt)(const TARVOKTest&);
};

// The twelve items in display order.
extern const std::array<Pruefschritt, 12> PRUEFSCHRITTE;

inline constexpr std::string_view MARKE_ERLEDIGT = "\u2713"; // ✓
inline constexpr std::string_view MARKE_OFFEN = "\u25CB";    // ○

// The sentence naming the first open item, or nothing when all are done.
std::optional<std::string> naechsten_schritt_ermitteln(const TARVOKTest& test);

} // namespace tarvok
