#include "platform/muster.hpp"

#include <gtest/gtest.h>

#include <string>

using tarvok::Muster;

TEST(Muster, PunktIstEinCodepunkt) {
    const Muster m("^M(.)A$");
    const auto g = m.suchen("M\xC3\xA4" "A");
    ASSERT_TRUE(g);
    EXPECT_EQ((*g)[0], "\xC3\xA4");
    EXPECT_FALSE(m.passt("MabA"));
}

TEST(Muster, UngueltigesUtf8PasstNicht) {
    const Muster m("^.*$");
    EXPECT_FALSE(m.passt("\xFF"));
}

TEST(Muster, DollarPasstVorAbschliessendemZeilenvorschub) {
    // Same as the usual regex engines: "$" also matches before a final LF.
    const Muster m("^X$");
    EXPECT_TRUE(m.passt("X\n"));
    EXPECT_FALSE(m.passt("X\r"));
}

TEST(Muster, ZiffernklasseIstAsciiAusserMitUnicode) {
    const std::string arabisch_eins = "\xD9\xA1";
    EXPECT_FALSE(Muster("^\\d$").passt(arabisch_eins));
    EXPECT_TRUE(Muster("^\\d$", Muster::Zeichenklassen::unicode).passt(arabisch_eins));
}

TEST(Muster, SehrLangeZeileOhneStapelueberlauf) {
    const Muster m("^M(.)A([^<]+)<;>(.*)$");
    const std::string zeile = "MTA" + std::string(1 << 20, 'x') + "<;>" + std::string(1 << 20, 'y');
    const auto g = m.suchen(zeile);
    ASSERT_TRUE(g);
    EXPECT_EQ((*g)[2].size(), std::size_t{1} << 20);
}

TEST(Muster, UngueltigerAusdruckWirft) { EXPECT_THROW(Muster("("), std::logic_error); }
