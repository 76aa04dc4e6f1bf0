#include "hilfen/ereignisse.hpp"
#include "model/selbsttest_modell.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace tarvok;

namespace {

constexpr const char* MAC = "00:1A:2B:3C:4D:5E";
constexpr const char* ANDERE_MAC = "00:1A:2B:3C:4D:5F";

class AktiverTest : public testing::Test {
protected:
    EreignisQueue queue;
    SelbsttestModell modell{queue};
};

TEST_F(AktiverTest, ErsteAnmeldungBindetEinenFrischenTest) {
    modell.test_starten(MAC, "10.0.0.5");
    const auto e = alle_ereignisse(queue);
    ASSERT_EQ(arten(e), std::vector<std::string>{ereignisart::TEST_GESTARTET});
    const TARVOKTest erwartet{.mac = MAC, .ip = "10.0.0.5"};
    EXPECT_EQ(*e[0].test, erwartet);
    EXPECT_EQ(e[0].test->start_richtung, 1);
    EXPECT_FALSE(e[0].test->abgeschlossen());
}

TEST_F(AktiverTest, WiederholteAnmeldungDesGebundenenGeraetsAendertNichts) {
    modell.test_starten(MAC, "10.0.0.5");
    alle_ereignisse(queue);
    modell.test_starten(MAC, "10.0.0.5");
    modell.test_starten(MAC, "10.0.0.5");
    EXPECT_TRUE(alle_ereignisse(queue).empty());
    EXPECT_EQ(modell.aktiver_test_kopie()->ip, "10.0.0.5");
}

// A new lease mid-test: the test follows its device, progress and all, and
// only lines from the new address count from then on.
TEST_F(AktiverTest, GebundenesGeraetMitNeuerAdresseNimmtDenTestMit) {
    modell.test_starten(MAC, "10.0.0.5");
    modell.test_auswerten("10.0.0.5", "MTAL3<;>X");
    alle_ereignisse(queue);

    modell.test_starten(MAC, "10.0.0.99");
    modell.test_starten(MAC, "10.0.0.99");
    const auto e = alle_ereignisse(queue);
    ASSERT_EQ(arten(e), std::vector<std::string>{ereignisart::TEST_UMGEZOGEN});
    EXPECT_EQ(e[0].test->ip, "10.0.0.99");
    EXPECT_TRUE(e[0].test->stop_ok);
    EXPECT_EQ(e[0].test->mac, MAC);

    modell.test_auswerten("10.0.0.5", "MTAL3<;>F10");
    EXPECT_TRUE(alle_ereignisse(queue).empty());
    modell.test_auswerten("10.0.0.99", "MTAL3<;>F10");
    const auto weiter = alle_ereignisse(queue);
    ASSERT_EQ(arten(weiter), std::vector<std::string>{ereignisart::TEST_AKTUALISIERT});
    EXPECT_TRUE(weiter[0].test->stop_ok);
    EXPECT_EQ(weiter[0].test->funktionen, std::set<int>{0});
}

// A kit without an address yet announces itself from 0.0.0.0: nothing can
// come of it, whoever sends it and whether or not a test is bound.
TEST_F(AktiverTest, AnmeldungenVonNullAdresseZaehlenNicht) {
    modell.test_starten(MAC, "0.0.0.0");
    EXPECT_FALSE(modell.aktiver_test_kopie());
    modell.test_starten(MAC, "10.0.0.5");
    modell.test_starten(MAC, "0.0.0.0");
    modell.test_starten(ANDERE_MAC, "0.0.0.0");
    EXPECT_EQ(arten(alle_ereignisse(queue)), std::vector<std::string>{ereignisart::TEST_GESTARTET});
    EXPECT_EQ(modell.aktiver_test_kopie()->ip, "10.0.0.5");
}

TEST_F(AktiverTest, JedesAndereGeraetGibtEinenHinweisUndUebernimmtNichts) {
    modell.test_starten(MAC, "10.0.0.5");
    alle_ereignisse(queue);
    // Each taken before the next: the queue keeps one of several waiting.
    for (const char* ip : {"10.0.0.6", "10.0.0.6", "10.0.0.5" /* even from the bound address */}) {
        modell.test_starten(ANDERE_MAC, ip);
        EXPECT_EQ(arten(alle_ereignisse(queue)), std::vector<std::string>{ereignisart::WEITERES_GERAET}) << ip;
    }
    EXPECT_EQ(modell.aktiver_test_kopie()->mac, MAC);
    EXPECT_EQ(modell.aktiver_test_kopie()->ip, "10.0.0.5");
}

TEST_F(AktiverTest, NachDemZuruecksetzenStartetJedeAnmeldungFrisch) {
    modell.test_starten(MAC, "10.0.0.5");
    modell.test_auswerten("10.0.0.5", "MTAL3<;>X");
    modell.test_zuruecksetzen();
    EXPECT_FALSE(modell.aktiver_test_kopie());
    modell.test_starten(MAC, "10.0.0.5");
    const auto e = alle_ereignisse(queue);
    ASSERT_EQ(arten(e), (std::vector<std::string>{ereignisart::TEST_GESTARTET, ereignisart::TEST_AKTUALISIERT,
                                                  ereignisart::TEST_ZURUECKGESETZT, ereignisart::TEST_GESTARTET}));
    EXPECT_FALSE(e.back().test->stop_ok);
}

TEST_F(AktiverTest, ZuruecksetzenOhneTestMeldetTrotzdem) {
    modell.test_zuruecksetzen();
    EXPECT_EQ(arten(alle_ereignisse(queue)), std::vector<std::string>{ereignisart::TEST_ZURUECKGESETZT});
}

// The events about a test are posted under its lock, so none about the
// discarded test can come after its test_zurueckgesetzt.
TEST_F(AktiverTest, KeinEreignisDesVerworfenenTestsFolgtDemZuruecksetzen) {
    for (int runde = 0; runde < 20; ++runde) {
        modell.test_starten(MAC, "10.0.0.5");
        std::thread throttle([this] {
            for (int i = 0; i < 200; ++i) {
                modell.test_auswerten("10.0.0.5", i % 2 ? "MTAL3<;>V126" : "MTAL3<;>X");
            }
        });
        modell.test_zuruecksetzen();
        throttle.join();
        const auto a = arten(alle_ereignisse(queue));
        const auto ende = std::find(a.begin(), a.end(), ereignisart::TEST_ZURUECKGESETZT);
        ASSERT_NE(ende, a.end());
        EXPECT_EQ(std::next(ende), a.end()) << "runde " << runde;
    }
}

// Stands for the server's counts since the test began: marks in the queue
// where they start again, as the server's next report of them would.
class ModellMitAbschnitten : public SelbsttestModell {
public:
    static constexpr const char* MARKE = "abschnitt";
    using SelbsttestModell::SelbsttestModell;

protected:
    void testabschnitt_beginnt() override { ereignis({.art = ereignisart::SERVER_FEHLER, .fehler = MARKE}); }
};

// The kinds, with each mark as "|".
std::vector<std::string> mit_marken(const std::vector<Ereignis>& ereignisse) {
    std::vector<std::string> a;
    for (const Ereignis& e : ereignisse) {
        a.push_back(e.fehler == ModellMitAbschnitten::MARKE ? "|" : e.art);
    }
    return a;
}

// The window shows the counts since the test began beside the test it
// shows: a report made after the new test section began must not come
// before the event of the new test, nor one of the old section after it,
// or the new kit is shown with the old section's foreign senders.
TEST(Testabschnitt, BeginntVorDemEreignisDerBindungUndDesZuruecksetzens) {
    EreignisQueue queue;
    ModellMitAbschnitten modell{queue};
    modell.test_starten(MAC, "10.0.0.5");
    modell.test_starten(MAC, "10.0.0.5");  // the same announcement again
    modell.test_starten(MAC, "10.0.0.99"); // a move keeps the section
    modell.test_zuruecksetzen();
    modell.test_starten(ANDERE_MAC, "10.0.0.7");
    EXPECT_EQ(mit_marken(alle_ereignisse(queue)),
              (std::vector<std::string>{"|", ereignisart::TEST_GESTARTET, ereignisart::TEST_UMGEZOGEN, "|",
                                        ereignisart::TEST_ZURUECKGESETZT, "|", ereignisart::TEST_GESTARTET}));
}

// A discard racing a binding: each section begins together with its
// event, under the test's lock, so a discard cannot clear the counts of a
// test bound after it.
TEST(Testabschnitt, ZuruecksetzenGegenBindenBleibtPaarweise) {
    EreignisQueue queue;
    ModellMitAbschnitten modell{queue};
    std::thread bausatz([&] {
        for (int i = 0; i < 2000; ++i) {
            modell.test_starten(MAC, "10.0.0.5");
        }
    });
    for (int i = 0; i < 2000; ++i) {
        modell.test_zuruecksetzen();
    }
    bausatz.join();
    const auto a = mit_marken(alle_ereignisse(queue));
    ASSERT_EQ(a.size() % 2, 0u);
    for (std::size_t i = 0; i < a.size(); i += 2) {
        ASSERT_EQ(a[i], "|") << "at " << i;
        ASSERT_TRUE(a[i + 1] == ereignisart::TEST_GESTARTET || a[i + 1] == ereignisart::TEST_ZURUECKGESETZT)
            << "at " << i + 1 << ": " << a[i + 1];
    }
}

} // namespace
