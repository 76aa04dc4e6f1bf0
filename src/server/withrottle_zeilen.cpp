#include "server/withrottle_zeilen.hpp"

#include "model/konfiguration.hpp"
#include "platform/muster.hpp"
#include "platform/verketten.hpp"

namespace tarvok {

namespace {

std::string aktionspraefix(const std::string& throttle_id, const std::string& lok_id) {
    return "M" + throttle_id + "A" + lok_id + "<;>";
}

} // namespace

std::vector<std::string> begruessung() {
    return {
        "VN2.0",
        verkettet("HT", SERVER_NAME),
        verkettet("Ht", SERVER_DESCRIPTION),
        "RL0",
        R"(PTT]\[Turnouts}|{Turnout]\[2)",
        "PPA1",
        verkettet("*", std::to_string(HEARTBEAT_SECONDS)),
    };
}

std::optional<Lokuebernahme> lokuebernahme_zerlegen(std::string_view zeile) {
    static const Muster uebernahme(R"(^M(.)\+([^<]+)<;>(.*)$)");
    const auto g = uebernahme.suchen(zeile);
    if (!g) {
        return std::nullopt;
    }
    return Lokuebernahme{std::string((*g)[0]), std::string((*g)[1])};
}

std::vector<std::string> uebernahme_bestaetigung(const Lokuebernahme& lok) {
    const std::string praefix = aktionspraefix(lok.throttle_id, lok.lok_id);
    std::vector<std::string> zeilen = {
        "M" + lok.throttle_id + "+" + lok.lok_id + "<;>",
        praefix + "V0",
        praefix + "R1",
        praefix + "s1",
    };
    for (int n = 0; n < RESET_FUNKTIONEN_ANZAHL; ++n) {
        zeilen.push_back(praefix + "F0" + std::to_string(n));
    }
    return zeilen;
}

std::optional<std::string> anfrage_antwort(const std::string& throttle_id, const std::string& lok_id,
                                           const std::string& aktion) {
    if (aktion == "qV") {
        return aktionspraefix(throttle_id, lok_id) + "V0";
    }
    if (aktion == "qR") {
        return aktionspraefix(throttle_id, lok_id) + "R1";
    }
    return std::nullopt;
}

} // namespace tarvok
