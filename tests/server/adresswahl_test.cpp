#include "hilfen/ipv4_ausgabe.hpp"
#include "server/adresswahl.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tarvok;

namespace {

using Liste = std::vector<Ipv4Adresse>;

struct Wahl {
    const char* name;
    Liste gefunden;
    Ipv4Adresse erwartet;
};

class AdresseWaehlen : public testing::TestWithParam<Wahl> {};

TEST_P(AdresseWaehlen, ErstePrivateInTextreihenfolgeSonstDieErste) {
    EXPECT_EQ(adresse_waehlen(adressen_bereinigen(GetParam().gefunden)), GetParam().erwartet);
}

INSTANTIATE_TEST_SUITE_P(
    Listen, AdresseWaehlen,
    testing::Values(Wahl{"textreihenfolge", {"192.168.1.3", "192.168.1.20"}, Ipv4Adresse("192.168.1.20")},
                    Wahl{"zehn_vor_192", {"192.168.178.40", "10.8.0.2"}, Ipv4Adresse("10.8.0.2")},
                    Wahl{"nur_172_16_ist_privat", {"172.15.0.1", "172.16.0.1"}, Ipv4Adresse("172.16.0.1")},
                    Wahl{"oeffentliche_vor_privater", {"203.0.113.5", "192.168.0.9"}, Ipv4Adresse("192.168.0.9")},
                    Wahl{"nur_oeffentlich", {"203.0.113.5"}, Ipv4Adresse("203.0.113.5")},
                    Wahl{"cgnat_ist_nicht_privat", {"100.64.1.1", "198.51.100.7"}, Ipv4Adresse("100.64.1.1")},
                    Wahl{"loopback_und_link_local_fallen_weg", {"127.0.1.1", "169.254.7.7", "203.0.113.5"},
                         Ipv4Adresse("203.0.113.5")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AdressenBereinigen, DoppelteEinmalSortiertOhneLoopbackUndLinkLocal) {
    EXPECT_EQ(adressen_bereinigen({"192.168.1.20", "10.0.0.7", "127.0.0.1", "172.20.1.1", "192.168.1.20",
                                   "169.254.1.1", "192.168.1.3"}),
              (Liste{"10.0.0.7", "172.20.1.1", "192.168.1.20", "192.168.1.3"}));
}

TEST(AdresseWaehlen, OhneVerwendbareAdresseDerHinweis) {
    try {
        adresse_waehlen(adressen_bereinigen({"127.0.0.1", "169.254.3.4"}));
        FAIL();
    } catch (const std::runtime_error& f) {
        EXPECT_STREQ(f.what(), "Es wurde keine geeignete lokale IPv4-Adresse gefunden.");
    }
}

// A configured address needs no look-up of the host name.
Liste nicht_nachschlagen() {
    ADD_FAILURE() << "the host name was looked up";
    return {};
}

// Shown as typed, trimmed; DNS-SD carries the address it stands for.
TEST(ServerIpErmitteln, EingetrageneAdresseGetrimmtUndWieGeschrieben) {
    EXPECT_EQ(server_ip_ermitteln("  192.168.1.50 \t", nicht_nachschlagen),
              (ServerAdresse{"192.168.1.50", "192.168.1.50"}));
    EXPECT_EQ(server_ip_ermitteln(" 10.1 ", nicht_nachschlagen), (ServerAdresse{"10.0.0.1", "10.1"}));
}

TEST(ServerIpErmitteln, UngueltigeEintragungNenntDenGetrimmtenWert) {
    for (const char* eintrag : {" 10.0.0.256 ", "abc", "1.2.3.4.5", "10.0.0.1 x", "0x", "1..2"}) {
        try {
            server_ip_ermitteln(eintrag, nicht_nachschlagen);
            FAIL() << eintrag;
        } catch (const std::runtime_error& f) {
            std::string getrimmt(eintrag);
            getrimmt.erase(0, getrimmt.find_first_not_of(' '));
            getrimmt.erase(getrimmt.find_last_not_of(' ') + 1);
            EXPECT_EQ(f.what(), "Die eingetragene SERVER_IP '" + getrimmt + "' ist ungültig.");
        }
    }
}

// After the computer's addresses changed: which address the server moves
// to, if any.
TEST(AdresseNeuWaehlen, NurWennDieBisherigeFehltOderDieDesStartsWiederkommt) {
    struct Fall {
        const char* fall;
        const char* einstellung;
        Ipv4Adresse bisher;
        Ipv4Adresse vom_start;
        Adresslage lage;
        std::optional<Ipv4Adresse> neu;
    };
    // All three sources give the same, as on a computer whose host name
    // resolves to each of its addresses, all of them on multicast links.
    const auto ueberall = [](const Liste& a) { return Adresslage{a, a, a}; };
    const std::optional<Ipv4Adresse> keine;
    const std::vector<Fall> faelle = {
        {"bisherige noch da", "", "10.78.0.1", "10.78.0.1", ueberall({"192.168.1.5", "10.78.0.1"}), keine},
        {"bisherige noch da, neben einer besseren", "", "192.168.1.5", "192.168.1.5",
         ueberall({"10.0.0.2", "192.168.1.5"}), keine},
        {"anderes netz", "", "10.78.0.1", "10.78.0.1", ueberall({"10.79.0.1"}), Ipv4Adresse("10.79.0.1")},
        {"neue adresse: dieselben regeln", "", "10.78.0.1", "10.78.0.1",
         ueberall({"203.0.113.5", "192.168.1.20", "192.168.1.3"}), Ipv4Adresse("192.168.1.20")},
        {"nur loopback und link-local", "", "10.78.0.1", "10.78.0.1", ueberall({"127.0.0.1", "169.254.4.4"}), keine},
        {"gar keine", "", "10.78.0.1", "10.78.0.1", ueberall({}), keine},
        {"eingetragene bleibt", " 10.1 ", "10.0.0.1", "10.0.0.1", ueberall({"10.79.0.1"}), keine},
        // The WLAN reconnects beside docker0: the server waits there, and
        // goes back once the WLAN has its address again.
        {"wlan weg: zum virtuellen adapter", "", "192.168.1.5", "192.168.1.5", ueberall({"172.17.0.1"}),
         Ipv4Adresse("172.17.0.1")},
        {"die adresse des starts kommt wieder", "", "172.17.0.1", "192.168.1.5",
         ueberall({"172.17.0.1", "192.168.1.5"}), Ipv4Adresse("192.168.1.5")},
        {"die des starts fehlt noch: bisherige bleibt", "", "172.17.0.1", "192.168.1.5",
         ueberall({"172.17.0.1", "10.0.0.9"}), keine},
        {"die des starts fehlt, bisherige auch", "", "172.17.0.1", "192.168.1.5", ueberall({"10.0.0.9"}),
         Ipv4Adresse("10.0.0.9")},
        {"die des starts allein wieder", "", "10.0.0.9", "192.168.1.5", ueberall({"192.168.1.5"}),
         Ipv4Adresse("192.168.1.5")},
        // The start took the address of a VPN tunnel, which has no
        // multicast, so the responder does not serve it: it is still the
        // computer's when an address comes elsewhere.
        {"ohne multicast: die des starts bleibt", "", "10.5.0.1", "10.5.0.1",
         {{"10.5.0.1", "10.77.0.1", "10.77.0.9"}, {"10.5.0.1", "10.77.0.1"}, {"10.77.0.1", "10.77.0.9"}}, keine},
        {"ohne multicast: die des starts kommt wieder", "", "10.77.0.1", "10.5.0.1",
         {{"10.77.0.1", "10.5.0.1"}, {"10.5.0.1", "10.77.0.1"}, {"10.77.0.1"}}, Ipv4Adresse("10.5.0.1")},
        // Chosen again as at the start: from the host name's addresses and
        // the default route's, not the first of the responder's.
        {"tunnel weg: die quellen des starts", "", "10.5.0.1", "10.5.0.1",
         {{"10.77.0.1", "192.168.1.20"}, {"192.168.1.20"}, {"10.77.0.1", "192.168.1.20"}},
         Ipv4Adresse("192.168.1.20")},
        {"eine namensadresse, die der rechner nicht mehr hat", "", "192.168.1.5", "192.168.1.5",
         {{"10.77.0.1", "192.168.1.20"}, {"10.9.9.9", "192.168.1.20"}, {"10.77.0.1", "192.168.1.20"}},
         Ipv4Adresse("192.168.1.20")},
        // A new network's address before its default route: what the
        // responder serves, not the tunnel first in text order.
        {"die quellen geben keine: die des responders", "", "10.78.0.1", "10.78.0.1",
         {{"10.5.0.1", "10.79.0.1"}, {"127.0.1.1"}, {"10.79.0.1"}}, Ipv4Adresse("10.79.0.1")},
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(adresse_neu_waehlen(f.einstellung, f.bisher, f.vom_start, f.lage), f.neu) << f.fall;
    }
}

} // namespace
