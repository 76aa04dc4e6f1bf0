#pragma once

#include "platform/ipv4_adresse.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvok {

// The addresses the computer's own host name resolves to; throws
// SystemFehler when there is no name or no resolution.
using Namensaufloesung = std::function<std::vector<Ipv4Adresse>()>;

// The computer's IPv4 addresses from the host-name look-up and the route
// probe, without loopback and link-local, each once, in text order
// (in_textreihenfolge). A failed look-up adds nothing.
std::vector<Ipv4Adresse> lokale_ipv4_adressen(const Namensaufloesung& namensadressen);

// The part of that which needs no network: from the addresses found, in any
// order and with repeats, those that are usable, each once, in text order.
std::vector<Ipv4Adresse> adressen_bereinigen(const std::vector<Ipv4Adresse>& gefunden);

// The first private address of the list, else its first address. Throws
// std::runtime_error with the operator's text when the list is empty.
Ipv4Adresse adresse_waehlen(const std::vector<Ipv4Adresse>& adressen);

// The server's address, and how the window shows it: a configured one as
// it was typed (trimmed), so 10.1 stays "10.1" there while DNS-SD carries
// 10.0.0.1; a chosen one written in full.
struct ServerAdresse {
    Ipv4Adresse adresse;
    std::string anzeige;

    bool operator==(const ServerAdresse&) const = default;
};

// Whether einstellung names the server's address (is not blank): then the
// server keeps that address, whatever the network does.
bool adresse_eingestellt(std::string_view einstellung);

// The configured address if einstellung is not blank (checked, shown as
// typed but trimmed), otherwise the automatic choice.
ServerAdresse server_ip_ermitteln(std::string_view einstellung, const Namensaufloesung& namensadressen);

// What the computer has after its interfaces or addresses changed.
struct Adresslage {
    // Every address of the computer, on every interface that is up,
    // multicast or not: an address is the computer's while it is here.
    std::vector<Ipv4Adresse> am_rechner;
    // What the start chooses from: the host name's addresses and the
    // default route's (lokale_ipv4_adressen).
    std::vector<Ipv4Adresse> quellen;
    // Those of the interfaces the mDNS responder serves.
    std::vector<Ipv4Adresse> mdns;
};

// After the computer's addresses changed: the address to use from then
// on, if not bisher. A configured address (einstellung not blank) stays.
// The address chosen at the start (vom_start) is taken again whenever the
// computer has it: while the WLAN reconnects the server may have moved to a
// virtual adapter, whose address would otherwise stay for good. Else
// bisher stays while the computer has it. Otherwise the choice of
// adresse_waehlen among the start's sources, of those the computer has
// (right after a change the name service may still know an old address);
// where they give none (the new network's default route may come a moment
// after its address), among the responder's interfaces; and where those
// have none either, bisher stays (it may come back).
std::optional<Ipv4Adresse> adresse_neu_waehlen(std::string_view einstellung, Ipv4Adresse bisher,
                                               Ipv4Adresse vom_start, const Adresslage& lage);

} // namespace tarvok
