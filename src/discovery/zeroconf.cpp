#include "discovery/mdns_responder.hpp"
#include "platform/rechnername.hpp"
#include "server/selbsttest_server.hpp"

namespace tarvok {

void TARVOKSelbsttestServer::zeroconf_starten() {
    const std::string host = rechnername();
    const std::lock_guard lock(zeroconf_sperre);
    if (stop_event.gesetzt()) {
        return; // the stop came first: nothing may be registered after it
    }
    Ipv4Adresse adresse;
    {
        const std::lock_guard adresse_lock(adress_sperre);
        adresse = pc_ip->adresse;
    }
    zeroconf_info = DienstBeschreibung{
        .typ = "_withrottle._tcp.local.",
        .name = std::string(SERVICE_DISPLAY_NAME) + "._withrottle._tcp.local.",
        .server = host + ".local.",
        .adresse = adresse,
        .port = WITHROTTLE_PORT,
        .eigenschaften = {{"version", "2.0"}, {"description", std::string(SERVER_DESCRIPTION)}},
    };
    zeroconf = std::make_unique<MdnsResponder>(&beobachter);
    zeroconf->dienst_registrieren(*zeroconf_info, [this] { netz_geaendert(); });
}

void TARVOKSelbsttestServer::zeroconf_stoppen() {
    const std::lock_guard lock(zeroconf_sperre);
    if (!zeroconf) {
        return;
    }
    if (zeroconf_info) {
        zeroconf->dienst_zurueckziehen(*zeroconf_info);
    }
    zeroconf->schliessen();
    zeroconf.reset();
    zeroconf_info.reset();
}

} // namespace tarvok
