#include "hilfen/ereignisse.hpp"
#include "hilfen/netz_namensraum.hpp"
#include "server/selbsttest_server.hpp"

#include <gtest/gtest.h>

#include <thread>

#ifdef __linux__
#  include <arpa/inet.h>
#  include <linux/if_packet.h>
#  include <net/ethernet.h>
#  include <net/if.h>
#  include <sys/socket.h>
#  include <unistd.h>

#  include <array>
#  include <cstring>
#endif

using namespace std::chrono;
using namespace tarvok;

namespace {

#ifdef __linux__

// A datagram as a kit sends it before it has an address (like a DHCP
// client): from 0.0.0.0 to 255.255.255.255, put out on the kit's side of the
// test LAN as a raw frame, since no socket may send from 0.0.0.0.
void von_nulladresse_rundrufen(const std::string& text, std::uint16_t port = UDP_PORT) {
    std::vector<unsigned char> paket(28 + text.size());
    const auto laenge = static_cast<std::uint16_t>(paket.size());
    paket[0] = 0x45; // IPv4, 20 bytes of header
    paket[2] = static_cast<unsigned char>(laenge >> 8);
    paket[3] = static_cast<unsigned char>(laenge);
    paket[8] = 64;  // TTL
    paket[9] = 17;  // UDP
    std::memset(&paket[16], 0xFF, 4); // to 255.255.255.255, from 0.0.0.0
    std::uint32_t summe = 0;
    for (int i = 0; i < 20; i += 2) {
        summe += static_cast<std::uint32_t>(paket[i] << 8 | paket[i + 1]);
    }
    while (summe >> 16) {
        summe = (summe & 0xFFFF) + (summe >> 16);
    }
    paket[10] = static_cast<unsigned char>(~summe >> 8);
    paket[11] = static_cast<unsigned char>(~summe);
    const std::uint16_t udp_laenge = laenge - 20;
    const std::array<std::uint16_t, 3> udp_kopf = {68, port, udp_laenge}; // checksum 0: none
    for (std::size_t i = 0; i < udp_kopf.size(); ++i) {
        paket[20 + 2 * i] = static_cast<unsigned char>(udp_kopf[i] >> 8);
        paket[21 + 2 * i] = static_cast<unsigned char>(udp_kopf[i]);
    }
    std::memcpy(&paket[28], text.data(), text.size());

    const int fd = ::socket(AF_PACKET, SOCK_DGRAM, htons(ETH_P_IP));
    ASSERT_GE(fd, 0) << std::strerror(errno);
    sockaddr_ll ziel{};
    ziel.sll_family = AF_PACKET;
    ziel.sll_protocol = htons(ETH_P_IP);
    ziel.sll_ifindex = static_cast<int>(::if_nametoindex("tnet1"));
    ziel.sll_halen = 6;
    std::memset(ziel.sll_addr, 0xFF, 6);
    const auto gesendet =
        ::sendto(fd, paket.data(), paket.size(), 0, reinterpret_cast<const sockaddr*>(&ziel), sizeof ziel);
    ::close(fd);
    ASSERT_EQ(gesendet, static_cast<ssize_t>(paket.size())) << std::strerror(errno);
}

#endif

class Anmeldung : public testing::Test {
protected:
    EreignisQueue queue;
    TARVOKSelbsttestServer server{queue};
    std::thread empfaenger;

    void starten() {
        empfaenger = std::thread([this] { server.udp_empfaenger(); });
        std::this_thread::sleep_for(milliseconds(100)); // until the port is bound
    }

    void TearDown() override {
        server.stoppen();
        if (empfaenger.joinable()) {
            empfaenger.join();
        }
    }

