// The diagnosis as one piece, with its clock in the test's hand: when its
// lines show and change (the quiet time, once a second, the kit's "vor 3
// s"), when it asks to be looked at again, and what it asks Windows'
// firewall to be read for.

#include "diagnose/diagnose.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tarvok;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace tarvok {
void PrintTo(const Diagnoseanzeige& a, std::ostream* aus) {
    *aus << "{\"" << a.beobachtungen << "\", \"" << a.bausatz << "\", wieder "
         << (a.wieder_um ? std::to_string(*a.wieder_um) : "-") << '}';
}
} // namespace tarvok

namespace {

const std::string NICHTS = "Seit dem Start: 0 Anmeldungen, 0 DNS-SD-Anfragen, 0 Verbindungen.";
const std::string URSACHEN = NICHTS + " Noch nichts angekommen. Mögliche Ursachen:";
constexpr const char* KIT = "10.77.0.2";

class DiagnoseZeit : public testing::Test {
protected:
    double jetzt = 1000.0;
    Diagnose diagnose{[this] { return jetzt; }};

    void bereit() {
        diagnose.aufnehmen({.art = ereignisart::SERVER_BEREIT, .ip = "10.77.0.1", .adresse = Ipv4Adresse("10.77.0.1")});
    }
    void gesehen(const Beobachtungen& b) {
        diagnose.aufnehmen({.art = ereignisart::BEOBACHTUNGEN, .beobachtungen = std::make_shared<Beobachtungen>(b)});
    }
    void kit_gebunden() {
        diagnose.aufnehmen({.art = ereignisart::TEST_GESTARTET, .test = TARVOKTest{.mac = "AA:BB:CC:DD:EE:01", .ip = KIT}});
    }
    Beobachtungen anfragen(std::uint64_t n) {
        Beobachtungen b;
        for (Zaehlung* z : {&b.seit_start, &b.seit_testbeginn}) {
            z->dnssd_anfragen = n;
            z->anfrage_von.merken(Ipv4Adresse(KIT));
        }
        return b;
    }
    Diagnoseanzeige um(double zeit) {
        jetzt = zeit;
        return diagnose.anzeige();
    }
};

TEST_F(DiagnoseZeit, VorDerBereitschaftSagtSieNichts) {
    gesehen(anfragen(3));
    kit_gebunden();
    EXPECT_EQ(um(1000.0), Diagnoseanzeige{});
}

// Nothing came: the likely causes after the quiet time, which begins again
// with "Neuen Test starten"; the line asks to be looked at when it ends.
TEST_F(DiagnoseZeit, DieRuhezeitBeginntMitDerBereitschaftUndDemNeuenTest) {
    bereit();
    EXPECT_EQ(um(1000.0), (Diagnoseanzeige{.beobachtungen = NICHTS, .wieder_um = 1020.0}));
    EXPECT_EQ(um(1019.9).beobachtungen, NICHTS);
    EXPECT_THAT(um(1020.0).beobachtungen, StartsWith(URSACHEN));
    EXPECT_EQ(um(1020.0).wieder_um, std::nullopt);

    kit_gebunden();
    EXPECT_EQ(um(1050.0).beobachtungen, NICHTS);
    jetzt = 1100.0;
    diagnose.aufnehmen({.art = ereignisart::TEST_ZURUECKGESETZT});
    EXPECT_EQ(um(1100.0), (Diagnoseanzeige{.beobachtungen = NICHTS, .wieder_um = 1120.0}));
    EXPECT_THAT(um(1120.0).beobachtungen, StartsWith(URSACHEN));
    // A second readiness (the server's address moved) starts nothing anew.
    bereit();
    EXPECT_THAT(um(1121.0).beobachtungen, StartsWith(URSACHEN));
}

// A change less than a second after the last one waits for that second's
// end, and then shows the latest; the held line asks to be looked at then.
TEST_F(DiagnoseZeit, HoechstensEineAenderungJeSekunde) {
    bereit();
    EXPECT_EQ(um(1000.0).beobachtungen, NICHTS);
    gesehen(anfragen(1));
    EXPECT_EQ(um(1000.5), (Diagnoseanzeige{.beobachtungen = NICHTS, .wieder_um = 1001.0}));
    const Diagnoseanzeige eins = um(1001.0);
    EXPECT_THAT(eins.beobachtungen, HasSubstr("1 DNS-SD-Anfrage (von 10.77.0.2)"));
    gesehen(anfragen(2));
    gesehen(anfragen(3));
    EXPECT_EQ(um(1001.9).beobachtungen, eins.beobachtungen);
    EXPECT_THAT(um(1002.0).beobachtungen, HasSubstr("3 DNS-SD-Anfragen"));
}

// What the bound kit sent comes with how long ago, and the line asks to be
// looked at when that changes.
TEST_F(DiagnoseZeit, DieZeileDesKitsFolgtDerZeit) {
    bereit();
    kit_gebunden();
    EXPECT_EQ(um(1000.0).bausatz, "Vom TARVOK kam noch kein Tastendruck an.");
    Beobachtungen b;
    b.bausatz.zuletzt = BausatzVerlauf::Zeile{.aktion = {.art = Tastenaktion::Art::stop}, .zeit = 1001.0};
    gesehen(b);
    const Diagnoseanzeige gerade = um(1001.2);
    EXPECT_EQ(gerade.bausatz, "Zuletzt vom TARVOK: STOP (gerade eben).");
    EXPECT_EQ(gerade.wieder_um, 1002.0);
    EXPECT_EQ(um(1003.5), (Diagnoseanzeige{.beobachtungen = NICHTS, .bausatz = "Zuletzt vom TARVOK: STOP (vor 2 s).",
                                           .wieder_um = 1004.0}));
    EXPECT_EQ(um(1071.0).wieder_um, 1121.0); // minutes now
    diagnose.aufnehmen({.art = ereignisart::TEST_ZURUECKGESETZT});
    EXPECT_EQ(um(1200.0).bausatz, "");
}

// The passed test's row could not be written: the line says so until it is
// saved, or the next test begins.
TEST_F(DiagnoseZeit, UngespeichertBisGespeichertOderNeuerTest) {
    bereit();
    kit_gebunden();
    diagnose.nicht_gespeichert({.datei = "tarvok_selbsttest.csv", .anderswo_offen = true});
    EXPECT_THAT(um(1000.0).beobachtungen, HasSubstr("ist in einem anderen Programm geöffnet"));
    diagnose.gespeichert();
    EXPECT_EQ(um(1001.0).beobachtungen, NICHTS);
    diagnose.nicht_gespeichert({.datei = "tarvok_selbsttest.csv"});
    EXPECT_THAT(um(1002.0).beobachtungen, HasSubstr("Das Prüfergebnis ist noch nicht gespeichert"));
    kit_gebunden();
    EXPECT_EQ(um(1003.0).beobachtungen, NICHTS);
}

TEST_F(DiagnoseZeit, NachDemServerfehlerKeineUrsache) {
    bereit();
    diagnose.serverfehler_gezeigt();
    EXPECT_EQ(um(1100.0).beobachtungen, NICHTS);
}

// Windows' firewall is read for the PC-IP and every network the responder
// serves, once each, and only while a firewall sentence could be shown:
// not before the server is ready, not after a start failure, not while a
// kit's test runs; for a kit that announced itself but has not connected,
// yes.
TEST_F(DiagnoseZeit, FragtNachDerFirewallNurWennEinSatzKommenKann) {
    EXPECT_EQ(diagnose.firewall_frage(), Firewallfrage{});
    bereit();
    Beobachtungen b;
    b.schnittstellen = {Ipv4Adresse("192.168.1.20"), Ipv4Adresse("10.77.0.1")};
    gesehen(b);
    const std::vector<Ipv4Adresse> netze{Ipv4Adresse("10.77.0.1"), Ipv4Adresse("192.168.1.20")};
    EXPECT_EQ(diagnose.firewall_frage(), (Firewallfrage{.adressen = netze, .gefragt = true}));

    kit_gebunden();
    EXPECT_TRUE(diagnose.firewall_frage().gefragt) << "bound, not connected";
    b.seit_start.verbindungen = 1;
    b.seit_start.verbindung_von.merken(Ipv4Adresse(KIT));
    gesehen(b);
    EXPECT_FALSE(diagnose.firewall_frage().gefragt) << "the kit's test runs";
    diagnose.aufnehmen({.art = ereignisart::TEST_ZURUECKGESETZT});
    EXPECT_TRUE(diagnose.firewall_frage().gefragt);

    diagnose.aufnehmen({.art = ereignisart::SERVER_ADRESSE_GEAENDERT, .ip = "192.168.1.20",
                        .adresse = Ipv4Adresse("192.168.1.20")});
    EXPECT_EQ(diagnose.firewall_frage().adressen,
              (std::vector<Ipv4Adresse>{Ipv4Adresse("192.168.1.20"), Ipv4Adresse("10.77.0.1")}));
    diagnose.serverfehler_gezeigt();
    EXPECT_FALSE(diagnose.firewall_frage().gefragt);
}

} // namespace
