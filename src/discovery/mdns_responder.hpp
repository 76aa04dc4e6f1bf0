#pragma once

#include "discovery/dienst_beschreibung.hpp"
#include "discovery/mdns_beobachter.hpp"
#include "platform/schnittstellen.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tarvok {

// Our own multicast DNS responder (IPv4 only): it answers for the service
// registered with it, so the user needs no Bonjour or other DNS-SD service.
//
// It shares UDP 5353 with any other mDNS stack on the computer (address
// reuse) and follows the computer's network: it is a member of the group
// on every IPv4 multicast interface that is up, joins again when one comes
// (back), and speaks on each of them with that interface's own address in
// the address record (the service's address where the interface has it).
// Everything it sends leaves from port 5353 with IP TTL 255.
//
// Threads: dienst_registrieren starts one thread that owns the socket, the
// interface list and the protocol state (MdnsAblauf). The other calls only
// hand it requests under a lock and wake it; schliessen() wakes it to end
// and joins it. The thread sleeps until a datagram, a request, a change of
// the interfaces or the protocol's next due time. The beobachter, if given,
// hears from that thread, and also from the constructor and from
// dienst_registrieren on the caller's thread, the latter while holding the
// responder's lock; it must outlive the responder.
class MdnsResponder {
public:
    // Called on the responder's thread whenever the system reported a
    // change of the computer's interfaces or addresses, of any interface,
    // multicast or not. Must return at once (it may only hand the news on),
    // must not throw and must not call the responder.
    using NetzGeaendert = std::function<void()>;

    // Opens UDP 5353 and joins 224.0.0.251 on the interfaces; throws
    // SystemFehler.
    explicit MdnsResponder(MdnsBeobachter* beobachter = nullptr);
    ~MdnsResponder();
    MdnsResponder(const MdnsResponder&) = delete;
    MdnsResponder& operator=(const MdnsResponder&) = delete;

    // Probes the name and announces the service in the background; if the
    // name is taken on the network, a new one is chosen and probed. Returns
    // at once. One service per responder; throws std::invalid_argument for
    // names that do not fit DNS, SystemFehler if the address is not one of
    // this computer's, std::logic_error on a second call or after schliessen.
    void dienst_registrieren(const DienstBeschreibung& dienst, NetzGeaendert netz_geaendert = {});

    // The address the service is to be found at from now on, in the place
    // of dienst.adresse; from any thread. The responder's thread takes it
    // over at once and announces it where an interface has it. Never fails:
    // should the request be lost, the service keeps its address.
    void adresse_setzen(Ipv4Adresse adresse) noexcept;

    // Sends the goodbye for the service, if it has been announced, and
    // stops answering for it; waits at most half a second. Never fails.
    void dienst_zurueckziehen(const DienstBeschreibung& dienst) noexcept;

    // Ends the responder's thread; never fails. The socket stays open (and
    // a member of the group) until the responder is destroyed.
    void schliessen() noexcept;

private:
    struct Faden;
    std::unique_ptr<Faden> faden_;
};

} // namespace tarvok
