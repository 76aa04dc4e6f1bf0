#include "hilfen/ipv4_ausgabe.hpp"
#include "platform/ipv4_adresse.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace tarvok;

namespace {

// An address written in the source is read while the program is built.
static_assert(Ipv4Adresse("10.77.0.1").zahl() == 0x0A4D0001);
static_assert(Ipv4Adresse("10.1") == Ipv4Adresse(0x0A000001));

struct Klassisch {
    const char* text;
    std::optional<std::uint32_t> wert;
};

class KlassischeSchreibweise : public testing::TestWithParam<Klassisch> {};

TEST_P(KlassischeSchreibweise, WieInetAton) {
    const auto gelesen = Ipv4Adresse::lesen(GetParam().text);
    EXPECT_EQ(gelesen ? std::optional(gelesen->zahl()) : std::nullopt, GetParam().wert);
}

INSTANTIATE_TEST_SUITE_P(
    Formen, KlassischeSchreibweise,
    testing::Values(Klassisch{"192.168.1.50", 0xC0A80132}, Klassisch{"10.1", 0x0A000001},
                    Klassisch{"10.0.1", 0x0A000001}, Klassisch{"10.1.513", 0x0A010201},
                    Klassisch{"167772161", 0x0A000001}, Klassisch{"0x0A.0.0.1", 0x0A000001},
                    Klassisch{"012.0.0.1", 0x0A000001}, Klassisch{"0xc0.0250.1.0x32", 0xC0A80132},
                    Klassisch{"0", 0}, Klassisch{"255.255.255.255", 0xFFFFFFFF}, Klassisch{"4294967295", 0xFFFFFFFF},
                    Klassisch{"4294967296", std::nullopt}, Klassisch{"256.0.0.1", std::nullopt},
                    Klassisch{"10.16777216", std::nullopt}, Klassisch{"10.0.65536", std::nullopt},
                    Klassisch{"08.0.0.1", std::nullopt}, Klassisch{"0x", std::nullopt},
                    Klassisch{"1.2.3.", std::nullopt}, Klassisch{".1.2.3", std::nullopt},
                    Klassisch{"", std::nullopt}, Klassisch{"+1.2.3.4", std::nullopt},
                    Klassisch{"1.2.3.4 ", std::nullopt}, Klassisch{"0x1g", std::nullopt}));

// Whatever form it was read in, an address is written as the system writes
// it: four decimal parts.
TEST(Ipv4Text, ImmerVierDezimaleTeile) {
    EXPECT_EQ(Ipv4Adresse::lesen("10.77.0.1"), Ipv4Adresse(0x0A4D0001));
    EXPECT_EQ(Ipv4Adresse(0x0A4D0001).text(), "10.77.0.1");
    EXPECT_EQ(Ipv4Adresse::lesen("10.1")->text(), "10.0.0.1");
    EXPECT_EQ(Ipv4Adresse::lesen("0xc0.0250.1.0x32")->text(), "192.168.1.50");
    EXPECT_EQ(Ipv4Adresse().text(), "0.0.0.0");
    EXPECT_EQ(Ipv4Adresse(0xFFFFFFFF).text(), "255.255.255.255");
}

TEST(IstPrivat, NurDieDreiPrivatenBereiche) {
    for (const char* ip : {"10.0.0.1", "10.8.0.2", "192.168.178.40", "172.16.0.1", "172.31.255.255"}) {
        EXPECT_TRUE(Ipv4Adresse::lesen(ip)->ist_privat()) << ip;
    }
    for (const char* ip : {"100.64.1.1", "101.2.3.4", "172.15.0.1", "172.32.0.1", "192.169.0.1", "203.0.113.5"}) {
        EXPECT_FALSE(Ipv4Adresse::lesen(ip)->ist_privat()) << ip;
    }
    // No address at all, so never private and never chosen.
    for (const char* text : {"172.", "172.x.0.1", "172..0.1", "1720.16.0.1", "172.1600000000000000000000.0.1"}) {
        EXPECT_FALSE(Ipv4Adresse::lesen(text)) << text;
    }
    // A leading 0 is octal, as inet_aton reads it: 172.14.0.1. The system
    // never writes an address so; to the rule below on its text, "016"
    // would have been 16.
    EXPECT_EQ(Ipv4Adresse::lesen("172.016.0.1"), Ipv4Adresse("172.14.0.1"));
    EXPECT_FALSE(Ipv4Adresse("172.14.0.1").ist_privat());
}

// The rule as it was written for the text of an address: "10." or
// "192.168." in front, or "172." and a second part of 16 to 31.
bool privat_nach_dem_text(const std::string& ip) {
    if (ip.starts_with("10.") || ip.starts_with("192.168.")) {
        return true;
    }
    if (!ip.starts_with("172.")) {
        return false;
    }
    const int zweites = std::stoi(ip.substr(4, ip.find('.', 4) - 4));
    return zweites >= 16 && zweites <= 31;
}

// The answer depends on the first two bytes only: all of them, with a few
// endings each, give the same answers on the number as on the text.
TEST(IstPrivat, WieDieRegelAufDemTextFuerJedeAdresse) {
    for (std::uint32_t vorne = 0; vorne <= 0xFFFF; ++vorne) {
        for (const std::uint32_t hinten : {0x0000u, 0x0001u, 0x0A0Bu, 0xFFFFu}) {
            const Ipv4Adresse a((vorne << 16) | hinten);
            ASSERT_EQ(a.ist_privat(), privat_nach_dem_text(a.text())) << a.text();
        }
    }
}

TEST(Ipv4Adresse, LoopbackUndLinkLokal) {
    EXPECT_TRUE(Ipv4Adresse("127.0.0.1").ist_loopback());
    EXPECT_TRUE(Ipv4Adresse("127.0.1.1").ist_loopback());
    EXPECT_TRUE(Ipv4Adresse("127.255.255.255").ist_loopback());
    EXPECT_FALSE(Ipv4Adresse("128.0.0.1").ist_loopback());
    EXPECT_FALSE(Ipv4Adresse("126.255.255.255").ist_loopback());
    EXPECT_TRUE(Ipv4Adresse("169.254.0.1").ist_link_lokal());
    EXPECT_TRUE(Ipv4Adresse("169.254.255.254").ist_link_lokal());
    EXPECT_FALSE(Ipv4Adresse("169.253.0.1").ist_link_lokal());
    EXPECT_FALSE(Ipv4Adresse("169.255.0.1").ist_link_lokal());
}

// The order of the texts, character by character, not of the numbers.
TEST(Ipv4Adresse, Textreihenfolge) {
    std::vector<Ipv4Adresse> adressen = {"192.168.1.3", "203.0.113.5", "192.168.1.20", "10.0.0.7", "172.20.1.1",
                                         "9.1.1.1", "100.64.1.1"};
    std::ranges::sort(adressen, in_textreihenfolge);
    const std::vector<Ipv4Adresse> erwartet = {"10.0.0.7", "100.64.1.1", "172.20.1.1", "192.168.1.20",
                                               "192.168.1.3", "203.0.113.5", "9.1.1.1"};
    EXPECT_EQ(adressen, erwartet);
}

} // namespace
