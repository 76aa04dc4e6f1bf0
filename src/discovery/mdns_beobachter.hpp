#pragma once

#include "platform/ipv4_adresse.hpp"

#include <string>
#include <vector>

namespace tarvok {

// What the mDNS responder tells its owner about its work, so that the
// operator can see whether searches reach the station and its answers go
// out. Called on the responder's thread, and on the caller's thread from
// the responder's constructor (schnittstellen_gewaehlt) and from
// dienst_registrieren (schnittstellen_gewaehlt, dienstname_gewaehlt) while
// that holds the responder's lock; each call must return quickly and never
// call back into the responder.
class MdnsBeobachter {
public:
    // A query that asks for our service type or instance.
    virtual void dnssd_anfrage(Ipv4Adresse absender) = 0;
    // A response of ours that left the socket.
    virtual void dnssd_antwort() = 0;
    // The interfaces joined to the mDNS group, each by the address the
    // service is advertised with there.
    virtual void schnittstellen_gewaehlt(const std::vector<Ipv4Adresse>& adressen) = 0;
    // The instance label being probed or published, also after a rename.
    virtual void dienstname_gewaehlt(const std::string& label) = 0;

protected:
    ~MdnsBeobachter() = default;
};

} // namespace tarvok
