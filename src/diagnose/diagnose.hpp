#pragma once

#include "diagnose/beobachtungszeile.hpp"
#include "diagnose/portlage.hpp"
#include "model/beobachtungen.hpp"
#include "model/ereignis.hpp"
#include "model/firewall_befund.hpp"
#include "model/tarvok_test.hpp"
#include "model/uhr.hpp"
#include "platform/ipv4_adresse.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tarvok {

// How long nothing may arrive before the line names the likely causes.
inline constexpr double RUHEZEIT = 20.0; // seconds

// The lines change at most this often, so that they read calmly under a
// flood of traffic and while the kit's keys are pressed.
inline constexpr double ZEILENABSTAND = 1.0; // seconds

// What the diagnosis shows now, and when to ask again.
struct Diagnoseanzeige {
    // The line below the server details: empty until the server is ready.
    std::string beobachtungen{};
    // The line below the next step: empty while no kit is bound.
    std::string bausatz{};
    // When the lines may change by time alone (the rest of their second,
    // the end of the quiet time, the kit's "vor 3 s"); nothing: only an
    // event changes them.
    std::optional<double> wieder_um{};

    bool operator==(const Diagnoseanzeige&) const = default;
};

// What Windows' firewall is to be read for: the networks the station
// serves, by the PC's address on each (the PC-IP's first), and whether a
// firewall sentence could be shown now. While a kit's test runs (the kit
// bound and connected) nothing needs reading.
struct Firewallfrage {
    std::vector<Ipv4Adresse> adressen{};
    bool gefragt = false;

    bool operator==(const Firewallfrage&) const = default;
};

// What the station says beside the test's own texts, as one piece: it
// takes the window's events and its clock and answers "this line now,
// look again at T". The window only shows what it says.
//
// Threads: the window's alone.
class Diagnose {
public:
    explicit Diagnose(Uhr uhr);

    // Every event the window takes, in the queue's order.
    void aufnehmen(const Ereignis& ereignis);
    // The server's start failure has its box; the line only counts after it.
    void serverfehler_gezeigt();
    // The passed test's row could not be written, or now was.
    void nicht_gespeichert(Ungespeichert grund);
    void gespeichert();

    // The lines now. Calling it is what shows them: a line that changed
    // less than ZEILENABSTAND after the last change it answered comes with
    // the next call after that.
    Diagnoseanzeige anzeige();

    Firewallfrage firewall_frage() const;

    // Which of the server's ports is lost now; the window's status line
    // says so.
    const Portlage& ports() const { return ports_; }

private:
    Diagnoseanzeige berechnen(double jetzt) const;
    bool kit_verbunden() const;

    Uhr uhr_;
    bool fehler_ = false;
    std::optional<Ipv4Adresse> pc_ip_;
    // Since when no kit has been bound: the server's readiness or the last
    // discarded test; nothing until the server is ready.
    std::optional<double> ohne_geraet_seit_;
    std::optional<TARVOKTest> test_;
    Beobachtungen gesehen_;
    FirewallLesung firewall_;
    std::optional<Ungespeichert> ungespeichert_;
    Portlage ports_;

    Diagnoseanzeige gezeigt_;
    std::optional<double> gezeigt_um_;
};

} // namespace tarvok
