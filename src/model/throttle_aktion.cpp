#include "model/throttle_aktion.hpp"

#include "platform/muster.hpp"

namespace tarvok {

std::optional<ThrottleAktion> throttle_aktion_zerlegen(std::string_view zeile) {
    static const Muster aktionszeile("^M(.)A([^<]+)<;>(.*)$");
    const auto g = aktionszeile.suchen(zeile);
    if (!g) {
        return std::nullopt;
    }
    return ThrottleAktion{std::string((*g)[0]), std::string((*g)[1]), std::string((*g)[2])};
}

std::uint64_t ziffern_wert(std::string_view ziffern) {
    const auto erste = ziffern.find_first_not_of('0');
    if (erste == std::string_view::npos) {
        return 0;
    }
    ziffern.remove_prefix(erste);
    // 18 significant digits always fit; anything longer is no function
    // number or speed step we could ever compare against.
    if (ziffern.size() > 18) {
        return ZAHL_ZU_GROSS;
    }
    std::uint64_t wert = 0;
    for (const char z : ziffern) {
        wert = wert * 10 + static_cast<std::uint64_t>(z - '0');
    }
    return wert;
}

} // namespace tarvok
