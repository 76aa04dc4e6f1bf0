#include "hilfen/ereignisse.hpp"
#include "model/selbsttest_modell.hpp"

#include <gtest/gtest.h>

using namespace tarvok;

namespace {

constexpr const char* KIT = "10.0.0.5";

class Auswertung : public testing::Test {
protected:
    EreignisQueue queue;
    double jetzt = 1000.0;
    SelbsttestModell modell{queue, [this] { return jetzt; }};

    void SetUp() override {
        modell.test_starten("00:1A:2B:3C:4D:5E", KIT);
        alle_ereignisse(queue);
    }

    std::vector<Ereignis> aktionen(const std::vector<std::string>& liste) {
        for (const auto& aktion : liste) {
            modell.test_auswerten(KIT, "MTAL3<;>" + aktion);
        }
        return alle_ereignisse(queue);
    }

    TARVOKTest stand() { return *modell.aktiver_test_kopie(); }

    void alle_aus(int von = 0, int bis = 27) {
        for (int n = von; n <= bis; ++n) {
            modell.test_auswerten(KIT, "MTAL3<;>F0" + std::to_string(n));
        }
    }
};

// One row: the actions, the record they leave (beyond a fresh one), and
// how many test_aktualisiert they post.
struct Fall {
    const char* name;
    std::vector<std::string> aktionen;
    void (*erwartet)(TARVOKTest&);
    std::size_t aktualisierungen;
};

class AuswertungTabelle : public Auswertung, public testing::WithParamInterface<Fall> {};

TEST_P(AuswertungTabelle, SetztGenauDieErwartetenMerkmale) {
    const Fall& f = GetParam();
    const auto e = aktionen(f.aktionen);
    TARVOKTest erwartet{.mac = "00:1A:2B:3C:4D:5E", .ip = KIT};
    f.erwartet(erwartet);
    TARVOKTest ist = stand();
    ist.reset_aus_zeiten.clear();
    EXPECT_EQ(ist, erwartet);
    EXPECT_EQ(e.size(), f.aktualisierungen);
    for (const auto& ereignis : e) {
        EXPECT_EQ(ereignis.art, ereignisart::TEST_AKTUALISIERT);
    }
}

void nichts(TARVOKTest&) {}
void stop(TARVOKTest& t) { t.stop_ok = true; }
void f12(TARVOKTest& t) { t.funktionen = {12}; }
void alle_funktionen(TARVOKTest& t) { t.funktionen = {0, 1, 2, 3, 4, 8, 12, 16}; }
void gewechselt(TARVOKTest& t) { t.richtung_gewechselt = true; }
void richtung(TARVOKTest& t) { t.richtung_gewechselt = t.richtung_zurueck = true; }
void v126(TARVOKTest& t) { t.geschwindigkeit_126 = true; }
void geschwindigkeit(TARVOKTest& t) { t.geschwindigkeit_126 = t.geschwindigkeit_zurueck_0 = true; }

INSTANTIATE_TEST_SUITE_P(
    Regeln, AuswertungTabelle,
    testing::Values(
        Fall{"nothalt_x", {"X"}, stop, 1},
        Fall{"geschwindigkeit_minus_eins", {"V-1"}, stop, 1},
        Fall{"zweiter_stop_meldet_nichts", {"X", "V-1", "X"}, stop, 1},
        Fall{"kleines_x_ist_kein_stop", {"x", "X1", "V-"}, nichts, 0},
        Fall{"funktion_gedrueckt", {"F112"}, f12, 1},
        Fall{"funktion_erzwungen", {"f112"}, f12, 1},
        Fall{"funktion_fuehrende_nullen", {"F10012"}, f12, 1},
        Fall{"nicht_geforderte_funktion", {"F15", "F128", "F11000"}, nichts, 0},
        Fall{"riesige_funktionsnummer", {"F1" + std::string(30, '1'), "F0" + std::string(30, '9')}, nichts, 0},
        Fall{"zweimal_gleiche_funktion", {"F112", "F112"}, f12, 1},
        Fall{"alle_funktionen", {"F10", "F11", "F12", "F13", "F14", "F18", "F112", "F116"}, alle_funktionen, 8},
        Fall{"ausgeschaltet_zaehlt_nicht_als_gedrueckt", {"F012", "F20", "F112x"}, nichts, 0},
        Fall{"vorwaerts_zuerst_aendert_nichts", {"R1"}, nichts, 0},
        Fall{"rueckwaerts_ist_erste_stufe", {"R1", "R0"}, gewechselt, 1},
        Fall{"zweimal_rueckwaerts", {"R0", "R0"}, gewechselt, 1},
        Fall{"wechsel_und_zurueck", {"R0", "R1"}, richtung, 2},
        Fall{"richtung_zwei_ist_keine", {"R2", "R01"}, nichts, 0},
        Fall{"geschwindigkeit_hin_und_zurueck", {"V126", "V0"}, geschwindigkeit, 2},
        Fall{"null_vor_126_zaehlt_nicht", {"V0", "V126"}, v126, 1},
        Fall{"ueber_126_zaehlt_nicht", {"V127", "V0"}, nichts, 0},
        Fall{"fuehrende_null_ist_126", {"V0126", "V000"}, geschwindigkeit, 2},
        Fall{"riesige_geschwindigkeit", {"V" + std::string(30, '1'), "V126" + std::string(27, '0')}, nichts, 0},
        Fall{"zwischenwerte", {"V126", "V40", "V0"}, geschwindigkeit, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Auswertung, NurZeilenDerGebundenenAdresseZaehlen) {
    modell.test_auswerten("10.0.0.6", "MTAL3<;>X");
    modell.test_auswerten("10.0.0.50", "MTAL3<;>X");
    EXPECT_TRUE(alle_ereignisse(queue).empty());
    EXPECT_FALSE(stand().stop_ok);
}

TEST_F(Auswertung, ThrottleUndLokWerdenNichtGeprueft) {
    modell.test_auswerten(KIT, "MZAS99<;>X");
    modell.test_auswerten(KIT, "M\xC3\xA4" "A*<;>F10");
    EXPECT_EQ(alle_ereignisse(queue).size(), 2u);
    EXPECT_TRUE(stand().stop_ok);
    EXPECT_TRUE(stand().funktionen.contains(0));
}

TEST_F(Auswertung, ZeilenDieKeineAktionSindWerdenIgnoriert) {
    for (const char* zeile : {"MT+L3<;>L3", "NTARVOK", "HU1234", "MT12AL3<;>X", "\tMTAL3<;>X", "MT-L3<;>r"}) {
        modell.test_auswerten(KIT, zeile);
    }
    EXPECT_TRUE(alle_ereignisse(queue).empty());
}

TEST(AuswertungOhneTest, MeldetNichts) {
    EreignisQueue queue;
    SelbsttestModell modell(queue);
    modell.test_auswerten(KIT, "MTAL3<;>X");
    EXPECT_TRUE(alle_ereignisse(queue).empty());
}

// The reset item: all of 0-27 off within one window of 5.0 s, measured
// from the oldest off message still counted to the current one.
class ResetFenster : public Auswertung, public testing::WithParamInterface<std::pair<double, bool>> {};

TEST_P(ResetFenster, AltesteAusmeldungZaehltBisGenauFuenfSekunden) {
    const auto [abstand, erwartet] = GetParam();
    modell.test_auswerten(KIT, "MTAL3<;>F00");
    jetzt += abstand;
    alle_aus(1, 27);
    EXPECT_EQ(stand().reset_ok, erwartet) << "abstand " << abstand;
}

INSTANTIATE_TEST_SUITE_P(Kante, ResetFenster,
                         testing::Values(std::pair{4.99, true}, std::pair{5.0, true}, std::pair{5.01, false}));

TEST_F(Auswertung, EinschaltenHebtEineFruehereAusmeldungNichtAuf) {
    modell.test_auswerten(KIT, "MTAL3<;>F00");
    modell.test_auswerten(KIT, "MTAL3<;>F10");
    alle_aus(1, 27);
    EXPECT_TRUE(stand().reset_ok);
}

TEST_F(Auswertung, VerfalleneFunktionMussErneutAusgeschaltetWerden) {
    modell.test_auswerten(KIT, "MTAL3<;>F00");
    jetzt += 6.0;
    alle_aus(1, 27);
    EXPECT_FALSE(stand().reset_ok);
    modell.test_auswerten(KIT, "MTAL3<;>F00");
    EXPECT_TRUE(stand().reset_ok);
}

TEST_F(Auswertung, AuchAusmeldungenAbFunktion28RaeumenAlteZeitenAuf) {
    alle_aus(0, 26);
    jetzt += 6.0;
    modell.test_auswerten(KIT, "MTAL3<;>F099");
    EXPECT_TRUE(stand().reset_aus_zeiten.empty());
    modell.test_auswerten(KIT, "MTAL3<;>F027");
    EXPECT_FALSE(stand().reset_ok);
    EXPECT_EQ(stand().reset_aus_zeiten.size(), 1u);
}

TEST_F(Auswertung, AbschlussWirdBeiJederWeiterenAktionGemeldet) {
    aktionen({"X", "F10", "F11", "F12", "F13", "F14", "F18", "F112", "F116", "R0", "R1", "V126"});
    modell.test_auswerten(KIT, "MTAL3<;>V0");
    alle_aus();
    auto e = alle_ereignisse(queue);
    ASSERT_GE(e.size(), 2u);
    EXPECT_EQ(e[e.size() - 2].art, ereignisart::TEST_AKTUALISIERT);
    EXPECT_EQ(e.back().art, ereignisart::TEST_ERFOLGREICH);
    EXPECT_TRUE(e.back().test->abgeschlossen());
    EXPECT_TRUE(e.back().test->erfolg_gemeldet);
    EXPECT_EQ(*e.back().test, *e[e.size() - 2].test);

    for (const char* aktion : {"qV", "F112", "X"}) {
        EXPECT_EQ(arten(aktionen({aktion})), std::vector<std::string>{ereignisart::TEST_ERFOLGREICH}) << aktion;
    }
    modell.test_auswerten(KIT, "MT+L3<;>L3");
    modell.test_auswerten("10.0.0.6", "MTAL3<;>X");
    EXPECT_TRUE(alle_ereignisse(queue).empty());
}

// While the window has a box open it takes no events; the device's lines
// must not pile up one record each meanwhile. The one waiting stands for
// them, and once it is taken the next line brings the next (the retry of a
// failed save).
TEST_F(Auswertung, WaehrendDasFensterNichtsNimmtWartetNurEinErfolg) {
    aktionen({"X", "F10", "F11", "F12", "F13", "F14", "F18", "F112", "F116", "R0", "R1", "V126", "V0"});
    alle_aus();
    for (int i = 0; i < 10000; ++i) {
        modell.test_auswerten(KIT, i % 2 ? "MTAL3<;>qV" : "MTAL3<;>F012");
    }
    const auto e = alle_ereignisse(queue);
    ASSERT_EQ(arten(e), (std::vector<std::string>{ereignisart::TEST_AKTUALISIERT, ereignisart::TEST_ERFOLGREICH}));
    EXPECT_TRUE(e.back().test->abgeschlossen());

    modell.test_auswerten(KIT, "MTAL3<;>qV");
    EXPECT_EQ(arten(alle_ereignisse(queue)), std::vector<std::string>{ereignisart::TEST_ERFOLGREICH});
}

} // namespace
