// What the station says of a bound kit that makes a builder's mistakes: the
// kit's lines go through the real evaluation, and what it keeps of the kit
// reaches the diagnosis as the window's events bring it; the line below
// the next step must name the fault.

#include "diagnose/diagnose.hpp"
#include "hilfen/ereignisse.hpp"
#include "model/selbsttest_modell.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace tarvok;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr const char* KIT = "10.0.0.5";
constexpr const char* ANDERES_GERAET = "10.0.0.6";

// One line of the kit and how long after the one before it came.
struct Zeile {
    std::string text;
    double nach = 0.05; // seconds
    const char* von = KIT;
};
using Folge = std::vector<Zeile>;

Folge operator+(Folge a, const Folge& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the keys send, as an ESP32 throttle sends them.
Folge stop() { return {{"M0A*<;>V0"}, {"M0A*<;>X"}}; }
Folge taste(int sendet) {
    return {{"M0AS3<;>F1" + std::to_string(sendet)}, {"M0AS3<;>F0" + std::to_string(sendet)}};
}
Folge richtung(int r) { return {{"M0A*<;>R" + std::to_string(r)}}; }
Folge fahrstufen(int von, int bis, int schritt) {
    Folge f;
    for (int v = von; schritt > 0 ? v <= bis : v >= bis; v += schritt) {
        f.push_back({"M0A*<;>V" + std::to_string(v)});
    }
    return f;
}
// A while after the last key was let go, so that only C + STOP's own off
// messages are in the reset window.
Folge c_und_stop(double abstand, int anzahl = 28) {
    Folge f;
    for (int n = 0; n < anzahl; ++n) {
        f.push_back({"M0AS3<;>F0" + std::to_string(n), n == 0 ? 10.0 : abstand});
    }
    return f;
}
Folge funktionen_bis(int letzte) {
    Folge f;
    for (const int n : ERFORDERLICHE_FUNKTIONEN) {
        if (n <= letzte) {
            f = f + taste(n);
        }
    }
    return f;
}
Folge bis_zur_richtung() { return stop() + funktionen_bis(16); }
Folge bis_zur_geschwindigkeit() { return bis_zur_richtung() + richtung(0) + richtung(1); }
Folge bis_zu_c_und_stop() {
    return bis_zur_geschwindigkeit() + fahrstufen(0, 126, 6) + fahrstufen(120, 0, -6);
}

// The evaluation with what it tells of the kit, as the server hands it on.
class Modell : public SelbsttestModell {
public:
    using SelbsttestModell::SelbsttestModell;
    BausatzVerlauf verlauf;

protected:
    void verlauf_geaendert(const BausatzVerlauf& v) noexcept override { verlauf = v; }
};

struct Fall {
    const char* name;
    Folge zeilen;
    std::vector<std::string> sagt;       // the line holds each
    std::vector<std::string> sagt_nicht; // and none of these
    double danach = 0;                   // seconds between the last line and the look
};

void PrintTo(const Fall& f, std::ostream* aus) { *aus << f.name; }

class BausatzFehler : public testing::TestWithParam<Fall> {};

TEST_P(BausatzFehler, DieZeileUnterDemNaechstenSchrittNenntIhn) {
    const Fall& fall = GetParam();
    EreignisQueue queue;
    double jetzt = 1000.0;
    Modell modell(queue, [&] { return jetzt; });
    Diagnose diagnose([&] { return jetzt; });
    diagnose.aufnehmen({.art = ereignisart::SERVER_BEREIT, .ip = "10.0.0.1", .adresse = Ipv4Adresse("10.0.0.1")});
    modell.test_starten("24:6F:28:0A:1B:2C", KIT);
    for (const Zeile& z : fall.zeilen) {
        jetzt += z.nach;
        modell.test_auswerten(z.von, z.text);
    }
    jetzt += fall.danach;
    for (const Ereignis& e : alle_ereignisse(queue)) {
        diagnose.aufnehmen(e);
    }
    Beobachtungen gesehen;
    gesehen.bausatz = modell.verlauf;
    diagnose.aufnehmen({.art = ereignisart::BEOBACHTUNGEN, .beobachtungen = std::make_shared<Beobachtungen>(gesehen)});

    const std::string zeile = diagnose.anzeige().bausatz;
    SCOPED_TRACE(zeile);
    for (const std::string& teil : fall.sagt) {
        EXPECT_THAT(zeile, HasSubstr(teil));
    }
    for (const std::string& teil : fall.sagt_nicht) {
        EXPECT_THAT(zeile, Not(HasSubstr(teil)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, BausatzFehler,
    testing::Values(
        Fall{"nichts_gesendet", {}, {"Vom TARVOK kam noch kein Tastendruck an."}, {}},
        Fall{"zuletzt_mit_alter", stop() + taste(0), {"Zuletzt vom TARVOK: F0 aus (vor 3 s)."}, {}, 3.5},
        Fall{"gerade_eben", stop(), {"Zuletzt vom TARVOK: STOP (gerade eben)."}, {}},
        Fall{"nach_minuten", stop(), {"Zuletzt vom TARVOK: STOP (vor 2 min)."}, {}, 150},
        // The keys F12 and F13 swapped: pressing F12 sends F13.
        Fall{"vertauschte_tasten", stop() + funktionen_bis(8) + taste(13),
             {"Zuletzt vom TARVOK: F13 aus", "Statt F12 kam F13 an: Tasten vertauscht?", "F12 kam noch nicht an."}, {}},
        // F16's key and F12's swapped: F12's key sends F16, which counts
        // (out of turn), and F12 waits.
        Fall{"vertauscht_mit_einer_erforderlichen", stop() + funktionen_bis(8) + taste(16),
             {"Statt F12 kam F16 an: Tasten vertauscht?", "F12 kam noch nicht an."}, {}},
        // F4's key sends nothing: the builder pressed it twice.
        Fall{"tote_taste", stop() + funktionen_bis(3), {"Zuletzt vom TARVOK: F3 aus", "F4 kam noch nicht an."},
             {"Statt"}, 4},
        // What came for another item before does not count as instead.
        Fall{"richtige_taste_danach", stop() + funktionen_bis(8) + taste(13) + taste(12),
             {"F16 kam noch nicht an."}, {"Statt"}},
        Fall{"geschwindigkeit_bis_118", bis_zur_geschwindigkeit() + fahrstufen(0, 118, 2),
             {"Höchste Fahrstufe bisher 118 von 126."}, {}},
        Fall{"geschwindigkeit_nie_zurueck", bis_zur_geschwindigkeit() + fahrstufen(0, 126, 6) + fahrstufen(120, 1, -7),
             {"Niedrigste Fahrstufe seit 126: 1 (nötig: 0)."}, {}},
        // STOP's V0 is a speed step too; a STOP of X alone is none.
        Fall{"stop_ist_fahrstufe_0", bis_zur_geschwindigkeit(), {"Höchste Fahrstufe bisher 0 von 126."}, {}},
        Fall{"keine_fahrstufe", Folge{{"M0A*<;>X"}} + funktionen_bis(16) + richtung(0) + richtung(1),
             {"Noch keine Fahrstufe angekommen."}, {}},
        Fall{"nur_rueckwaerts", bis_zur_richtung() + richtung(0),
             {"„rückwärts“ kam an, danach noch kein „vorwärts“."}, {}},
        Fall{"nur_vorwaerts", bis_zur_richtung() + richtung(1) + richtung(1),
             {"Von der Fahrtrichtung kam nur „vorwärts“ an, noch nie „rückwärts“."}, {}},
        // 28 off commands at a hair over 200 ms each take 5.4 s: the
        // first three fall out of the 5.0 s window.
        Fall{"c_und_stop_zu_langsam", bis_zu_c_und_stop() + c_und_stop(0.2001),
             {"C + STOP: 25 von 28 Funktionen kamen innerhalb von 5,0 s als AUS an, es fehlen F0 bis F2."}, {}},
        Fall{"c_und_stop_ohne_die_letzten", bis_zu_c_und_stop() + c_und_stop(0.05, 21),
             {"C + STOP: 21 von 28 Funktionen", "es fehlen F21 bis F27."}, {}},
        // Keys let go before C + STOP are no try, nor is one after a key
        // was pressed again.
        Fall{"c_und_stop_noch_nicht", bis_zu_c_und_stop(), {"Zuletzt vom TARVOK: Fahrstufe 0"}, {"C + STOP"}},
        Fall{"nach_dem_versuch_eine_taste", bis_zu_c_und_stop() + c_und_stop(0.05, 21) + taste(0), {}, {"C + STOP"}},
        // A second kit's lines count for nothing, not even here.
        Fall{"zweites_geraet",
             Folge{{"M0A*<;>X", 0.05, ANDERES_GERAET}, {"M0AS3<;>F113", 0.05, ANDERES_GERAET},
                   {"M0A*<;>I", 0.05, ANDERES_GERAET}},
             {"Vom TARVOK kam noch kein Tastendruck an."}, {"Zeile"}},
        // Lines the test does not use are counted; the dialogue's own
        // (a name, an acquisition, a query) are not.
        Fall{"unbenutzte_zeilen",
             stop() + Folge{{"NTARVOK"}, {"HU246F280A1B2C"}, {"M0+S3<;>S3"}, {"M0A*<;>qV"}, {"M0A*<;>I"}, {"PPA0"}},
             {"Zuletzt vom TARVOK: „PPA0“", "2 Zeilen zählen für den Test nicht."}, {}},
        Fall{"eine_unbenutzte_zeile_wird_gekuerzt",
             Folge{{"M0AS3<;>" + std::string(60, 'Z')}},
             {"Zuletzt vom TARVOK: „M0AS3<;>" + std::string(32, 'Z') + "“", "1 Zeile zählt für den Test nicht."}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
