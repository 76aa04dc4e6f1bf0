#pragma once

#include "model/bausatz_verlauf.hpp"
#include "platform/ipv4_adresse.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvok {

// The addresses something came from, the latest first. Bounded, so that a
// flood from many addresses cannot grow it; `weitere` says that older ones
// had to make room.
struct Absender {
    static constexpr std::size_t HOECHSTENS = 8;

    std::vector<Ipv4Adresse> adressen{};
    bool weitere = false;

    void merken(Ipv4Adresse adresse);

    bool operator==(const Absender&) const = default;
};

// What the server saw of the network in one stretch of time.
struct Zaehlung {
    // Datagrams on the announcement port, by what the listener made of
    // them: an announcement (MAC address and product word), or unusable
    // for want of a MAC address, or a MAC address without the product word.
    std::uint64_t anmeldungen = 0;
    Absender anmeldung_von{};
    std::uint64_t ohne_mac = 0;
    std::uint64_t ohne_produktwort = 0;
    Absender unbrauchbar_von{};

    // mDNS queries that ask for our service type or instance (probes of
    // the name are claims, not searches, and do not count), and the
    // responses that left our socket, announcements included.
    std::uint64_t dnssd_anfragen = 0;
    Absender anfrage_von{};
    std::uint64_t dnssd_antworten = 0;

    // Throttle connections: accepted, greeted in full, loco acquisitions,
    // and action lines from an address that is not the bound kit's (all
    // of them while no kit is bound).
    std::uint64_t verbindungen = 0;
    Absender verbindung_von{};
    std::uint64_t begruessungen = 0;
    std::uint64_t uebernahmen = 0;
    std::uint64_t fremde_aktionen = 0;
    Absender fremde_von{};

    bool operator==(const Zaehlung&) const = default;
};

// The server's picture of the network, as the window gets it.
struct Beobachtungen {
    Zaehlung seit_start{};
    // Since the active test was bound, or with no test bound since the
    // last one was discarded (or since the start).
    Zaehlung seit_testbeginn{};
    // Where the DNS-SD responder listens (one address per interface), and
    // the instance name it publishes: another than the configured one
    // after a name conflict.
    std::vector<Ipv4Adresse> schnittstellen{};
    std::string dienstname{};
    // What the bound kit sent since its test began; empty without a kit.
    BausatzVerlauf bausatz{};

    bool operator==(const Beobachtungen&) const = default;
};

} // namespace tarvok
