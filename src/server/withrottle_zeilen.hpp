#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvok {

// The lines the server sends, without their line feed.

// The seven greeting lines, sent as soon as a throttle connects.
std::vector<std::string> begruessung();

// A loco acquisition "M<t>+<loco><;>...".
struct Lokuebernahme {
    std::string throttle_id;
    std::string lok_id;
};
std::optional<Lokuebernahme> lokuebernahme_zerlegen(std::string_view zeile);

// The 32 lines confirming an acquisition: added, speed 0, forward, 128
// steps, and functions 0 to 27 off.
std::vector<std::string> uebernahme_bestaetigung(const Lokuebernahme& lok);

// The reply to a speed (qV) or direction (qR) query, or nothing for any
// other action.
std::optional<std::string> anfrage_antwort(const std::string& throttle_id, const std::string& lok_id,
                                           const std::string& aktion);

} // namespace tarvok
