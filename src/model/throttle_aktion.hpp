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

// The decimal value of a run of ASCII digits. Values too large for any
// function number or speed step saturate at ZAHL_ZU_GROSS instead of
// overflowing, so "F1" followed by 30 digits is simply in no set.
inline constexpr std::uint64_t ZAHL_ZU_GROSS = UINT64_MAX;
std::uint64_t ziffern_wert(std::string_view ziffern);

} // namespace tarvok
