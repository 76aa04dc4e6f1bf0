#include "platform/utf8.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using tarvok::utf8_dekodieren;
using tarvok::utf8_trimmen;

namespace {

struct Fall {
    const char* name;
    std::string bytes;
    std::string text;
};

void PrintTo(const Fall& fall, std::ostream* aus) { *aus << fall.name; }

const std::string FFFD = "\xEF\xBF\xBD";

class Utf8Dekodieren : public testing::TestWithParam<Fall> {};

TEST_P(Utf8Dekodieren, ErsetztJedenMaximalenUngueltigenTeilEinmal) {
    EXPECT_EQ(utf8_dekodieren(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, Utf8Dekodieren,
    testing::Values(Fall{"ascii", "MTAL3<;>X", "MTAL3<;>X"},
                    Fall{"gueltige_mehrbyte_zeichen", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x9A\x82", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x9A\x82"},
                    Fall{"ff_allein", "\xFF", FFFD},
                    Fall{"abgebrochene_folge_vor_ascii", "\xE2\x82x", FFFD + "x"},
                    Fall{"surrogat_drei_mal", "\xED\xA0\x80", FFFD + FFFD + FFFD},
                    Fall{"ueberlang_c0", "\xC0\xAF", FFFD + FFFD},
                    Fall{"ueberlang_e0", "\xE0\x80\xAF", FFFD + FFFD + FFFD},
                    Fall{"ueber_10ffff", "\xF4\x90\x80\x80", FFFD + FFFD + FFFD + FFFD},
                    Fall{"einzelnes_folgebyte", "a\x80" "b", "a" + FFFD + "b"},
                    Fall{"fragment_am_ende", "ok\xF0\x9F\x9A", "ok" + FFFD},
                    Fall{"fragment_am_ende_zwei_bytes", "\xE2\x82", FFFD},
                    Fall{"nul_bleibt", std::string("a\0b", 3), std::string("a\0b", 3)},
                    Fall{"f5_ist_nie_gueltig", "\xF5\x80", FFFD + FFFD}),
    [](const auto& info) { return std::string(info.param.name); });

// Trimming decodes with the same decoder: white space is found by code
// point, whatever its length, and what replaced invalid bytes is text, even
// where the bytes began a white-space character. (The protocol's tests of
// the device number cover the plain cases.)
class Utf8Trimmen : public testing::TestWithParam<Fall> {};

TEST_P(Utf8Trimmen, SchneidetLeerraumAnBeidenEndenAb) { EXPECT_EQ(utf8_trimmen(GetParam().bytes), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Faelle, Utf8Trimmen,
    testing::Values(Fall{"leerraum_aus_zwei_und_drei_bytes", "\xC2\x85\u1680K-7\u205F\xC2\x85", "K-7"},
                    Fall{"vier_bytes_am_rand_bleiben", "\u3000\xF0\x9F\x9A\x82 \xF0\x9F\x9A\x82\u2028",
                         "\xF0\x9F\x9A\x82 \xF0\x9F\x9A\x82"},
                    Fall{"ungueltig_am_rand_bleibt", " \xFF ", FFFD},
                    Fall{"abgebrochener_leerraum_ist_text", "K\xE2\x80", "K" + FFFD},
                    Fall{"surrogat_vor_leerraum", "\xED\xA0\x80 ", FFFD + FFFD + FFFD},
                    Fall{"nul_ist_kein_leerraum", std::string(" \0 ", 3), std::string(1, '\0')}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
