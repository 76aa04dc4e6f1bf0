#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvok {

// A multi-throttle action line "M<t>A<loco><;><action>".
struct ThrottleAktion {
    std::string throttle_id;
    std::string lok_id;
    std::string aktion;
};

std::optional<ThrottleAktion> throttle_aktion_zerlegen(std::string_view zeile);

// What an action says, as the test reads it; each pattern is matched once
// here, for the evaluation and for what the station tells of the kit.
struct Tastenaktion {
    enum class Art {
        stop,      // "X", or "V-" and digits
        funktion,  // "F" or "f", the state digit, the number
        richtung,  // "R0" or "R1"
        fahrstufe, // "V" and digits
        anfrage,   // a query ("qV", "qR"): the dialogue answers it
        sonstige,  // anything else: the test does not use it
    };
    Art art = Art::sonstige;
    bool ein = false;       // funktion: switched on
    std::uint64_t wert = 0; // funktion: its number; richtung: 1 forward, 0 reverse; fahrstufe: the step
};

Tastenaktion aktion_deuten(std::string_view aktion);

// A line that keeps the dialogue going rather than reporting a key: the
// throttle's name (N), its hardware id (HU) and other H lines, a loco
// acquired or released (M<t>+, M<t>-), and the quit (Q).
bool ist_verwaltungszeile(std::string_view zeile);

// The decimal value of a run of ASCII digits. Values too large for any
// function number or speed step saturate at ZAHL_ZU_GROSS instead of
// overflowing, so "F1" followed by 30 digits is simply in no set.
inline constexpr std::uint64_t ZAHL_ZU_GROSS = UINT64_MAX;
std::uint64_t ziffern_wert(std::string_view ziffern);

} // namespace tarvok
