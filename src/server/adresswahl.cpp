#include "server/adresswahl.hpp"

#include "platform/socket.hpp"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace tarvok {

namespace {

// Any globally routed address works: connecting a datagram socket sends
// nothing, it only makes the system pick the interface of the default route.
constexpr Endpunkt ROUTENPROBE_ZIEL{"8.8.8.8", 80};

bool ist_verwendbar(Ipv4Adresse ip) { return !ip.ist_loopback() && !ip.ist_link_lokal(); }

std::string_view leerraum_abschneiden(std::string_view text) {
    constexpr std::string_view leerraum = " \t\r\n\v\f";
    const auto anfang = text.find_first_not_of(leerraum);
    if (anfang == std::string_view::npos) {
        return {};
    }
    return text.substr(anfang, text.find_last_not_of(leerraum) - anfang + 1);
}

} // namespace

std::vector<Ipv4Adresse> lokale_ipv4_adressen(const Namensaufloesung& namensadressen) {
    std::vector<Ipv4Adresse> gefunden;
    try {
        gefunden = namensadressen();
    } catch (const SystemFehler&) {
        // no name or no resolution: this source adds nothing
    }
    Socket probe = Socket::udp(); // a failure here is a real failure of the start
    try {
        probe.verbinden(ROUTENPROBE_ZIEL);
        gefunden.push_back(probe.lokale_adresse().ip);
    } catch (const SystemFehler&) {
        // no default route
    }
    return adressen_bereinigen(gefunden);
}

std::vector<Ipv4Adresse> adressen_bereinigen(const std::vector<Ipv4Adresse>& gefunden) {
    std::vector<Ipv4Adresse> adressen;
    std::ranges::copy_if(gefunden, std::back_inserter(adressen), ist_verwendbar);
    std::ranges::sort(adressen, in_textreihenfolge);
    adressen.erase(std::unique(adressen.begin(), adressen.end()), adressen.end());
    return adressen;
}

Ipv4Adresse adresse_waehlen(const std::vector<Ipv4Adresse>& adressen) {
    if (adressen.empty()) {
        throw std::runtime_error("Es wurde keine geeignete lokale IPv4-Adresse gefunden.");
    }
    const auto privat = std::ranges::find_if(adressen, &Ipv4Adresse::ist_privat);
    return privat != adressen.end() ? *privat : adressen.front();
}

ServerAdresse server_ip_ermitteln(std::string_view einstellung, const Namensaufloesung& namensadressen) {
    const std::string_view fest = leerraum_abschneiden(einstellung);
    if (fest.empty()) {
        const Ipv4Adresse gewaehlt = adresse_waehlen(lokale_ipv4_adressen(namensadressen));
        return {gewaehlt, gewaehlt.text()};
    }
    const auto adresse = Ipv4Adresse::lesen(fest);
    if (!adresse) {
        throw std::runtime_error("Die eingetragene SERVER_IP '" + std::string(fest) + "' ist ungültig.");
    }
    return {*adresse, std::string(fest)};
}

bool adresse_eingestellt(std::string_view einstellung) { return !leerraum_abschneiden(einstellung).empty(); }

std::optional<Ipv4Adresse> adresse_neu_waehlen(std::string_view einstellung, Ipv4Adresse bisher,
                                               Ipv4Adresse vom_start, const Adresslage& lage) {
    if (adresse_eingestellt(einstellung)) {
        return std::nullopt;
    }
    const std::vector<Ipv4Adresse> am_rechner = adressen_bereinigen(lage.am_rechner);
    const auto da = [&](Ipv4Adresse ip) { return std::ranges::find(am_rechner, ip) != am_rechner.end(); };
    if (da(vom_start)) {
        return vom_start == bisher ? std::nullopt : std::optional(vom_start);
    }
    if (da(bisher)) {
        return std::nullopt;
    }
    for (const auto* quelle : {&lage.quellen, &lage.mdns}) {
        std::vector<Ipv4Adresse> kandidaten = adressen_bereinigen(*quelle);
        std::erase_if(kandidaten, [&](Ipv4Adresse ip) { return !da(ip); });
        if (!kandidaten.empty()) {
            return adresse_waehlen(kandidaten);
        }
    }
    return std::nullopt;
}

} // namespace tarvok
