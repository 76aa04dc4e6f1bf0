#pragma once

#include "discovery/dienst_beschreibung.hpp"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Hand-written packets for the mDNS tests: every byte placed explicitly,
// so the tests do not trust the writer they check.
class Bytes {
public:
    std::vector<std::uint8_t> b;

    std::size_t pos() const { return b.size(); }
    Bytes& u8(std::uint8_t x) {
        b.push_back(x);
        return *this;
    }
    Bytes& u16(std::uint16_t x) { return u8(static_cast<std::uint8_t>(x >> 8)).u8(static_cast<std::uint8_t>(x)); }
    Bytes& u32(std::uint32_t x) { return u16(static_cast<std::uint16_t>(x >> 16)).u16(static_cast<std::uint16_t>(x)); }
    Bytes& roh(std::initializer_list<std::uint8_t> xs) {
        b.insert(b.end(), xs);
        return *this;
    }
    Bytes& text(std::string_view s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // Length-prefixed labels, without the terminating zero.
    Bytes& labels(std::initializer_list<std::string_view> ls) {
        for (const auto l : ls) {
            u8(static_cast<std::uint8_t>(l.size())).text(l);
        }
        return *this;
    }
    Bytes& zeiger(std::size_t ziel) { return u16(static_cast<std::uint16_t>(0xC000 | ziel)); }
    Bytes& kopf(std::uint16_t id, std::uint16_t flags, std::uint16_t qd, std::uint16_t an, std::uint16_t ns,
                std::uint16_t ar) {
        return u16(id).u16(flags).u16(qd).u16(an).u16(ns).u16(ar);
    }
    // Type, class, TTL and data length of a record.
    Bytes& rr(std::uint16_t typ, std::uint16_t klasse, std::uint32_t ttl, std::uint16_t laenge) {
        return u16(typ).u16(klasse).u32(ttl).u16(laenge);
    }
};

inline constexpr const char* BESCHREIBUNG = "TARVOK Selbsttest fuer Bausatzempfaenger";

// The service as the program registers it, on host "tarvokpc", 10.77.0.1.
inline tarvok::DienstBeschreibung withrottle_dienst() {
    return {
        .typ = "_withrottle._tcp.local.",
        .name = "TARVOK-Selbsttest._withrottle._tcp.local.",
        .server = "tarvokpc.local.",
        .adresse = tarvok::Ipv4Adresse(0x0A4D0001),
        .port = 12090,
        .eigenschaften = {{"version", "2.0"}, {"description", BESCHREIBUNG}},
    };
}
