#pragma once

#include "discovery/dienst_beschreibung.hpp"
#include "discovery/mdns_nachricht.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace tarvok {

// Lifetimes as RFC 6762 recommends: records naming a host (SRV, A, NSEC)
// 120 s, those naming none (PTR, TXT) 75 minutes.
inline constexpr std::uint32_t TTL_HOST = 120;
inline constexpr std::uint32_t TTL_OHNE_HOST = 4500;

// The records we publish for one service, in this order: each after the
// record that points at its name (a PTR at its target, an SRV at its
// host), the order in which a client that reads a packet front to back
// needs them.
enum EintragsNummer : std::size_t {
    E_TYPLISTE_PTR, // _services._dns-sd._udp.local. -> service type
    E_INSTANZ_PTR,  // service type -> instance
    E_SRV,          // instance -> host, port
    E_TXT,          // instance -> entries
    E_A,            // host -> address (on each interface its own)
    E_RECHNER_NSEC, // host: only A exists
    E_INSTANZ_NSEC, // instance: only SRV and TXT exist
    E_ANZAHL
};

struct VeroeffentlichterEintrag {
    MdnsEintrag eintrag; // with its full TTL; cache_leeren marks a unique record
    // Sent along as additional records when this one is an answer.
    std::vector<std::size_t> zusaetze;
    // The records of the name this one points at: in every packet they come
    // after it, answers and additional records read as one list. The kit's
    // client takes an address only for a host that an SRV before it named.
    std::vector<std::size_t> nennt;
    // Announced, and in the goodbye; otherwise only ever an answer.
    bool angekuendigt = true;
    // An NSEC that answers questions for the types its name lacks
    // (RFC 6762 6.1); otherwise only questions for itself.
    bool verneint = false;
};

// The service's name parts, checked for the wire.
struct DienstNamen {
    DnsName typ;         // _withrottle._tcp.local
    std::string instanz; // the instance label as registered
    DnsName rechner;     // <host>.local
};

// Throws std::invalid_argument when a name does not fit DNS (labels over
// 63 bytes, an instance name that does not end in the type, a TXT entry
// over 255 bytes) or is not under "local.".
DienstNamen dienst_namen(const DienstBeschreibung& dienst);

DnsName instanz_name(const DienstNamen& namen, const std::string& label);

// The records for the service published under instanz_label.
std::vector<VeroeffentlichterEintrag> dienst_eintraege(const DienstBeschreibung& dienst, const DienstNamen& namen,
                                                        const std::string& instanz_label);

// The label after the n-th conflict: "Name (2)", "Name (3)", ... shortened
// (at a UTF-8 character boundary) so that it stays within 63 bytes.
std::string ersatz_label(const std::string& label, int nummer);

} // namespace tarvok
