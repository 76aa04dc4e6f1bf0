// What the running server counts of the network, through real sockets on
// the test LAN: the announcement port, throttle connections and DNS-SD
// queries, and the stretch of time of the current test.

#include "discovery/mdns_ablauf.hpp"
#include "discovery/mdns_nachricht.hpp"
#include "hilfen/ereignisse.hpp"
#include "hilfen/netz_namensraum.hpp"
#include "hilfen/throttle_client.hpp"
#include "server/selbsttest_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using namespace std::chrono_literals;
using namespace tarvok;

namespace {

constexpr const char* MAC = "00:1A:2B:3C:4D:5E";

std::vector<Ipv4Adresse> nur(const std::string& adresse) { return {Ipv4Adresse::lesen(adresse).value()}; }

class Beobachtung : public testing::Test {
protected:
    EreignisQueue queue;
    TARVOKSelbsttestServer server{queue, ServerOptionen{.server_ip = testnetz::PC_IP}};

    void SetUp() override {
        server.starten();
        ASSERT_EQ(arten(alle_ereignisse(queue)), std::vector<std::string>{ereignisart::SERVER_BEREIT});
    }

    // Reports come about once a second; this waits for the one wanted.
    Beobachtungen abwarten(const std::function<bool(const Beobachtungen&)>& fertig) {
        const auto b = beobachtungen_abwarten(queue, fertig);
        EXPECT_TRUE(b && fertig(*b)) << "no such report within the limit";
        return b.value_or(Beobachtungen{});
    }

    static void datagramm(const std::string& text) {
        Socket kit = Socket::udp();
        kit.binden({testnetz::KIT_IP, 0});
        kit.senden_an(text, {testnetz::PC_IP, UDP_PORT});
    }
};

TEST_F(Beobachtung, AnmeldeportZaehltJedeArtUndDerTestabschnittBeginntMitDerBindung) {
    // The first report comes a second after the start, by when the
    // listener has long bound its port.
    abwarten([](const Beobachtungen&) { return true; });
    datagramm("HALLO 00:1A:2B:3C:4D:5E");
    datagramm("TARVOK ohne Adresse");
    auto b = abwarten([](const Beobachtungen& b) { return b.seit_start.ohne_mac + b.seit_start.ohne_produktwort == 2; });
    EXPECT_EQ(b.seit_start.ohne_mac, 1u);
    EXPECT_EQ(b.seit_start.ohne_produktwort, 1u);
    EXPECT_EQ(b.seit_start.unbrauchbar_von.adressen, nur(testnetz::KIT_IP));
    EXPECT_EQ(b.seit_start.anmeldungen, 0u);
    EXPECT_EQ(b.seit_testbeginn, b.seit_start);

    // The announcement that binds the kit counts in its test's stretch,
    // which begins with it.
    datagramm(std::string("TARVOK ") + MAC);
    b = abwarten([](const Beobachtungen& b) { return b.seit_start.anmeldungen == 1; });
    ASSERT_TRUE(server.aktiver_test_kopie());
    EXPECT_EQ(b.seit_testbeginn.anmeldungen, 1u);
    EXPECT_EQ(b.seit_testbeginn.anmeldung_von.adressen, nur(testnetz::KIT_IP));
    EXPECT_EQ(b.seit_testbeginn.ohne_mac + b.seit_testbeginn.ohne_produktwort, 0u);
    EXPECT_EQ(b.seit_start.ohne_mac, 1u);

    // A repeated announcement of the bound kit counts; another test does
    // not begin.
    datagramm(std::string("TARVOK ") + MAC);
    b = abwarten([](const Beobachtungen& b) { return b.seit_start.anmeldungen == 2; });
    EXPECT_EQ(b.seit_testbeginn.anmeldungen, 2u);

    server.test_zuruecksetzen();
    b = abwarten([](const Beobachtungen& b) { return b.seit_testbeginn == Zaehlung{}; });
    EXPECT_EQ(b.seit_start.anmeldungen, 2u);
}

TEST_F(Beobachtung, VerbindungenBegruessungenUebernahmenUndBefehleVonAnderenAdressen) {
    server.test_starten(MAC, testnetz::KIT_IP);
    ThrottleClient fremd; // from 127.0.0.1
    ASSERT_EQ(fremd.zeilen_lesen(7).size(), 7u);
    fremd.senden("NTARVOK\nM0+S3<;>S3\n");
    ASSERT_EQ(fremd.zeilen_lesen(32).size(), 32u);
    fremd.senden("M0A*<;>X\nM0A*<;>qV\n*\n");
    ASSERT_EQ(fremd.zeilen_lesen(1).size(), 1u); // the qV answer: both lines are handled
    ThrottleClient kit(testnetz::KIT_IP, testnetz::PC_IP);
    ASSERT_EQ(kit.zeilen_lesen(7).size(), 7u);
    kit.senden("M0A*<;>X\n");

    const auto b = abwarten([](const Beobachtungen& b) { return b.seit_start.verbindungen == 2; });
    const Zaehlung& z = b.seit_testbeginn;
    EXPECT_EQ(z.verbindungen, 2u);
    EXPECT_EQ(z.verbindung_von.adressen, (std::vector<Ipv4Adresse>{nur(testnetz::KIT_IP)[0], "127.0.0.1"}));
    EXPECT_EQ(z.begruessungen, 2u);
    EXPECT_EQ(z.uebernahmen, 1u);
    // Only action lines, and only those not from the bound kit.
    EXPECT_EQ(z.fremde_aktionen, 2u);
    EXPECT_EQ(z.fremde_von.adressen, nur("127.0.0.1"));
}

MdnsNachricht frage(const std::string& name, std::uint16_t typ) {
    MdnsNachricht n;
    n.id = 0x4242;
    n.fragen.push_back({name_aus_text(name), typ, DNS_KLASSE_IN, false});
    return n;
}

std::string_view als_text(const std::vector<std::uint8_t>& b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

TEST_F(Beobachtung, DnsSdAnfragenNachUnseremDienstUndGesendeteAntworten) {
    auto b = abwarten([](const Beobachtungen& b) { return !b.dienstname.empty(); });
    EXPECT_EQ(b.dienstname, "TARVOK-Selbsttest");
    EXPECT_NE(std::ranges::find(b.schnittstellen, nur(testnetz::PC_IP)[0]), b.schnittstellen.end());

    // A plain resolver on the kit's address: a question for another
    // service first (not ours, not counted), then two for ours.
    Socket resolver = Socket::udp();
    resolver.binden({testnetz::KIT_IP, 0});
    for (const auto& [name, typ] : std::vector<std::pair<std::string, std::uint16_t>>{
             {"_http._tcp.local", dns_typ::PTR},
             {"_withrottle._tcp.local", dns_typ::PTR},
             {"TARVOK-Selbsttest._withrottle._tcp.local", dns_typ::SRV}}) {
        resolver.senden_an(als_text(mdns_nachricht_schreiben(frage(name, typ))), {testnetz::PC_IP, MDNS_PORT});
    }
    b = abwarten([](const Beobachtungen& b) { return b.seit_start.dnssd_anfragen >= 2; });
    EXPECT_EQ(b.seit_start.dnssd_anfragen, 2u);
    EXPECT_EQ(b.seit_start.anfrage_von.adressen, nur(testnetz::KIT_IP));

    // Once the name is ours the service is announced: our answers go out.
    b = abwarten([](const Beobachtungen& b) { return b.seit_start.dnssd_antworten > 0; });
    EXPECT_GT(b.seit_start.dnssd_antworten, 0u);
}

} // namespace
