#include "ui/pruefschritte.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tarvok;

namespace {

TARVOKTest mit(const std::function<void(TARVOKTest&)>& aenderung) {
    TARVOKTest test;
    aenderung(test);
    return test;
}

void stop(TARVOKTest& t) { t.stop_ok = true; }
void alle_funktionen(TARVOKTest& t) { t.funktionen = {0, 1, 2, 3, 4, 8, 12, 16}; }
void richtung(TARVOKTest& t) { t.richtung_gewechselt = t.richtung_zurueck = true; }
void geschwindigkeit(TARVOKTest& t) { t.geschwindigkeit_126 = t.geschwindigkeit_zurueck_0 = true; }
void alles(TARVOKTest& t) {
    stop(t);
    alle_funktionen(t);
    richtung(t);
    geschwindigkeit(t);
    t.reset_ok = true;
}

std::vector<std::string> marken(const TARVOKTest& test) {
    std::vector<std::string> ergebnis;
    for (const auto& schritt : PRUEFSCHRITTE) {
        ergebnis.emplace_back(schritt.erledigt(test) ? MARKE_ERLEDIGT : MARKE_OFFEN);
    }
    return ergebnis;
}

TEST(Pruefschritte, SchluesselUndTexteInAnzeigereihenfolge) {
    const std::vector<std::pair<std::string, std::string>> erwartet = {
        {"stop", "STOP betätigen"},
        {"f0", "F0 betätigen"},
        {"f1", "F1 betätigen"},
        {"f2", "F2 betätigen"},
        {"f3", "F3 betätigen"},
        {"f4", "F4 betätigen"},
        {"f8", "F8 betätigen"},
        {"f12", "F12 betätigen"},
        {"f16", "F16 betätigen"},
        {"richtung", "Fahrtrichtung wechseln und zurück"},
        {"geschwindigkeit", "Geschwindigkeit von 0 auf 126 und wieder auf 0"},
        {"reset", "C + STOP: F0 bis F27 AUS"},
    };
    ASSERT_EQ(PRUEFSCHRITTE.size(), erwartet.size());
    for (std::size_t i = 0; i < erwartet.size(); ++i) {
        EXPECT_EQ(PRUEFSCHRITTE[i].schluessel, erwartet[i].first) << i;
        EXPECT_EQ(PRUEFSCHRITTE[i].text, erwartet[i].second) << i;
    }
}

TEST(Pruefschritte, MarkenSindHakenUndKreis) {
    EXPECT_EQ(MARKE_ERLEDIGT, "\xE2\x9C\x93");
    EXPECT_EQ(MARKE_OFFEN, "\xE2\x97\x8B");
}

TEST(Pruefschritte, FrischerTestZwoelfOffenVollstaendigerZwoelfErledigt) {
    EXPECT_EQ(marken(TARVOKTest{}), std::vector<std::string>(12, "○"));
    EXPECT_EQ(marken(mit(alles)), std::vector<std::string>(12, "✓"));
}

// Each item reads its own part of the record and nothing else.
TEST(Pruefschritte, JederSchrittLiestSeinFeld) {
    const std::vector<std::function<void(TARVOKTest&)>> nur = {
        stop,
        [](TARVOKTest& t) { t.funktionen = {0}; },
        [](TARVOKTest& t) { t.funktionen = {1}; },
        [](TARVOKTest& t) { t.funktionen = {2}; },
        [](TARVOKTest& t) { t.funktionen = {3}; },
        [](TARVOKTest& t) { t.funktionen = {4}; },
        [](TARVOKTest& t) { t.funktionen = {8}; },
        [](TARVOKTest& t) { t.funktionen = {12}; },
        [](TARVOKTest& t) { t.funktionen = {16}; },
        richtung,
        geschwindigkeit,
        [](TARVOKTest& t) { t.reset_ok = true; },
    };
    for (std::size_t i = 0; i < nur.size(); ++i) {
        const TARVOKTest test = mit(nur[i]);
        for (std::size_t j = 0; j < PRUEFSCHRITTE.size(); ++j) {
            EXPECT_EQ(PRUEFSCHRITTE[j].erledigt(test), i == j) << PRUEFSCHRITTE[j].schluessel << " with only "
                                                               << PRUEFSCHRITTE[i].schluessel << " done";
        }
    }
}

TEST(Pruefschritte, HalbeRichtungUndHalbeGeschwindigkeitBleibenOffen) {
    const TARVOKTest test = mit([](TARVOKTest& t) {
        t.richtung_gewechselt = true;
        t.geschwindigkeit_126 = true;
        t.funktionen = {5, 6, 7, 27};
    });
    EXPECT_EQ(marken(test), std::vector<std::string>(12, "○"));
}

struct SchrittFall {
    const char* name;
    std::function<void(TARVOKTest&)> stand;
    std::optional<std::string> satz;
};

void PrintTo(const SchrittFall& fall, std::ostream* aus) { *aus << fall.name; }

class NaechsterSchritt : public testing::TestWithParam<SchrittFall> {};

TEST_P(NaechsterSchritt, NenntDenErstenOffenenSchritt) {
    EXPECT_EQ(naechsten_schritt_ermitteln(mit(GetParam().stand)), GetParam().satz);
}

const std::string RICHTUNG = "Bitte die Fahrtrichtung wechseln und anschließend wieder zurückwechseln.";
const std::string AUF_126 = "Bitte die Geschwindigkeit von 0 auf 126 erhöhen.";
const std::string AUF_0 = "Bitte die Geschwindigkeit wieder auf 0 zurückstellen.";
const std::string RESET = "Bitte jetzt C und STOP gleichzeitig betätigen. ";

INSTANTIATE_TEST_SUITE_P(
    Faelle, NaechsterSchritt,
    testing::Values(
        SchrittFall{"frisch", [](TARVOKTest&) {}, "Bitte jetzt STOP betätigen."},
        SchrittFall{"nach_stop", stop, "Bitte jetzt F0 betätigen."},
        SchrittFall{"nach_f2",
                    [](TARVOKTest& t) {
                        stop(t);
                        t.funktionen = {0, 1, 2};
                    },
                    "Bitte jetzt F3 betätigen."},
        SchrittFall{"nach_f4",
                    [](TARVOKTest& t) {
                        stop(t);
                        t.funktionen = {0, 1, 2, 3, 4};
                    },
                    "Bitte jetzt F8 betätigen."},
        SchrittFall{"nach_f8",
                    [](TARVOKTest& t) {
                        stop(t);
                        t.funktionen = {0, 1, 2, 3, 4, 8};
                    },
                    "Bitte jetzt F12 betätigen."},
        SchrittFall{"nach_f12",
                    [](TARVOKTest& t) {
                        stop(t);
                        t.funktionen = {0, 1, 2, 3, 4, 8, 12};
                    },
                    "Bitte jetzt F16 betätigen."},
        SchrittFall{"andere_funktionen_zaehlen_nicht",
                    [](TARVOKTest& t) {
                        stop(t);
                        t.funktionen = {1, 5, 9, 27};
                    },
                    "Bitte jetzt F0 betätigen."},
        SchrittFall{"funktionen_vor_stop", alle_funktionen, "Bitte jetzt STOP betätigen."},
        SchrittFall{"f2_uebersprungen",
                    [](TARVOKTest& t) {
                        alles(t);
                        t.funktionen.erase(2);
                    },
                    "Bitte jetzt F2 betätigen."},
        SchrittFall{"126_erreicht_richtung_nicht_zurueck",
                    [](TARVOKTest& t) {
                        stop(t);
                        alle_funktionen(t);
                        t.richtung_gewechselt = true;
                        t.geschwindigkeit_126 = true;
                    },
                    RICHTUNG},
        SchrittFall{"richtung_fertig",
                    [](TARVOKTest& t) {
                        stop(t);
                        alle_funktionen(t);
                        richtung(t);
                    },
                    AUF_126},
        SchrittFall{"auf_126",
                    [](TARVOKTest& t) {
                        stop(t);
                        alle_funktionen(t);
                        richtung(t);
                        t.geschwindigkeit_126 = true;
                    },
                    AUF_0},
        SchrittFall{"zurueck_auf_0_ohne_126",
                    [](TARVOKTest& t) {
                        stop(t);
                        alle_funktionen(t);
                        richtung(t);
                        t.geschwindigkeit_zurueck_0 = true;
                    },
                    AUF_126},
        SchrittFall{"nur_reset_offen",
                    [](TARVOKTest& t) {
                        alles(t);
                        t.reset_ok = false;
                    },
                    RESET},
        SchrittFall{"reset_vorweg_richtung_offen",
                    [](TARVOKTest& t) {
                        alles(t);
                        t.richtung_zurueck = false;
                    },
                    RICHTUNG},
        SchrittFall{"alles_erledigt", alles, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
