#pragma once

#include "model/beobachtungen.hpp"
#include "model/firewall_befund.hpp"

#include <optional>
#include <string>

namespace tarvok {

// What the window knows beyond the counts when it words them.
struct Serverlage {
    bool fehler = false;                  // a start failure is shown
    FirewallBefund firewall{};            // what Windows says of its firewall (Windows only)
    std::optional<std::string> geraet_ip{}; // the bound kit's address, while its test is shown
    // Since the server became ready, or since the last test was discarded.
    double sekunden_ohne_geraet = 0;
};

// How long nothing may arrive before the line names the likely causes.
inline constexpr double RUHEZEIT = 20.0; // seconds

// The line of small text below the server details: what the station has
// seen since the start and, where the counts point to one, the likely
// reason why no kit is found (or why a bound kit's commands do not count).
std::string beobachtungszeile(const Beobachtungen& gesehen, const Serverlage& lage);

} // namespace tarvok
