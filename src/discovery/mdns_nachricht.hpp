#pragma once

#include "platform/ipv4_adresse.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The DNS message as multicast DNS uses it (RFC 1035 wire format with the
// mDNS meaning of the top class bit), and its reading and writing. Pure
// functions of bytes: no sockets, no clock, so the parser can be fed any
// bytes at all.
namespace tarvok {

namespace dns_typ {
inline constexpr std::uint16_t A = 1;
inline constexpr std::uint16_t PTR = 12;
inline constexpr std::uint16_t TXT = 16;
inline constexpr std::uint16_t AAAA = 28;
inline constexpr std::uint16_t SRV = 33;
inline constexpr std::uint16_t NSEC = 47;
inline constexpr std::uint16_t ANY = 255;
} // namespace dns_typ

inline constexpr std::uint16_t DNS_KLASSE_IN = 1;
inline constexpr std::uint16_t DNS_KLASSE_ANY = 255;

// Header flag bits.
inline constexpr std::uint16_t DNS_FLAG_ANTWORT = 0x8000;     // QR
inline constexpr std::uint16_t DNS_FLAG_AUTORITATIV = 0x0400; // AA
inline constexpr std::uint16_t DNS_FLAG_ABGESCHNITTEN = 0x0200; // TC
inline constexpr std::uint16_t DNS_FLAG_REKURSION = 0x0100;   // RD

// A domain name as its labels, without the empty root label. Labels keep
// their case; names compare without regard to ASCII case.
using DnsName = std::vector<std::string>;

// "_withrottle._tcp.local." -> {"_withrottle", "_tcp", "local"}. Splits at
// every dot; a trailing dot is optional.
DnsName name_aus_text(std::string_view text);
std::string name_als_text(const DnsName& name);
bool namen_gleich(const DnsName& a, const DnsName& b);

// The uncompressed wire form (length-prefixed labels and the zero byte).
std::vector<std::uint8_t> name_als_bytes(const DnsName& name);

// A name is usable on the wire: labels of 1 to 63 bytes, at most 255 bytes
// in wire form.
bool name_gueltig(const DnsName& name);

struct MdnsFrage {
    DnsName name;
    std::uint16_t typ = 0;
    std::uint16_t klasse = DNS_KLASSE_IN; // without the QU bit
    bool unicast_antwort = false;         // QU: the top bit of the class

    bool operator==(const MdnsFrage&) const = default;
};

// One resource record. rdata is held uncompressed: names inside PTR, SRV
// and NSEC data are expanded when read, so records from different packets
// compare byte by byte.
struct MdnsEintrag {
    DnsName name;
    std::uint16_t typ = 0;
    std::uint16_t klasse = DNS_KLASSE_IN; // without the cache-flush bit
    bool cache_leeren = false;            // the top bit of the class
    std::uint32_t ttl = 0;
    std::vector<std::uint8_t> rdata;

    bool operator==(const MdnsEintrag&) const = default;
};

struct MdnsNachricht {
    std::uint16_t id = 0;
    std::uint16_t flags = 0;
    std::vector<MdnsFrage> fragen;
    std::vector<MdnsEintrag> antworten;
    std::vector<MdnsEintrag> autoritaet;
    std::vector<MdnsEintrag> zusaetzlich;

    bool ist_antwort() const { return (flags & DNS_FLAG_ANTWORT) != 0; }
    bool abgeschnitten() const { return (flags & DNS_FLAG_ABGESCHNITTEN) != 0; }
    int opcode() const { return (flags >> 11) & 0x0F; }
    int rcode() const { return flags & 0x0F; }

    bool operator==(const MdnsNachricht&) const = default;
};

// Parses one datagram. Nothing for anything malformed: a short header or
// record, a count larger than what follows, a label over 63 bytes, a name
// over 255 bytes, a compression pointer that does not point backwards or
// leaves the packet, a reserved label type, or record data that does not
// fit its own length. Bytes after the last record are ignored.
std::optional<MdnsNachricht> mdns_nachricht_lesen(std::span<const std::uint8_t> daten);

// Writes the message; owner names are compressed, record data is written
// as held (uncompressed).
std::vector<std::uint8_t> mdns_nachricht_schreiben(const MdnsNachricht& nachricht);

// Record data of the types we publish.
std::vector<std::uint8_t> rdata_a(Ipv4Adresse adresse);
std::vector<std::uint8_t> rdata_ptr(const DnsName& ziel);
std::vector<std::uint8_t> rdata_srv(std::uint16_t prioritaet, std::uint16_t gewicht, std::uint16_t port,
                                    const DnsName& ziel);
// Each entry must be at most 255 bytes; no entries give the one empty
// string DNS-SD asks for.
std::vector<std::uint8_t> rdata_txt(const std::vector<std::string>& eintraege);
// NSEC as mDNS uses it: next name = own name, one window-0 bitmap of the
// given types (all below 256), without trailing zero bytes.
std::vector<std::uint8_t> rdata_nsec(const DnsName& name, const std::vector<std::uint16_t>& typen);

// Record data as read is sound for its type beyond what the parser checks:
// a TXT of one or more length-prefixed strings that fill it exactly, an
// AAAA of 16 bytes, an NSEC whose type bitmap blocks (window, length 1-32,
// bytes) fill the rest. Other types are taken as they are.
bool rdata_wohlgeformt(std::uint16_t typ, std::span<const std::uint8_t> rdata);

// Equal record data of the given type; names inside PTR, SRV and NSEC data
// compare without regard to ASCII case.
bool rdata_gleich(std::uint16_t typ, std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

} // namespace tarvok
