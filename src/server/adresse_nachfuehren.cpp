#include "server/adresswahl.hpp"
#include "server/selbsttest_server.hpp"

#include "discovery/mdns_responder.hpp"

#include <exception>

namespace tarvok {

namespace {

// After a follow-up that failed: the system reports a change once, so the
// follow-up tries again by itself, as the responder does with its own read.
constexpr std::chrono::seconds NEUER_VERSUCH{1};

std::vector<Ipv4Adresse> nur_adressen(const std::vector<Ipv4Schnittstelle>& schnittstellen) {
    std::vector<Ipv4Adresse> adressen;
    for (const Ipv4Schnittstelle& s : schnittstellen) {
        adressen.push_back(s.adresse);
    }
    return adressen;
}

} // namespace

void TARVOKSelbsttestServer::netz_geaendert() noexcept {
    try {
        {
            const std::lock_guard lock(nachfuehr_sperre);
            netz_gemeldet = true;
        }
        nachfuehr_signal.notify_one();
    } catch (const std::exception&) {
        // A lock that cannot be had: this change is followed with the next.
    }
}

void TARVOKSelbsttestServer::adresse_nachfuehren_schleife() noexcept {
    std::optional<Adresslage> zuletzt;
    bool gescheitert = false;
    for (;;) {
        {
            std::unique_lock lock(nachfuehr_sperre);
            const auto geweckt = [this] { return netz_gemeldet || stop_event.gesetzt(); };
            if (gescheitert) {
                nachfuehr_signal.wait_for(lock, NEUER_VERSUCH, geweckt);
            } else {
                nachfuehr_signal.wait(lock, geweckt);
            }
            if (stop_event.gesetzt()) {
                return;
            }
            netz_gemeldet = false;
        }
        gescheitert = false;
        try {
            Adresslage lage;
            lage.am_rechner = nur_adressen(optionen.schnittstellen(Schnittstellenwahl::alle));
            lage.mdns = nur_adressen(optionen.schnittstellen(Schnittstellenwahl::multicast));
            // A change of something else (a route, a link without an
            // address): nothing to look up.
            if (zuletzt && zuletzt->am_rechner == lage.am_rechner && zuletzt->mdns == lage.mdns) {
                continue;
            }
            lage.quellen = lokale_ipv4_adressen([this] { return namensadressen_bis_zum_stop(); });
            if (stop_event.gesetzt()) {
                return;
            }
            adresse_nachfuehren(lage);
            zuletzt = std::move(lage);
        } catch (...) {
            // The interfaces could not be read (no descriptor left), or no
            // memory: the address stays until the next try.
            gescheitert = true;
        }
    }
}

Ipv4Adresse TARVOKSelbsttestServer::adresse_nachfuehren(const Adresslage& lage) {
    const std::lock_guard zeroconf_lock(zeroconf_sperre);
    const std::lock_guard lock(adress_sperre);
    if (!pc_ip) {
        return {};
    }
    if (const auto neu = adresse_neu_waehlen(optionen.server_ip, pc_ip->adresse, start_ip, lage)) {
        ServerAdresse gewaehlt{*neu, neu->text()};
        // Told first, taken then: if the event cannot be posted, the service
        // and the window both stay at the old address.
        if (bereit_gemeldet) {
            ereignis({.art = ereignisart::SERVER_ADRESSE_GEAENDERT, .ip = gewaehlt.anzeige,
                      .adresse = gewaehlt.adresse,
                      .tcp_port = WITHROTTLE_PORT, .udp_port = UDP_PORT});
        }
        pc_ip = std::move(gewaehlt);
        if (zeroconf) {
            zeroconf->adresse_setzen(pc_ip->adresse);
        }
    }
    return pc_ip->adresse;
}

} // namespace tarvok
