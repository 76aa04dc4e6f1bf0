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
// but the queue's lock. So it may be taken under zeroconf_sperre, and under
// test_sperre, where neuer_testabschnitt is called; it is never held
// together with client_sperre.
class Beobachter : public MdnsBeobachter {
public:
    static constexpr double MELDEABSTAND = 1.0; // seconds

    // The first event comes a second after construction at the earliest.
    Beobachter(EreignisQueue& queue, Uhr uhr);

    // None of the calls throws: they run on the loops and connections,
    // which must go on serving when memory runs short; then a count or a
    // report is lost instead. The senders' addresses become text here, as
    // the window lists them.
    void datagramm(Ipv4Adresse absender, Anmeldung::Art art) noexcept;
    void verbindung(Ipv4Adresse absender) noexcept;
    void begruessung() noexcept;
    void uebernahme() noexcept;
    // Counted a received chunk at a time: one lock per chunk, not per line.
    void fremde_aktionen(Ipv4Adresse absender, std::uint64_t anzahl) noexcept;

    void dnssd_anfrage(Ipv4Adresse absender) noexcept override;
    void dnssd_antwort() noexcept override;
    void schnittstellen_gewaehlt(const std::vector<Ipv4Adresse>& adressen) noexcept override;
    void dienstname_gewaehlt(const std::string& label) noexcept override;

    // What the bound kit sent, after each of its lines that changed it.
    void bausatz(const BausatzVerlauf& verlauf) noexcept;

    // A new test was bound, or the active one discarded: the counts since
    // the test began, and what the kit sent, start from nothing.
    void neuer_testabschnitt() noexcept;

    // Posts the counts if they changed since the last event and that was
    // at least MELDEABSTAND ago. A report that fails comes with a later call.
    void melden_wenn_faellig() noexcept;

private:
    // Applies in_zaehlung to both stretches of time, under the lock.
    template <class Zaehlen>
    void zaehlen(Zaehlen&& in_zaehlung) noexcept;

    EreignisQueue& queue_;
    Uhr uhr_;
    std::mutex sperre_; // guards the fields below
    Beobachtungen stand_;
    bool geaendert_ = false;
    double zuletzt_gemeldet_;
};

} // namespace tarvok
