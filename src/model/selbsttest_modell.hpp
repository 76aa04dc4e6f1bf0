#pragma once

#include "model/bausatz_verlauf.hpp"
#include "model/ereignis_queue.hpp"
#include "model/tarvok_test.hpp"
#include "model/throttle_aktion.hpp"
#include "model/uhr.hpp"

#include <mutex>
#include <optional>
#include <string>

namespace tarvok {

// The part of the server that holds the one active test: binding a device,
// discarding the test, and evaluating the device's action lines. Every event
// about the active test is posted while test_sperre is held, so the queue
// order is the order of the changes and nothing about a discarded test can
// follow its test_zurueckgesetzt.
class SelbsttestModell {
public:
    explicit SelbsttestModell(EreignisQueue& queue, Uhr uhr = monotone_sekunden);
    virtual ~SelbsttestModell() = default;
    SelbsttestModell(const SelbsttestModell&) = delete;
    SelbsttestModell& operator=(const SelbsttestModell&) = delete;

    // Appends an event to the queue; never blocks, callable from any thread.
    void ereignis(Ereignis e);

    // An announcement of device mac from address ip: binds a new test, or
    // moves the active one when its device announces a new address.
    void test_starten(const std::string& mac, const std::string& ip);
    // The operator asked for a new test.
    void test_zuruecksetzen();
    // One trimmed line from the TCP peer client_ip; true if client_ip is
    // the bound device's address.
    bool test_auswerten(const std::string& client_ip, const std::string& zeile);
    // A loco acquisition from client_ip: the confirmation reports forward,
    // so that is the bound device's reference direction.
    void start_richtung_bestaetigen(const std::string& client_ip);

    // A copy of the active test, taken under test_sperre.
    std::optional<TARVOKTest> aktiver_test_kopie();

protected:
    // A new test was bound, or the active one discarded. Called under
    // test_sperre and before the event that tells the window, so that the
    // counts since the test began start again between the window's old
    // test and its new one, and a discard racing a binding cannot clear the
    // new test's counts. May take a lock of its own that is never held
    // around test_sperre.
    virtual void testabschnitt_beginnt() {}
    // The bound kit sent a line that changed what is known of it. Called
    // under test_sperre, after every such line; the same rules as for
    // testabschnitt_beginnt, and it must not throw.
    virtual void verlauf_geaendert(const BausatzVerlauf&) noexcept {}

private:
    // Each returns whether it changed the record; called under test_sperre.
    bool stop_auswerten(TARVOKTest& t);
    bool funktion_auswerten(TARVOKTest& t, const Tastenaktion& a, double jetzt);
    bool richtung_auswerten(TARVOKTest& t, const Tastenaktion& a);
    bool geschwindigkeit_auswerten(TARVOKTest& t, const Tastenaktion& a);

    EreignisQueue& ereignis_queue;
    Uhr uhr;
    std::mutex test_sperre; // guards aktiver_test, every field of it, and verlauf
    std::optional<TARVOKTest> aktiver_test;
    BausatzVerlauf verlauf; // of the bound kit; a fresh one with each test
};

} // namespace tarvok
