#pragma once

#include "discovery/anmeldung.hpp"
#include "discovery/mdns_beobachter.hpp"
#include "model/beobachtungen.hpp"
#include "model/ereignis_queue.hpp"
#include "model/uhr.hpp"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tarvok {

// Counts what the server sees of the network, since the start and since
// the current test began, and hands it to the window as a `beobachtungen`
// event: only when something changed, and at most once a second, so that a
// flood of datagrams costs the queue one event a second, not one each.
//
// Threads: the counting calls come from the announcement listener, the
// accept loop, the connections and the DNS-SD responder; melden_wenn_faellig
// from the two loops that wake at least once a second. The own lock guards
// the counts and is always taken last: while it is held nothing is taken
// but the queue's lock. So it may be taken under zeroconf_sperre, and it is
// never held together with test_sperre or client_sperre.
class Beobachter : public MdnsBeobachter {
public:
    static constexpr double MELDEABSTAND = 1.0; // seconds

    // The first event comes a second after construction at the earliest.
    Beobachter(EreignisQueue& queue, Uhr uhr);

    void datagramm(const std::string& absender, Anmeldung::Art art);
    void verbindung(const std::string& absender);
    void begruessung();
    void uebernahme();
    // Counted a received chunk at a time: one lock per chunk, not per line.
    void fremde_aktionen(const std::string& absender, std::uint64_t anzahl);

    void dnssd_anfrage(const std::string& absender) override;
    void dnssd_antwort() override;
    void schnittstellen_gewaehlt(const std::vector<std::string>& adressen) override;
    void dienstname_gewaehlt(const std::string& label) override;

    // A new test was bound, or the active one discarded: the counts since
    // the test began start from nothing.
    void neuer_testabschnitt();

    // Posts the counts if they changed since the last event and that was
    // at least MELDEABSTAND ago.
    void melden_wenn_faellig();

private:
    // Applies in_zaehlung to both stretches of time, under the lock.
    template <class Zaehlen>
    void zaehlen(Zaehlen&& in_zaehlung);

    EreignisQueue& queue_;
    Uhr uhr_;
    std::mutex sperre_; // guards the fields below
    Beobachtungen stand_;
    bool geaendert_ = false;
    double zuletzt_gemeldet_;
};

} // namespace tarvok
