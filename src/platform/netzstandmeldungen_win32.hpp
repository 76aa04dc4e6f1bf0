#pragma once

// Windows only: what Windows reports of changes to its networks and to the
// firewall's policy.

#include "platform/weckruf.hpp"

#include <chrono>
#include <memory>

namespace tarvok::os {

// Windows reports a network's new category or connectivity, a network that
// comes or goes (the Network List Manager's INetworkEvents), and a change
// of the firewall's local store or of group policy's part (a change of
// their registry keys, where this user may watch them). Made, waited on
// and destroyed on one thread, which it gives COM (multithreaded) for its
// life; the Network List Manager calls it on threads of its own.
class Netzstandmeldungen {
public:
    // Subscribes to what it can; what it cannot is left out. The Weckruf
    // must outlive it.
    explicit Netzstandmeldungen(Weckruf& weckruf);
    ~Netzstandmeldungen();
    Netzstandmeldungen(const Netzstandmeldungen&) = delete;
    Netzstandmeldungen& operator=(const Netzstandmeldungen&) = delete;

    enum class Anlass {
        frist,    // the time was up
        geweckt,  // the Weckruf rang
        gemeldet, // Windows reported a change
    };
    Anlass warten(std::chrono::milliseconds hoechstens);

    // Whether changes of the firewall's policy are reported: the local
    // store's key could be watched.
    bool meldet_firewall() const noexcept;

private:
    struct Innen;
    std::unique_ptr<Innen> innen_;
};

} // namespace tarvok::os
