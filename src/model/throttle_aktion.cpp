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

Tastenaktion aktion_deuten(std::string_view aktion) {
    static const Muster nothalt_geschwindigkeit("^V-\\d+$");
    static const Muster funktion("^[Ff]([01])(\\d+)$");
    static const Muster richtung("^R([01])$");
    static const Muster geschwindigkeit("^V(\\d+)$");
    using Art = Tastenaktion::Art;
    if (aktion == "X" || nothalt_geschwindigkeit.passt(aktion)) {
        return {.art = Art::stop};
    }
    if (const auto g = funktion.suchen(aktion)) {
        return {.art = Art::funktion, .ein = (*g)[0] == "1", .wert = ziffern_wert((*g)[1])};
    }
    if (const auto g = richtung.suchen(aktion)) {
        return {.art = Art::richtung, .wert = (*g)[0] == "1" ? 1U : 0U};
    }
    if (const auto g = geschwindigkeit.suchen(aktion)) {
        return {.art = Art::fahrstufe, .wert = ziffern_wert((*g)[0])};
    }
    return {.art = aktion.starts_with('q') ? Art::anfrage : Art::sonstige};
}

bool ist_verwaltungszeile(std::string_view zeile) {
    if (zeile.starts_with('N') || zeile.starts_with('H') || zeile == "Q") {
        return true;
    }
    return zeile.size() >= 3 && zeile[0] == 'M' && (zeile[2] == '+' || zeile[2] == '-');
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
