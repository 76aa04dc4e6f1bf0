#pragma once

#include "discovery/dienst_beschreibung.hpp"

namespace tarvok {

// Our own multicast DNS responder (IPv4 only): it answers for the services
// registered with it, so the user needs no Bonjour or other DNS-SD service.
class MdnsResponder {
public:
    // Opens UDP 5353 beside any other mDNS stack and joins 224.0.0.251 on
    // the IPv4 multicast interfaces; throws NetzFehler.
    MdnsResponder();
    ~MdnsResponder();
    MdnsResponder(const MdnsResponder&) = delete;
    MdnsResponder& operator=(const MdnsResponder&) = delete;

    // Probes the name and announces the service in the background; if the
    // name is taken on the network, a new one is chosen and probed.
    void dienst_registrieren(const DienstBeschreibung& dienst);

    // Sends the goodbye for the service; never fails.
    void dienst_zurueckziehen(const DienstBeschreibung& dienst) noexcept;

    // Ends the responder's thread and closes its socket; never fails.
    void schliessen() noexcept;
};

} // namespace tarvok