    static void senden(const std::string& text, Ipv4Adresse ziel = testnetz::PC_IP,
                       Ipv4Adresse von = testnetz::KIT_IP) {
        Socket kit = Socket::udp();
        kit.broadcast_erlauben();
        kit.binden({von, 0});
        kit.senden_an(text, {ziel, UDP_PORT});
    }
};

TEST_F(Anmeldung, GueltigeAnmeldungStartetDenTestMitDerAbsenderadresse) {
    starten();
    senden("TARVOK 00-1a-2b-3c-4d-5e 10.1.2.3");
    const auto e = ereignisse_abwarten(queue, [](const auto& bisher) { return !bisher.empty(); });
    ASSERT_EQ(arten(e), std::vector<std::string>{ereignisart::TEST_GESTARTET});
    EXPECT_EQ(e[0].test->mac, "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(e[0].test->ip, testnetz::KIT_IP);
}

TEST_F(Anmeldung, AuchRundrufeKommenAn) {
    starten();
    senden("tarvok 00:1A:2B:3C:4D:5E", "10.77.0.255");
    EXPECT_EQ(arten(ereignisse_abwarten(queue, [](const auto& bisher) { return !bisher.empty(); })),
              std::vector<std::string>{ereignisart::TEST_GESTARTET});
}

TEST_F(Anmeldung, UngueltigeDatagrammeWerdenStillVerworfen) {
    starten();
    for (const char* text : {"00:1A:2B:3C:4D:5E", "TARVOK", "", "\xFF\xFE"}) {
        senden(text);
    }
    senden("TARVOK " + std::string(65000, 'x'));
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_TRUE(alle_ereignisse(queue).empty());
}

TEST_F(Anmeldung, GebundenesGeraetVonNeuerAdresseNimmtDenTestMit) {
    starten();
    senden("TARVOK 00:1A:2B:3C:4D:5E");
    senden("TARVOK 00:1A:2B:3C:4D:5E", "127.0.0.1", "127.0.0.1");
    const auto e = ereignisse_abwarten(queue, [](const auto& bisher) { return bisher.size() >= 2; });
    ASSERT_EQ(arten(e), (std::vector<std::string>{ereignisart::TEST_GESTARTET, ereignisart::TEST_UMGEZOGEN}));
    EXPECT_EQ(e[1].test->ip, "127.0.0.1");
}

#ifdef __linux__

TEST_F(Anmeldung, AnmeldungVonNullAdresseBindetKeinenTest) {
    starten();
    von_nulladresse_rundrufen("TARVOK 00:1A:2B:3C:4D:5E");
    // The control: the same frame to another port arrives, so the one
    // above did reach the PC.
    Socket kontrolle = Socket::udp();
    kontrolle.broadcast_erlauben();
    kontrolle.binden({"0.0.0.0", UDP_PORT + 1});
    kontrolle.zeitlimit_setzen(milliseconds(1000));
    von_nulladresse_rundrufen("TARVOK 00:1A:2B:3C:4D:5E", UDP_PORT + 1);
    std::array<char, 64> puffer;
    Endpunkt absender;
    ASSERT_TRUE(kontrolle.empfangen_von(puffer, absender));
    EXPECT_EQ(absender.ip, Ipv4Adresse());

    senden("TARVOK 00:1A:2B:3C:4D:5E");
    const auto e = ereignisse_abwarten(queue, [](const auto& bisher) { return !bisher.empty(); });
    ASSERT_EQ(arten(e), std::vector<std::string>{ereignisart::TEST_GESTARTET});
    EXPECT_EQ(e[0].test->ip, testnetz::KIT_IP);
}

#endif

TEST_F(Anmeldung, BelegterPortMeldetDenSystemtext) {
    Socket belegt = Socket::udp();
    belegt.binden({"0.0.0.0", UDP_PORT});
    starten();
    const auto e = ereignisse_abwarten(queue, [](const auto& bisher) { return !bisher.empty(); });
    ASSERT_EQ(arten(e), std::vector<std::string>{ereignisart::SERVER_FEHLER});
#ifdef _WIN32
    EXPECT_TRUE(e[0].fehler.starts_with("Der UDP-Port 51289 konnte nicht geöffnet werden:\n[WinError ")) << e[0].fehler;
#else
    EXPECT_EQ(e[0].fehler, "Der UDP-Port 51289 konnte nicht geöffnet werden:\n[Errno 98] Address already in use");
#endif
    empfaenger.join(); // the listener ends by itself after reporting
}

TEST_F(Anmeldung, StopBeendetDenEmpfaengerSofort) {
    starten();
    const auto vorher = steady_clock::now();
    server.stoppen();
    empfaenger.join();
    EXPECT_LT(steady_clock::now() - vorher, milliseconds(1500));
}

} // namespace
