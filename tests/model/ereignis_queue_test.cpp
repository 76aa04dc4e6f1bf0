#include "model/ereignis_queue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarvok;

namespace {

// One row: what producers put and the window takes, one letter each, and
// the kinds the window gets, in order.
//   E test_erfolgreich   A test_aktualisiert   G test_gestartet
//   Z test_zurueckgesetzt   U test_umgezogen   W weiteres_geraet
//   F server_fehler
//   B beobachtungen, the n-th one put taken as "Bn"
//   . the window takes one event (nothing if the queue is empty)
// Whatever is left at the end is taken too.
struct Fall {
    const char* name;
    std::string ablauf;
    std::vector<std::string> erhalten;
};

void PrintTo(const Fall& fall, std::ostream* aus) { *aus << fall.name; }

Ereignis ereignis_zu(char c, int& beobachtungen) {
    switch (c) {
    case 'B': return {.art = ereignisart::BEOBACHTUNGEN, .ip = std::to_string(++beobachtungen)};
    case 'E': return {.art = ereignisart::TEST_ERFOLGREICH, .test = TARVOKTest{}};
    case 'A': return {.art = ereignisart::TEST_AKTUALISIERT, .test = TARVOKTest{}};
    case 'G': return {.art = ereignisart::TEST_GESTARTET, .test = TARVOKTest{}};
    case 'Z': return {.art = ereignisart::TEST_ZURUECKGESETZT};
    case 'U': return {.art = ereignisart::TEST_UMGEZOGEN, .test = TARVOKTest{}};
    case 'W': return {.art = ereignisart::WEITERES_GERAET};
    default: return {.art = ereignisart::SERVER_FEHLER, .fehler = "x"};
    }
}

class Zusammenfassen : public testing::TestWithParam<Fall> {};

TEST_P(Zusammenfassen, WasSichOhneEndeWiederholtWartetNurEinmal) {
    EreignisQueue queue;
    int beobachtungen = 0;
    std::vector<std::string> erhalten;
    auto nehmen = [&] {
        if (auto e = queue.holen_ohne_warten()) {
            erhalten.push_back(e->art == ereignisart::BEOBACHTUNGEN ? "B" + e->ip : e->art);
        }
    };
    for (const char c : GetParam().ablauf) {
        if (c == '.') {
            nehmen();
        } else {
            queue.einreihen(ereignis_zu(c, beobachtungen));
        }
    }
    for (std::size_t i = 0; i < GetParam().ablauf.size() + 1; ++i) {
        nehmen();
    }
    EXPECT_EQ(erhalten, GetParam().erhalten);
}

const std::string E = ereignisart::TEST_ERFOLGREICH;
const std::string A = ereignisart::TEST_AKTUALISIERT;
const std::string G = ereignisart::TEST_GESTARTET;
const std::string Z = ereignisart::TEST_ZURUECKGESETZT;
const std::string U = ereignisart::TEST_UMGEZOGEN;
const std::string W = ereignisart::WEITERES_GERAET;
const std::string F = ereignisart::SERVER_FEHLER;

INSTANTIATE_TEST_SUITE_P(
    Faelle, Zusammenfassen,
    testing::Values(
        Fall{"viele_erfolge_waehrend_die_box_offen_ist", "AEEEEEEEE", {A, E}},
        Fall{"nach_dem_nehmen_kommt_der_naechste", "E.E.E", {E, E, E}},
        Fall{"genommen_waehrend_weitere_kommen", "EE.EE", {E, E}},
        Fall{"hinweise_dazwischen_bleiben_in_der_reihe", "EWEFWEF", {E, W, F, W, F}},
        Fall{"nach_dem_zuruecksetzen_zaehlt_der_neue_test", "EZGAEE", {E, Z, G, A, E}},
        Fall{"ein_test_dahinter_beendet_das_zusammenfassen", "EAE", {E, A, E}},
        // The protocol row carries the test's address: a success after the
        // move is not the one from before it.
        Fall{"nach_dem_umzug_ein_eigener_erfolg", "EUE", {E, U, E}},
        Fall{"genommen_hinter_anderen_ereignissen", "WE.EE", {W, E}},
        Fall{"andere_arten_werden_nie_zusammengefasst", "FFAAGG", {F, F, A, A, G, G}},
        Fall{"weitere_geraete_hintereinander_einmal", "WWWWAWW", {W, A, W}},
        Fall{"ein_genommenes_weiteres_geraet_zaehlt_nicht_mehr", "W.W", {W, W}},
        Fall{"die_neueste_beobachtung_an_der_stelle_der_wartenden", "BABEB", {"B3", A, E}},
        Fall{"nach_dem_nehmen_wartet_die_naechste_beobachtung", "B.AB", {"B1", A, "B2"}},
        Fall{"eine_box_mit_allen_dreien_dahinter", "AEWBEWBEWBEWB", {A, E, W, "B4", W}},
        Fall{"leere_queue_gibt_nichts", "..", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The window's pump sleeps until the queue wakes it: a wake-up for every
// event that lands in the empty queue, none for one that finds others
// waiting (the pump takes it with them) or that is summed up in one that
// waits. A missed one would leave the window standing still.
struct Weckfall {
    const char* name;
    std::string ablauf; // as above
    int weckrufe;
};

void PrintTo(const Weckfall& fall, std::ostream* aus) { *aus << fall.name; }

class Wecken : public testing::TestWithParam<Weckfall> {};

TEST_P(Wecken, JedesEreignisInDieLeereQueueWecktEinmal) {
    EreignisQueue queue;
    int beobachtungen = 0;
    int weckrufe = 0;
    queue.weckruf_setzen([&] { ++weckrufe; });
    for (const char c : GetParam().ablauf) {
        if (c == '.') {
            (void)queue.holen_ohne_warten();
        } else {
            queue.einreihen(ereignis_zu(c, beobachtungen));
        }
    }
    EXPECT_EQ(weckrufe, GetParam().weckrufe);
}

INSTANTIATE_TEST_SUITE_P(Faelle, Wecken,
                         testing::Values(Weckfall{"eines", "W", 1}, Weckfall{"hinter_wartenden", "WAF", 1},
                                         Weckfall{"nach_dem_leeren_wieder", "W.A.F", 3},
                                         Weckfall{"noch_nicht_leer", "WA.F", 1},
                                         Weckfall{"zusammengefasste_erfolge", "E.EEE.E", 3},
                                         Weckfall{"ersetzte_beobachtungen", "B.BBB.B", 3},
                                         Weckfall{"wiederholte_hinweise", "WWW.W", 2},
                                         Weckfall{"nur_nehmen", "..", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Wecken, NachDemAbstellenKeinWeckrufMehr) {
    EreignisQueue queue;
    int beobachtungen = 0;
    int weckrufe = 0;
    queue.weckruf_setzen([&] { ++weckrufe; });
    queue.einreihen(ereignis_zu('W', beobachtungen));
    (void)queue.holen_ohne_warten();
    queue.weckruf_setzen({});
    queue.einreihen(ereignis_zu('W', beobachtungen));
    EXPECT_EQ(weckrufe, 1);
    EXPECT_TRUE(queue.holen_ohne_warten());
}

} // namespace
