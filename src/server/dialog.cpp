#include "server/selbsttest_server.hpp"
#include "server/withrottle_zeilen.hpp"

#include "model/throttle_aktion.hpp"

namespace tarvok {

void TARVOKSelbsttestServer::senden(Socket& client, std::string_view text) {
    std::string zeile;
    zeile.reserve(text.size() + 1);
    zeile.append(text);
    zeile.push_back('\n');
    client.senden(zeile);
}

void TARVOKSelbsttestServer::initialisierung_senden(Socket& client) {
    for (const auto& zeile : begruessung()) {
        senden(client, zeile);
    }
}

bool TARVOKSelbsttestServer::zeile_verarbeiten(Socket& client, const std::string& client_ip, std::string_view zeile) {
    constexpr std::string_view abschneiden("\r\n\0 ", 4);
    const auto anfang = zeile.find_first_not_of(abschneiden);
    if (anfang == std::string_view::npos) {
        return false;
    }
    const std::string getrimmt(zeile.substr(anfang, zeile.find_last_not_of(abschneiden) - anfang + 1));
    if (getrimmt.front() == '*') {
        return false; // heartbeat; the server does not check it
    }
    const bool vom_geraet = test_auswerten(client_ip, getrimmt);
    return anfragen_beantworten(client, client_ip, getrimmt) && !vom_geraet;
}

bool TARVOKSelbsttestServer::lokuebernahme_bestaetigen(Socket& client, const std::string& client_ip,
                                                       const std::string& zeile) {
    const auto lok = lokuebernahme_zerlegen(zeile);
    if (!lok) {
        return false;
    }
    start_richtung_bestaetigen(client_ip);
    beobachter.uebernahme();
    for (const auto& antwort : uebernahme_bestaetigung(*lok)) {
        senden(client, antwort);
    }
    return true;
}

bool TARVOKSelbsttestServer::anfragen_beantworten(Socket& client, const std::string& client_ip,
                                                  const std::string& zeile) {
    if (lokuebernahme_bestaetigen(client, client_ip, zeile)) {
        return false;
    }
    const auto aktion = throttle_aktion_zerlegen(zeile);
    if (!aktion) {
        return false;
    }
    if (const auto antwort = anfrage_antwort(aktion->throttle_id, aktion->lok_id, aktion->aktion)) {
        senden(client, *antwort);
    }
    return true;
}

} // namespace tarvok
