// The counts of what the server sees, and how often they reach the window:
// with a clock of the test's, so that a second passes when the test says.

#include "server/beobachter.hpp"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

using namespace tarvok;

namespace {

class BeobachterTest : public testing::Test {
protected:
    EreignisQueue queue;
    double jetzt = 100.0;
    // Stands for the memory running out inside a report.
    bool uhr_versagt = false;
    Beobachter beobachter{queue, [this] {
        if (uhr_versagt) {
            throw std::bad_alloc();
        }
        return jetzt;
    }};

    // The reports in the queue now.
    std::vector<Beobachtungen> meldungen() {
        std::vector<Beobachtungen> alle;
        while (auto e = queue.holen_ohne_warten()) {
            EXPECT_EQ(e->art, ereignisart::BEOBACHTUNGEN);
            alle.push_back(*e->beobachtungen);
        }
        return alle;
    }
};

TEST_F(BeobachterTest, MeldetNurAenderungenUndHoechstensEinmalJeSekunde) {
    beobachter.melden_wenn_faellig();
    jetzt = 105.0;
    beobachter.melden_wenn_faellig();
    EXPECT_TRUE(meldungen().empty()) << "nothing changed";

    beobachter.verbindung("10.77.0.2");
    jetzt = 105.5;
    beobachter.melden_wenn_faellig();
    ASSERT_EQ(meldungen().size(), 1u);

    // A flood within the next second: one report, after the second is up,
    // with everything in it.
    for (int i = 0; i < 100000; ++i) {
        jetzt = 105.5 + 0.9 * i / 100000;
        beobachter.datagramm("127.0.0.1", Anmeldung::Art::ohne_mac);
        beobachter.melden_wenn_faellig();
    }
    EXPECT_TRUE(meldungen().empty());
    jetzt = 106.5;
    beobachter.melden_wenn_faellig();
    beobachter.melden_wenn_faellig();
    const auto m = meldungen();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].seit_start.ohne_mac, 100000u);
    EXPECT_EQ(m[0].seit_start.verbindungen, 1u);

    jetzt = 200.0;
    beobachter.melden_wenn_faellig();
    EXPECT_TRUE(meldungen().empty()) << "nothing changed";
}

TEST_F(BeobachterTest, DieErsteMeldungKommtEineSekundeNachDemAnfang) {
    beobachter.dienstname_gewaehlt("TARVOK-Selbsttest");
    jetzt = 100.99;
    beobachter.melden_wenn_faellig();
    EXPECT_TRUE(meldungen().empty());
    jetzt = 101.0;
    beobachter.melden_wenn_faellig();
    EXPECT_EQ(meldungen().size(), 1u);
}

// The accept loop and the announcement listener report between their
// waits: a report that fails must neither end the loop nor lose the change.
TEST_F(BeobachterTest, EineMisslungeneMeldungKommtMitDerNaechsten) {
    beobachter.verbindung("10.77.0.2");
    jetzt = 101.0;
    uhr_versagt = true;
    EXPECT_NO_THROW(beobachter.melden_wenn_faellig());
    EXPECT_TRUE(meldungen().empty());
    uhr_versagt = false;
    beobachter.melden_wenn_faellig();
    const auto m = meldungen();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].seit_start.verbindungen, 1u);
}

