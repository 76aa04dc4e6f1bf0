#include "discovery/anmeldung.hpp"

#include <gtest/gtest.h>

using namespace tarvok;

namespace {

struct Fall {
    const char* name;
    std::string text;
    std::optional<std::string> mac;
};

class MacAusText : public testing::TestWithParam<Fall> {};

TEST_P(MacAusText, FindetDieErsteFreistehendeAdresse) { EXPECT_EQ(mac_aus_text(GetParam().text), GetParam().mac); }

const std::string MAC = "00:1A:2B:3C:4D:5E";

INSTANTIATE_TEST_SUITE_P(
    Faelle, MacAusText,
    testing::Values(
        Fall{"bindestriche_klein", "TARVOK 00-1a-2b-3c-4d-5e", MAC},
        Fall{"gemischte_trenner", "00:1a-2B:3c-4D:5e", MAC},
        Fall{"zwei_adressen_die_erste", "AA:BB:CC:DD:EE:FF 00:1A:2B:3C:4D:5E", "AA:BB:CC:DD:EE:FF"},
        Fall{"ohne_trenner", "TARVOK 001A2B3C4D5E", std::nullopt},
        Fall{"buchstabe_davor", "x00:1A:2B:3C:4D:5E", std::nullopt},
        Fall{"buchstabe_danach", "00:1A:2B:3C:4D:5Eg", std::nullopt},
        Fall{"ziffer_danach", "00:1A:2B:3C:4D:5E7", std::nullopt},
        Fall{"unterstrich_davor", "_00:1A:2B:3C:4D:5E", std::nullopt},
        Fall{"griechischer_buchstabe_davor", "\xCE\xBB" "00:1A:2B:3C:4D:5E", std::nullopt},
        Fall{"umlaut_danach", "00:1A:2B:3C:4D:5E\xC3\xA4", std::nullopt},
        Fall{"arabische_ziffer_davor", "\xD9\xA1" "00:1A:2B:3C:4D:5E", std::nullopt},
        Fall{"kombinierendes_zeichen_davor", "\xCC\x81" "00:1A:2B:3C:4D:5E", MAC},
        Fall{"ersatzzeichen_davor", "\xEF\xBF\xBD" "00:1A:2B:3C:4D:5E", MAC},
        Fall{"sieben_paare", "TARVOK 00:1A:2B:3C:4D:5E:6F", MAC},
        Fall{"paar_davor", "TARVOK 12-00:1A:2B:3C:4D:5E", "12:00:1A:2B:3C:4D"},
        Fall{"nach_gleichheitszeichen", "MAC=00:1A:2B:3C:4D:5E TARVOK", MAC},
        Fall{"laengerer_lauf_nach_wort", "zz00:11:22:33:44:55:66", "11:22:33:44:55:66"},
        Fall{"einzelne_ziffer", "0:1A:2B:3C:4D:5E", std::nullopt},
        Fall{"punkt_als_trenner", "00.1A.2B.3C.4D.5E", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct AnmeldungsFall {
    const char* name;
    std::string datagramm;
    Anmeldung erwartet;
};

class AnmeldungAuswerten : public testing::TestWithParam<AnmeldungsFall> {};

TEST_P(AnmeldungAuswerten, BrauchtAdresseUndProduktwort) {
    EXPECT_EQ(anmeldung_auswerten(GetParam().datagramm), GetParam().erwartet);
}

using Art = Anmeldung::Art;

INSTANTIATE_TEST_SUITE_P(
    Faelle, AnmeldungAuswerten,
    testing::Values(
        AnmeldungsFall{"bindestriche", "TARVOK 00-1a-2b-3c-4d-5e", {Art::gueltig, MAC}},
        AnmeldungsFall{"klein_mit_leerraum", "\r\n  hallo tarvok, mac=00:1A:2B:3C:4D:5E \n", {Art::gueltig, MAC}},
        AnmeldungsFall{"gemischte_schreibung", "TaRvOk-Kit/00:1A:2B:3C:4D:5E", {Art::gueltig, MAC}},
        AnmeldungsFall{"ungueltige_bytes_daneben", "TARVOK\xFF" "00:1A:2B:3C:4D:5E\xC3", {Art::gueltig, MAC}},
        AnmeldungsFall{"nur_adresse", "00:1A:2B:3C:4D:5E", {Art::ohne_produktwort, MAC}},
        AnmeldungsFall{"wort_zerteilt", "TARVO K 00:1A:2B:3C:4D:5E", {Art::ohne_produktwort, MAC}},
        AnmeldungsFall{"ohne_adresse", "TARVOK ohne Adresse", {Art::ohne_mac, ""}},
        AnmeldungsFall{"leer", "", {Art::ohne_mac, ""}},
        // The MAC address is looked for first.
        AnmeldungsFall{"weder_noch", "hallo", {Art::ohne_mac, ""}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
