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
    FirewallBefund firewall{};            // what Windows says of its firewall (Windows only)
    std::optional<std::string> geraet_ip{}; // the bound kit's address, while its test is shown
    // Since the server became ready, or since the last test was discarded.
    double sekunden_ohne_geraet = 0;
    // While the bound kit's passed test is not saved.
    std::optional<Ungespeichert> ungespeichert{};
};

// How long nothing may arrive before the line names the likely causes.
inline constexpr double RUHEZEIT = 20.0; // seconds

// The line of small text below the server details: what the station has
// seen since the start and, where the counts point to one, the likely
// reason why no kit is found (or why a bound kit's commands do not count);
// for a bound kit whose passed test is not saved, that and how to save it.
std::string beobachtungszeile(const Beobachtungen& gesehen, const Serverlage& lage);

} // namespace tarvok
