#include "server/adresswahl.hpp"

#include "platform/socket.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace tarvok {

namespace {

// Any globally routed address works: connecting a datagram socket sends
// nothing, it only makes the system pick the interface of the default route.
const Endpunkt ROUTENPROBE_ZIEL{"8.8.8.8", 80};

bool ist_verwendbar(std::string_view ip) { return !ip.starts_with("127.") && !ip.starts_with("169.254."); }

std::string_view leerraum_abschneiden(std::string_view text) {
    constexpr std::string_view leerraum = " \t\r\n\v\f";
    const auto anfang = text.find_first_not_of(leerraum);
    if (anfang == std::string_view::npos) {
        return {};
    }
    return text.substr(anfang, text.find_last_not_of(leerraum) - anfang + 1);
}

// One part of the classic notation, or nothing if it is not a number.
std::optional<std::uint64_t> teil_lesen(std::string_view teil) {
    unsigned basis = 10;
    if (teil.size() > 1 && teil[0] == '0' && (teil[1] == 'x' || teil[1] == 'X')) {
        basis = 16;
        teil.remove_prefix(2);
    } else if (teil.size() > 1 && teil[0] == '0') {
        basis = 8;
        teil.remove_prefix(1);
    }
    if (teil.empty()) {
        return std::nullopt;
    }
    std::uint64_t wert = 0;
    for (const char z : teil) {
        unsigned ziffer = 0;
        if (z >= '0' && z <= '9') {
            ziffer = static_cast<unsigned>(z - '0');
        } else if (basis == 16 && z >= 'a' && z <= 'f') {
            ziffer = static_cast<unsigned>(z - 'a' + 10);
        } else if (basis == 16 && z >= 'A' && z <= 'F') {
            ziffer = static_cast<unsigned>(z - 'A' + 10);
        } else {
            return std::nullopt;
        }
        if (ziffer >= basis) {
            return std::nullopt;
        }
        wert = wert * basis + ziffer;
        if (wert > 0xFFFFFFFFu) {
            return std::nullopt;
        }
    }
    return wert;
}

} // namespace

bool ist_private_ipv4(std::string_view ip) {
    if (ip.starts_with("10.") || ip.starts_with("192.168.")) {
        return true;
    }
    if (!ip.starts_with("172.")) {
        return false;
    }
    const std::string_view rest = ip.substr(4);
    const std::string_view zweites = rest.substr(0, rest.find('.'));
    if (zweites.empty() || zweites.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    unsigned wert = 0;
    for (const char z : zweites) {
        wert = std::min(wert * 10 + static_cast<unsigned>(z - '0'), 1000u); // saturates, any length
    }
    return wert >= 16 && wert <= 31;
}

std::vector<std::string> lokale_ipv4_adressen(const Namensaufloesung& namensadressen) {
    std::vector<std::string> gefunden;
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

std::vector<std::string> adressen_bereinigen(const std::vector<std::string>& gefunden) {
    std::set<std::string> adressen;
    for (const auto& ip : gefunden) {
        if (ist_verwendbar(ip)) {
            adressen.insert(ip);
        }
    }
    return {adressen.begin(), adressen.end()};
}

std::string adresse_waehlen(const std::vector<std::string>& adressen) {
    if (adressen.empty()) {
        throw std::runtime_error("Es wurde keine geeignete lokale IPv4-Adresse gefunden.");
    }
    for (const auto& ip : adressen) {
        if (ist_private_ipv4(ip)) {
            return ip;
        }
    }
    return adressen.front();
}

std::string server_ip_ermitteln(std::string_view einstellung, const Namensaufloesung& namensadressen) {
    const std::string_view fest = leerraum_abschneiden(einstellung);
    if (fest.empty()) {
        return adresse_waehlen(lokale_ipv4_adressen(namensadressen));
    }
    if (!ipv4_klassisch_lesen(fest)) {
        throw std::runtime_error("Die eingetragene SERVER_IP '" + std::string(fest) + "' ist ungültig.");
    }
    return std::string(fest);
}

std::optional<std::string> adresse_neu_waehlen(std::string_view einstellung, const std::string& bisher,
                                               const std::string& vom_start,
                                               const std::vector<std::string>& adressen) {
    if (!leerraum_abschneiden(einstellung).empty()) {
        return std::nullopt;
    }
    const std::vector<std::string> verwendbar = adressen_bereinigen(adressen);
    const auto da = [&](const std::string& ip) { return std::ranges::find(verwendbar, ip) != verwendbar.end(); };
    if (da(vom_start)) {
        return vom_start == bisher ? std::nullopt : std::optional(vom_start);
    }
    if (verwendbar.empty() || da(bisher)) {
        return std::nullopt;
    }
    return adresse_waehlen(verwendbar);
}

std::optional<std::uint32_t> ipv4_klassisch_lesen(std::string_view text) {
    std::vector<std::uint64_t> teile;
    for (;;) {
        const auto punkt = text.find('.');
        const auto teil = teil_lesen(text.substr(0, punkt));
        if (!teil || teile.size() == 4) {
            return std::nullopt;
        }
        teile.push_back(*teil);
        if (punkt == std::string_view::npos) {
            break;
        }
        text.remove_prefix(punkt + 1);
    }
    // All parts but the last are single bytes; the last fills the rest.
    const std::size_t vorne = teile.size() - 1;
    const std::uint64_t rest_grenze = 0xFFFFFFFFu >> (8 * vorne);
    std::uint64_t adresse = 0;
    for (std::size_t i = 0; i < vorne; ++i) {
        if (teile[i] > 0xFF) {
            return std::nullopt;
        }
        adresse |= teile[i] << (8 * (3 - i));
    }
    if (teile.back() > rest_grenze) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(adresse | teile.back());
}

} // namespace tarvok
