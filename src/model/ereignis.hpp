#pragma once

#include "model/beobachtungen.hpp"
#include "model/firewall_befund.hpp"
#include "model/tarvok_test.hpp"
#include "platform/ipv4_adresse.hpp"

#include <memory>
#include <optional>
#include <string>

namespace tarvok {

// The kinds of event, each written only here, so that a misspelt kind does
// not compile. Beside each, the data items of Ereignis it sets.
namespace ereignisart {
inline constexpr char SERVER_BEREIT[] = "server_bereit";             // ip, adresse, tcp_port, udp_port
// The server moved to another of the computer's addresses; only after
// SERVER_BEREIT.
inline constexpr char SERVER_ADRESSE_GEAENDERT[] = "server_adresse_geaendert"; // ip, adresse, tcp_port, udp_port
inline constexpr char SERVER_FEHLER[] = "server_fehler";             // fehler
// A listening port of the running server was lost (its socket failed) and
// is being opened anew: tcp_port or udp_port names it, fehler is the
// system's text of the last failure. It comes again when that text changed.
inline constexpr char PORT_VERLOREN[] = "port_verloren"; // fehler, tcp_port or udp_port
// That port is open again.
inline constexpr char PORT_WIEDER_OFFEN[] = "port_wieder_offen"; // tcp_port or udp_port
inline constexpr char TEST_GESTARTET[] = "test_gestartet";           // test
inline constexpr char WEITERES_GERAET[] = "weiteres_geraet";         // -
inline constexpr char TEST_AKTUALISIERT[] = "test_aktualisiert";     // test
inline constexpr char TEST_ERFOLGREICH[] = "test_erfolgreich";       // test
inline constexpr char TEST_ZURUECKGESETZT[] = "test_zurueckgesetzt"; // -
inline constexpr char TEST_UMGEZOGEN[] = "test_umgezogen";           // test, at its device's new address
// What the server saw of the network; at most about once a second.
inline constexpr char BEOBACHTUNGEN[] = "beobachtungen"; // beobachtungen
// What Windows says of its firewall for the networks the station serves,
// when that changed.
inline constexpr char FIREWALL_BEFUND[] = "firewall_befund"; // firewall
} // namespace ereignisart

// What the background threads tell the window. art is one of the kinds
// above; the data items a kind does not set stay empty.
struct Ereignis {
    std::string art{};
    std::optional<TARVOKTest> test{};
    std::string ip{};
    // The PC-IP itself, beside its text as the window shows it (a
    // configured address as it was typed).
    Ipv4Adresse adresse{};
    int tcp_port = 0;
    int udp_port = 0;
    std::string fehler{};
    // Shared, as it is never changed once posted: the record is large and
    // would otherwise make every event in the queue large.
    std::shared_ptr<const Beobachtungen> beobachtungen{};
    std::shared_ptr<const FirewallLesung> firewall{};
};

} // namespace tarvok
