#include "server/zeilen_zerleger.hpp"

#include <gtest/gtest.h>

using tarvok::ZeilenZerleger;

namespace {

std::vector<std::string> zerlegen(ZeilenZerleger& z, const std::vector<std::string>& bloecke) {
    std::vector<std::string> zeilen;
    for (const auto& block : bloecke) {
        EXPECT_TRUE(z.anhaengen(block));
        while (auto zeile = z.naechste_zeile()) {
            zeilen.push_back(*zeile);
        }
    }
    return zeilen;
}

struct Fall {
    const char* name;
    std::vector<std::string> bloecke;
    std::vector<std::string> zeilen;
};

class Zerlegen : public testing::TestWithParam<Fall> {};

TEST_P(Zerlegen, SchneidetZeilenWieErwartet) {
    ZeilenZerleger z;
    EXPECT_EQ(zerlegen(z, GetParam().bloecke), GetParam().zeilen);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, Zerlegen,
    testing::Values(Fall{"crlf_und_lf", {"a\r\nb\n"}, {"a", "b"}},
                    Fall{"lauf_im_puffer_endet_eine_zeile", {"a\n\n\r\nb\r"}, {"a", "b"}},
                    Fall{"cr_und_lf_in_zwei_bloecken", {"a\r", "\nb\n"}, {"a", "", "b"}},
                    Fall{"ohne_ende_wartet", {"abc"}, {}},
                    Fall{"zeile_ueber_blockgrenze", {"ab", "c\n"}, {"abc"}},
                    Fall{"fuehrender_lauf", {"\n\nx\n"}, {"", "x"}},
                    Fall{"nul_bleibt_in_der_zeile", {std::string("a\0b\n", 4)}, {std::string("a\0b", 3)}},
                    Fall{"genau_die_hoechstlaenge", {std::string(ZeilenZerleger::MAX_ZEILE, 'x') + "\n"},
                         {std::string(ZeilenZerleger::MAX_ZEILE, 'x')}},
                    Fall{"ein_byte_zu_lang_in_einem_block",
                         {std::string(ZeilenZerleger::MAX_ZEILE + 1, 'x') + "\nok\n"},
                         {"ok"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Zerlegen, UeberlangeZeileWirdBisZuIhremEndeVerworfen) {
    ZeilenZerleger z;
    std::vector<std::string> bloecke(40, std::string(4096, 'x'));
    bloecke.emplace_back("yyy\r\n\nok\n");
    EXPECT_EQ(zerlegen(z, bloecke), std::vector<std::string>{"ok"});
    EXPECT_LE(z.gepuffert(), ZeilenZerleger::MAX_ZEILE);
}

TEST(Zerlegen, SpeicherBleibtBeiEndlosemStromBegrenzt) {
    ZeilenZerleger z;
    const std::string block(4096, 'x');
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(z.anhaengen(block));
        ASSERT_FALSE(z.naechste_zeile());
        ASSERT_LE(z.gepuffert(), ZeilenZerleger::MAX_ZEILE + block.size());
    }
}

TEST(Zerlegen, UnbeantworteterRueckstauBeendetDieVerbindung) {
    ZeilenZerleger z;
    const std::string block(4000, 'q');
    // Lines are appended but never taken, as when every answer times out.
    bool angenommen = true;
    for (int i = 0; i < 20 && angenommen; ++i) {
        angenommen = z.anhaengen(block + "\n");
    }
    EXPECT_FALSE(angenommen);
}

} // namespace