TEST_F(BeobachterTest, ZaehltJedeArtSeitDemStartUndSeitTestbeginn) {
    beobachter.datagramm("10.77.0.2", Anmeldung::Art::gueltig);
    beobachter.datagramm("10.77.0.3", Anmeldung::Art::ohne_mac);
    beobachter.datagramm("10.77.0.4", Anmeldung::Art::ohne_produktwort);
    beobachter.dnssd_anfrage("10.77.0.2");
    beobachter.dnssd_antwort();
    beobachter.verbindung("127.0.0.1");
    beobachter.begruessung();
    beobachter.uebernahme();
    beobachter.fremde_aktionen("127.0.0.1", 2);
    beobachter.schnittstellen_gewaehlt({"10.77.0.1", "10.77.0.2"});
    beobachter.dienstname_gewaehlt("TARVOK-Selbsttest (2)");
    jetzt = 101.0;
    beobachter.melden_wenn_faellig();
    auto m = meldungen();
    ASSERT_EQ(m.size(), 1u);
    const Zaehlung erwartet{
        .anmeldungen = 1,
        .anmeldung_von = {{"10.77.0.2"}},
        .ohne_mac = 1,
        .ohne_produktwort = 1,
        .unbrauchbar_von = {{"10.77.0.4", "10.77.0.3"}},
        .dnssd_anfragen = 1,
        .anfrage_von = {{"10.77.0.2"}},
        .dnssd_antworten = 1,
        .verbindungen = 1,
        .verbindung_von = {{"127.0.0.1"}},
        .begruessungen = 1,
        .uebernahmen = 1,
        .fremde_aktionen = 2,
        .fremde_von = {{"127.0.0.1"}},
    };
    EXPECT_EQ(m[0].seit_start, erwartet);
    EXPECT_EQ(m[0].seit_testbeginn, erwartet);
    EXPECT_EQ(m[0].schnittstellen, (std::vector<Ipv4Adresse>{"10.77.0.1", "10.77.0.2"}));
    EXPECT_EQ(m[0].dienstname, "TARVOK-Selbsttest (2)");

    // A new stretch of time for the next test; the totals and the
    // responder's state stay.
    beobachter.neuer_testabschnitt();
    beobachter.fremde_aktionen("10.77.0.9", 1);
    jetzt = 102.0;
    beobachter.melden_wenn_faellig();
    m = meldungen();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].seit_start.fremde_aktionen, 3u);
    EXPECT_EQ(m[0].seit_start.anmeldungen, 1u);
    Zaehlung nur_fremd;
    nur_fremd.fremde_aktionen = 1;
    nur_fremd.fremde_von.merken("10.77.0.9");
    EXPECT_EQ(m[0].seit_testbeginn, nur_fremd);
    EXPECT_EQ(m[0].dienstname, "TARVOK-Selbsttest (2)");
}

struct AbsenderFall {
    const char* name;
    std::vector<std::string> gesehen; // in this order
    std::vector<std::string> adressen;
    bool weitere;
};

class AbsenderMerken : public testing::TestWithParam<AbsenderFall> {};

TEST_P(AbsenderMerken, DieJuengstenZuerstUndBegrenzt) {
    Absender a;
    for (const auto& adresse : GetParam().gesehen) {
        a.merken(Ipv4Adresse::lesen(adresse).value());
    }
    std::vector<std::string> texte;
    for (const Ipv4Adresse adresse : a.adressen) {
        texte.push_back(adresse.text());
    }
    EXPECT_EQ(texte, GetParam().adressen);
    EXPECT_EQ(a.weitere, GetParam().weitere);
}

std::vector<std::string> reihe(int von, int bis) {
    std::vector<std::string> r;
    for (int i = von; i <= bis; ++i) {
        r.push_back("10.0.0." + std::to_string(i));
    }
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, AbsenderMerken,
    testing::Values(AbsenderFall{"keiner", {}, {}, false},
                    AbsenderFall{"einer_oft", {"10.0.0.1", "10.0.0.1", "10.0.0.1"}, {"10.0.0.1"}, false},
                    AbsenderFall{"wieder_nach_vorn", {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.1"},
                                 {"10.0.0.1", "10.0.0.3", "10.0.0.2"}, false},
                    AbsenderFall{"genau_acht", reihe(1, 8), {"10.0.0.8", "10.0.0.7", "10.0.0.6", "10.0.0.5",
                                                               "10.0.0.4", "10.0.0.3", "10.0.0.2", "10.0.0.1"},
                                 false},
                    AbsenderFall{"neun_der_aelteste_geht", reihe(1, 9),
                                 {"10.0.0.9", "10.0.0.8", "10.0.0.7", "10.0.0.6", "10.0.0.5", "10.0.0.4", "10.0.0.3",
                                  "10.0.0.2"},
                                 true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
