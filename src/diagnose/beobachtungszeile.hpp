#pragma once

#include "model/beobachtungen.hpp"
#include "model/firewall_befund.hpp"

#include <optional>
#include <string>

namespace tarvok {

// Why the bound kit's passed test is not in the protocol yet: its row
// could not be written.
struct Ungespeichert {
    std::string datei{};         // the protocol file's name
    bool anderswo_offen = false; // another program holds it open and keeps the row out
};

// What the window knows beyond the counts when it words them.
struct Serverlage {
    bool fehler = false;                  // a start failure is shown
    FirewallLesung firewall{};            // what Windows says of its firewall (Windows only)
    std::optional<std::string> geraet_ip{}; // the bound kit's address, while its test is shown
    // The quiet time has passed since the server became ready or the last
    // test was discarded.
    bool ruhezeit_vorbei = false;
    // While the bound kit's passed test is not saved.
    std::optional<Ungespeichert> ungespeichert{};
    // While a port of the running server is lost: why, and what cannot
    // happen meanwhile.
    std::optional<std::string> verlorene_ports{};
};

// Whether the bound kit at geraet_ip has reached the station by TCP: it
// connected since the start, or sent a line.
bool geraet_verbunden(const Beobachtungen& gesehen, const std::string& geraet_ip);

// The line of small text below the server details: what the station has
// seen since the start and, where the counts point to one, the likely
// reason why no kit is found (or why a bound kit does not connect, or its
// commands do not count); for a bound kit whose passed test is not saved,
// that and how to save it.
std::string beobachtungszeile(const Beobachtungen& gesehen, const Serverlage& lage);

} // namespace tarvok
