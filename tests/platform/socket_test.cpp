#include "hilfen/netz_namensraum.hpp"
#include "platform/socket.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

using namespace std::chrono;
using namespace tarvok;

namespace {

struct Paar {
    Socket lauscher = Socket::tcp();
    Socket client = Socket::tcp();
    Socket server;

    Paar() {
        lauscher.adresse_wiederverwenden();
        lauscher.binden({"127.0.0.1", 0});
        lauscher.lauschen(5);
        client.zeitlimit_setzen(milliseconds(1000));
        client.verbinden(lauscher.lokale_adresse());
        lauscher.zeitlimit_setzen(milliseconds(1000));
        auto neu = lauscher.annehmen();
        EXPECT_TRUE(neu);
        server = std::move(neu->first);
    }
};

} // namespace

TEST(Socket, AnnehmenUndEmpfangenEndenNachDemZeitlimit) {
    Paar p;
    p.server.zeitlimit_setzen(milliseconds(50));
    std::array<char, 16> puffer;
    EXPECT_FALSE(p.server.empfangen(puffer));
    p.lauscher.zeitlimit_setzen(milliseconds(50));
    EXPECT_FALSE(p.lauscher.annehmen());
}

TEST(Socket, EmpfangenMeldetGeschlossenMitNull) {
    Paar p;
    p.client = Socket();
    p.server.zeitlimit_setzen(milliseconds(1000));
    std::array<char, 16> puffer;
    EXPECT_EQ(p.server.empfangen(puffer), std::optional<std::size_t>(0));
}

TEST(Socket, SendenOhneLesendenPartnerLaeuftInsZeitlimit) {
    Paar p;
    p.server.zeitlimit_setzen(milliseconds(100));
    const std::string block(1 << 20, 'x');
    EXPECT_THROW(
        {
            for (int i = 0; i < 64; ++i) {
                p.server.senden(block);
            }
        },
        Zeitueberschreitung);
}

TEST(Socket, BeendenWecktEinenWartendenEmpfang) {
    Paar p;
    p.server.zeitlimit_setzen(milliseconds(-1));
    std::optional<std::size_t> ergebnis;
    std::thread leser([&] {
        std::array<char, 16> puffer;
        ergebnis = p.server.empfangen(puffer);
    });
    std::this_thread::sleep_for(milliseconds(50));
    p.server.beenden();
    leser.join();
    EXPECT_EQ(ergebnis, std::optional<std::size_t>(0));
}

TEST(Socket, BeendenWecktEinWartendesAnnehmen) {
    Socket lauscher = Socket::tcp();
    lauscher.binden({"127.0.0.1", 0});
    lauscher.lauschen(5);
    lauscher.zeitlimit_setzen(milliseconds(-1));
    bool fehler = false;
    std::thread t([&] {
        try {
            lauscher.annehmen();
        } catch (const NetzFehler&) {
            fehler = true;
        }
    });
    std::this_thread::sleep_for(milliseconds(50));
    lauscher.beenden();
    t.join();
    EXPECT_TRUE(fehler);
}

TEST(Socket, BelegterPortMeldetDenSystemtext) {
    Socket a = Socket::tcp();
    a.binden({"127.0.0.1", 0});
    a.lauschen(1);
    Socket b = Socket::tcp();
    try {
        b.binden(a.lokale_adresse());
        FAIL() << "second bind succeeded";
    } catch (const NetzFehler& f) {
        EXPECT_STREQ(f.what(), "[Errno 98] Address already in use");
        EXPECT_EQ(f.code(), 98);
    }
}

TEST(Socket, DatagrammTraegtDieAbsenderadresse) {
    Socket empfaenger = Socket::udp();
    empfaenger.binden({"0.0.0.0", 0});
    empfaenger.zeitlimit_setzen(milliseconds(1000));
    const auto port = empfaenger.lokale_adresse().port;
    Socket sender = Socket::udp();
    sender.binden({testnetz::KIT_IP, 0});
    sender.senden_an("hallo", {testnetz::PC_IP, port});
    std::array<char, 64> puffer;
    Endpunkt absender;
    const auto n = empfaenger.empfangen_von(puffer, absender);
    ASSERT_EQ(n, std::optional<std::size_t>(5));
    EXPECT_EQ(absender.ip, testnetz::KIT_IP);
}

TEST(Ipv4Text, HinUndZurueck) {
    EXPECT_EQ(ipv4_aus_text("10.77.0.1"), std::optional<std::uint32_t>(0x0A4D0001));
    EXPECT_EQ(ipv4_als_text(0x0A4D0001), "10.77.0.1");
    EXPECT_FALSE(ipv4_aus_text("10.1"));
}
