#pragma once

#include "discovery/dienst_beschreibung.hpp"
#include "discovery/mdns_beobachter.hpp"

#include <memory>

namespace tarvok {

// Our own multicast DNS responder (IPv4 only): it answers for the service
// registered with it, so the user needs no Bonjour or other DNS-SD service.
//
// It shares UDP 5353 with any other mDNS stack on the computer (address
// reuse), listens on every IPv4 multicast interface and speaks on the one
// that carries the service's address, since that address is all it
// publishes. Everything it sends leaves from port 5353 with IP TTL 255.
//
// Threads: dienst_registrieren starts one thread that owns the socket and
// the protocol state (MdnsAblauf). The other calls only hand it requests
// under a lock; schliessen() shuts the socket down, which wakes the thread
// at once where the system allows it (otherwise within 100 ms), and joins it.
// The beobachter, if given, hears from that thread (and from the
// constructor) and must outlive the responder.
class MdnsResponder {
public:
    // Opens UDP 5353 and joins 224.0.0.251 on the interfaces; throws
    // NetzFehler.
    explicit MdnsResponder(MdnsBeobachter* beobachter = nullptr);
    ~MdnsResponder();
    MdnsResponder(const MdnsResponder&) = delete;
    MdnsResponder& operator=(const MdnsResponder&) = delete;

    // Probes the name and announces the service in the background; if the
    // name is taken on the network, a new one is chosen and probed. Returns
    // at once. One service per responder; throws std::invalid_argument for
    // names that do not fit DNS, NetzFehler if the address is not one of
    // this computer's, std::logic_error on a second call or after schliessen.
    void dienst_registrieren(const DienstBeschreibung& dienst);

    // Sends the goodbye for the service, if it has been announced, and
    // stops answering for it; waits at most half a second. Never fails.
    void dienst_zurueckziehen(const DienstBeschreibung& dienst) noexcept;

    // Ends the responder's thread and closes its socket; never fails.
    void schliessen() noexcept;

private:
    struct Innen;
    std::unique_ptr<Innen> innen_;
};

} // namespace tarvok
