#include "model/selbsttest_modell.hpp"

namespace tarvok {

SelbsttestModell::SelbsttestModell(EreignisQueue& queue, Uhr uhr_) : ereignis_queue(queue), uhr(std::move(uhr_)) {}

void SelbsttestModell::ereignis(Ereignis e) { ereignis_queue.einreihen(std::move(e)); }

void SelbsttestModell::test_starten(const std::string& mac, const std::string& ip) {
    // A kit without a lease: a test of it could never advance.
    if (ip == ADRESSE_OHNE_LEASE) {
        return;
    }
    const std::lock_guard lock(test_sperre);
    if (aktiver_test) {
        if (aktiver_test->mac != mac) {
            ereignis({.art = ereignisart::WEITERES_GERAET});
        } else if (aktiver_test->ip != ip) {
            // The bound kit got a new lease mid-test: its lines come from
            // the new address now, and its progress stays.
            aktiver_test->ip = ip;
            ereignis({.art = ereignisart::TEST_UMGEZOGEN, .test = *aktiver_test});
        }
        return;
    }
    aktiver_test = TARVOKTest{.mac = mac, .ip = ip};
    verlauf = BausatzVerlauf{};
    testabschnitt_beginnt();
    ereignis({.art = ereignisart::TEST_GESTARTET, .test = *aktiver_test});
}

void SelbsttestModell::test_zuruecksetzen() {
    const std::lock_guard lock(test_sperre);
    aktiver_test.reset();
    verlauf = BausatzVerlauf{};
    testabschnitt_beginnt();
    ereignis({.art = ereignisart::TEST_ZURUECKGESETZT});
}

void SelbsttestModell::start_richtung_bestaetigen(const std::string& client_ip) {
    const std::lock_guard lock(test_sperre);
    if (aktiver_test && aktiver_test->ip == client_ip) {
        aktiver_test->start_richtung = 1;
    }
}

std::optional<TARVOKTest> SelbsttestModell::aktiver_test_kopie() {
    const std::lock_guard lock(test_sperre);
    return aktiver_test;
}

} // namespace tarvok
