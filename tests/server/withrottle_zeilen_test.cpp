#include "server/withrottle_zeilen.hpp"

#include <gtest/gtest.h>

using namespace tarvok;

TEST(Begruessung, SiebenZeilenInDieserReihenfolge) {
    EXPECT_EQ(begruessung(), (std::vector<std::string>{"VN2.0", "HTTARVOK C++ Selbsttest",
                                                       "HtTARVOK Selbsttest fuer Bausatzempfaenger", "RL0",
                                                       "PTT]\\[Turnouts}|{Turnout]\\[2", "PPA1", "*10"}));
    EXPECT_EQ(begruessung()[4].size(), 28u);
}

TEST(Uebernahme, BestaetigungHat32Zeilen) {
    const auto z = uebernahme_bestaetigung({"T", "L3"});
    ASSERT_EQ(z.size(), 32u);
    EXPECT_EQ(z[0], "MT+L3<;>");
    EXPECT_EQ(z[1], "MTAL3<;>V0");
    EXPECT_EQ(z[2], "MTAL3<;>R1");
    EXPECT_EQ(z[3], "MTAL3<;>s1");
    EXPECT_EQ(z[4], "MTAL3<;>F00");
    EXPECT_EQ(z[13], "MTAL3<;>F09");
    EXPECT_EQ(z[14], "MTAL3<;>F010");
    EXPECT_EQ(z[31], "MTAL3<;>F027");
}

TEST(Uebernahme, ZerlegenNimmtGenauEinThrottleZeichen) {
    const auto leer = lokuebernahme_zerlegen("M0+S12<;>");
    ASSERT_TRUE(leer);
    EXPECT_EQ(leer->throttle_id, "0");
    EXPECT_EQ(leer->lok_id, "S12");
    const auto mehrbyte = lokuebernahme_zerlegen("M\xC3\xB6+L3<;>L3");
    ASSERT_TRUE(mehrbyte);
    EXPECT_EQ(mehrbyte->throttle_id, "\xC3\xB6");
    for (const char* zeile : {"MT12+L3<;>L3", "MT+<;>L3", "MTAL3<;>X", "MT+L3<;", " MT+L3<;>L3"}) {
        EXPECT_FALSE(lokuebernahme_zerlegen(zeile)) << zeile;
    }
}

TEST(Anfragen, NurGeschwindigkeitUndRichtungWerdenBeantwortet) {
    EXPECT_EQ(anfrage_antwort("T", "L3", "qV"), "MTAL3<;>V0");
    EXPECT_EQ(anfrage_antwort("T", "L3", "qR"), "MTAL3<;>R1");
    EXPECT_EQ(anfrage_antwort("T", "*", "qV"), "MTA*<;>V0");
    for (const char* aktion : {"V126", "X", "qv", "qV ", "F112", ""}) {
        EXPECT_FALSE(anfrage_antwort("T", "L3", aktion)) << aktion;
    }
}
