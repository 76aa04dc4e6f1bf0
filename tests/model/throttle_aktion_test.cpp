#include "model/throttle_aktion.hpp"

#include <gtest/gtest.h>

using namespace tarvok;

TEST(ThrottleAktionZerlegen, TeiltInThrottleLokUndAktion) {
    const auto a = throttle_aktion_zerlegen("MTAL3<;>F112");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->throttle_id, "T");
    EXPECT_EQ(a->lok_id, "L3");
    EXPECT_EQ(a->aktion, "F112");
}

TEST(ThrottleAktionZerlegen, ThrottleIstGenauEinCodepunkt) {
    const auto a = throttle_aktion_zerlegen("M\xE2\x82\xAC" "A*<;>qV");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->throttle_id, "\xE2\x82\xAC");
    EXPECT_EQ(a->lok_id, "*");
    EXPECT_FALSE(throttle_aktion_zerlegen("MT1AL3<;>X"));
}

TEST(ThrottleAktionZerlegen, LeereAktionUndAbgelehnteFormen) {
    const auto leer = throttle_aktion_zerlegen("MTAL3<;>");
    ASSERT_TRUE(leer);
    EXPECT_EQ(leer->aktion, "");
    for (const char* zeile : {"MTA<;>X", "MTAL<3<;>X", "\tMTAL3<;>X", "MT+L3<;>L3", "mTAL3<;>X", "MTAL3<>X"}) {
        EXPECT_FALSE(throttle_aktion_zerlegen(zeile)) << zeile;
    }
}

TEST(ZiffernWert, FuehrendeNullenUndBeliebigeLaenge) {
    EXPECT_EQ(ziffern_wert("0"), 0u);
    EXPECT_EQ(ziffern_wert("0126"), 126u);
    EXPECT_EQ(ziffern_wert(std::string(30, '0')), 0u);
    EXPECT_EQ(ziffern_wert("999999999999999999"), 999999999999999999u);
    EXPECT_EQ(ziffern_wert("1" + std::string(30, '2')), ZAHL_ZU_GROSS);
}
