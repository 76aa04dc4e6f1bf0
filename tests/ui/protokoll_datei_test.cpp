#include "ui/protokoll.hpp"

#include "platform/pfad_text.hpp"
#include "temp_ordner.hpp"
#include "testdaten.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;
using namespace tarvok;

namespace {

class ProtokollDatei : public testing::Test {
protected:
    TempOrdner ordner;
    const fs::path datei = ordner.pfad() / "tarvok_selbsttest.csv";
};

TEST_F(ProtokollDatei, ErsterTestLegtDateiMitBomKopfzeileUndZeileAn) {
    protokollzeile_anhaengen(datei, bestandener_test(), "K-0815", ZEIT);
    EXPECT_EQ(datei_lesen(datei), BOM + KOPFZEILE + erwartete_zeile("K-0815"));
}

TEST_F(ProtokollDatei, ZweiterTestHaengtNurEineZeileAnOhneKopfzeileUndBom) {
    const Speicherzeit spaeter{"08.03.2026", "17:45:00"};
    protokollzeile_anhaengen(datei, bestandener_test(), "K-0815", ZEIT);
    protokollzeile_anhaengen(datei, bestandener_test("02:00:00:AB:CD:EF", "192.168.178.44"), "K-0816", spaeter);
    EXPECT_EQ(datei_lesen(datei), BOM + KOPFZEILE + erwartete_zeile("K-0815") +
                                      erwartete_zeile("K-0816", "02:00:00:AB:CD:EF", "192.168.178.44", spaeter));
}

TEST_F(ProtokollDatei, LeereVorhandeneDateiBekommtBomUndZeileOhneKopfzeile) {
    datei_schreiben(datei, "");
    protokollzeile_anhaengen(datei, bestandener_test(), "K-0815", ZEIT);
    EXPECT_EQ(datei_lesen(datei), BOM + erwartete_zeile("K-0815"));
}

// What an existing file held, and what it must hold after one more row:
// the new row always starts on a line of its own, and nothing else changes.
struct VorhandenFall {
    const char* name;
    std::string vorher;
    std::string nachher;
};

void PrintTo(const VorhandenFall& fall, std::ostream* aus) { *aus << fall.name; }

class VorhandeneDatei : public ProtokollDatei, public testing::WithParamInterface<VorhandenFall> {};

TEST_P(VorhandeneDatei, NeueZeileStehtAufEigenerZeileUndDerRestBleibt) {
    datei_schreiben(datei, GetParam().vorher);
    protokollzeile_anhaengen(datei, bestandener_test(), "K-0815", ZEIT);
    EXPECT_EQ(datei_lesen(datei), GetParam().nachher);
}

const std::string ALTE_ZEILE = erwartete_zeile("K-0001");
const std::string ALTE_ZEILE_OHNE_ENDE = ALTE_ZEILE.substr(0, ALTE_ZEILE.size() - 2);
const std::string NEUE_ZEILE = erwartete_zeile("K-0815");

INSTANTIATE_TEST_SUITE_P(
    Faelle, VorhandeneDatei,
    testing::Values(
        VorhandenFall{"mit_zeilenende", BOM + KOPFZEILE + ALTE_ZEILE, BOM + KOPFZEILE + ALTE_ZEILE + NEUE_ZEILE},
        VorhandenFall{"letzte_zeile_ohne_zeilenende", BOM + KOPFZEILE + ALTE_ZEILE_OHNE_ENDE,
                      BOM + KOPFZEILE + ALTE_ZEILE_OHNE_ENDE + "\r\n" + NEUE_ZEILE},
        VorhandenFall{"kopfzeile_ohne_zeilenende", BOM + KOPFZEILE.substr(0, KOPFZEILE.size() - 2),
                      BOM + KOPFZEILE + NEUE_ZEILE},
        VorhandenFall{"ohne_bom_und_ohne_zeilenende", "a;b", "a;b\r\n" + NEUE_ZEILE},
        VorhandenFall{"ein_zeichen", "x", "x\r\n" + NEUE_ZEILE},
        VorhandenFall{"endet_mit_lf", BOM + KOPFZEILE + ALTE_ZEILE_OHNE_ENDE + "\n",
                      BOM + KOPFZEILE + ALTE_ZEILE_OHNE_ENDE + "\n" + NEUE_ZEILE},
        VorhandenFall{"endet_mit_cr", BOM + KOPFZEILE + ALTE_ZEILE_OHNE_ENDE + "\r",
                      BOM + KOPFZEILE + ALTE_ZEILE_OHNE_ENDE + "\r" + NEUE_ZEILE},
        VorhandenFall{"nur_bom", BOM, BOM + NEUE_ZEILE},
        VorhandenFall{"endet_mit_den_bytes_der_bom", "x" + BOM, "x" + BOM + "\r\n" + NEUE_ZEILE},
        VorhandenFall{"leerzeile_am_ende", BOM + KOPFZEILE + ALTE_ZEILE + "\r\n",
                      BOM + KOPFZEILE + ALTE_ZEILE + "\r\n" + NEUE_ZEILE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProtokollDatei, UnvollstaendigerTestWirdNichtAlsErfolgreichEingetragen) {
    TARVOKTest test = bestandener_test();
    test.reset_ok = false;
    EXPECT_THROW(protokollzeile_anhaengen(datei, test, "K-0815", ZEIT), std::logic_error);
    EXPECT_FALSE(fs::exists(datei));
}

struct NummerFall {
    const char* name;
    std::string eingabe;
    std::string feld;
};

void PrintTo(const NummerFall& fall, std::ostream* aus) { *aus << fall.name; }

class Geraetenummer : public ProtokollDatei, public testing::WithParamInterface<NummerFall> {};

TEST_P(Geraetenummer, StehtGetrimmtUndNurBeiBedarfInAnfuehrungszeichen) {
    protokollzeile_anhaengen(datei, bestandener_test(), GetParam().eingabe, ZEIT);
    EXPECT_EQ(datei_lesen(datei), BOM + KOPFZEILE + erwartete_zeile(GetParam().feld));
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, Geraetenummer,
    testing::Values(NummerFall{"schlicht", "K-0815", "K-0815"},
                    NummerFall{"umlaut_und_leerzeichen_innen", "Gerät Nr. 5", "Gerät Nr. 5"},
                    NummerFall{"leerraum_aussen", " \t K-0815 \r\n", "K-0815"},
                    NummerFall{"unicode_leerraum_aussen", "\u00A0\u3000K-0815\u2003\u00A0", "K-0815"},
                    NummerFall{"semikolon", "A;B", "\"A;B\""},
                    NummerFall{"anfuehrungszeichen", "Zoll 5\"", "\"Zoll 5\"\"\""},
                    NummerFall{"nur_anfuehrungszeichen", "\"", "\"\"\"\""},
                    NummerFall{"cr_lf_innen", "Zeile 1\r\nZeile 2", "\"Zeile 1\r\nZeile 2\""},
                    NummerFall{"lf_innen", "a\nb", "\"a\nb\""},
                    NummerFall{"cr_innen", "a\rb", "\"a\rb\""},
                    NummerFall{"leer", "", ""},
                    NummerFall{"nur_leerzeichen", "   ", ""},
                    NummerFall{"nur_unicode_leerraum", "\u00A0 \u2028", ""},
                    NummerFall{"ungueltiges_utf8", "K\xFF" "1", "K\uFFFD1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GeraetenummerTrimmen, LaesstInnereZeichenUndNichtLeerraumStehen) {
    EXPECT_EQ(geraetenummer_trimmen("  a \u00A0 b  "), "a \u00A0 b");
    // U+200B (zero width space) is no White_Space character.
    EXPECT_EQ(geraetenummer_trimmen("\u200Bx"), "\u200Bx");
    EXPECT_EQ(geraetenummer_trimmen("ä"), "ä");
}

TEST(Speicherzeit, TagMonatJahrUndUhrzeitMitFuehrendenNullen) {
    std::tm zeit{};
    zeit.tm_year = 2026 - 1900;
    zeit.tm_mon = 2;
    zeit.tm_mday = 7;
    zeit.tm_hour = 9;
    zeit.tm_min = 5;
    zeit.tm_sec = 3;
    const Speicherzeit text = speicherzeit_formatieren(zeit);
    EXPECT_EQ(text.datum, "07.03.2026");
    EXPECT_EQ(text.uhrzeit, "09:05:03");
    zeit.tm_mday = 31;
    zeit.tm_mon = 11;
    zeit.tm_hour = 23;
    zeit.tm_min = 59;
    zeit.tm_sec = 58;
    EXPECT_EQ(speicherzeit_formatieren(zeit).datum, "31.12.2026");
    EXPECT_EQ(speicherzeit_formatieren(zeit).uhrzeit, "23:59:58");
}

#ifndef _WIN32

// Sets an environment variable for the duration of a test.
class Umgebung {
public:
    Umgebung(const char* name, const std::string& wert) : name_(name) {
        if (const char* alt = std::getenv(name); alt != nullptr) {
            alt_ = alt;
        }
        ::setenv(name, wert.c_str(), 1);
        ::tzset();
    }
    ~Umgebung() {
        if (alt_) {
            ::setenv(name_, alt_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
        ::tzset();
    }

private:
    const char* name_;
    std::optional<std::string> alt_;
};

TEST(Speicherzeit, JetztIstDieOrtszeit) {
    // UTC+14 differs from UTC in the hour at every moment, and in the date
    // for ten hours of the day, so UTC by mistake cannot pass.
    const Umgebung zeitzone("TZ", "TST-14");
    const std::time_t vorher = std::time(nullptr);
    const Speicherzeit jetzt = speicherzeit_jetzt();
    const std::time_t nachher = std::time(nullptr);
    auto erwartet = [](std::time_t t) {
        t += 14 * 3600;
        std::tm utc{};
        ::gmtime_r(&t, &utc);
        return speicherzeit_formatieren(utc);
    };
    const Speicherzeit a = erwartet(vorher);
    const Speicherzeit b = erwartet(nachher);
    EXPECT_TRUE((jetzt.datum == a.datum && jetzt.uhrzeit == a.uhrzeit) ||
                (jetzt.datum == b.datum && jetzt.uhrzeit == b.uhrzeit))
        << jetzt.datum << " " << jetzt.uhrzeit << ", expected " << a.datum << " " << a.uhrzeit;
}

class Heimordner : public testing::Test {
protected:
    TempOrdner heim;
    const Umgebung home{"HOME", heim.pfad().string()};
};

TEST_F(Heimordner, OhneDocumentsLiegtDerProtokollordnerDirektImHeimordner) {
    ASSERT_EQ(dokumente_ordner_ermitteln(), heim.pfad());
    const fs::path ordner = protokoll_ordner(dokumente_ordner_ermitteln());
    EXPECT_EQ(ordner, heim.pfad() / "TARVOK-Selbsttest");
    EXPECT_EQ(csv_datei(ordner), heim.pfad() / "TARVOK-Selbsttest" / "tarvok_selbsttest.csv");
    protokollordner_anlegen(ordner);
    EXPECT_TRUE(fs::is_directory(heim.pfad() / "TARVOK-Selbsttest"));
}

TEST_F(Heimordner, MitDocumentsLiegtErDarin) {
    fs::create_directory(heim.pfad() / "Documents");
    EXPECT_EQ(dokumente_ordner_ermitteln(), heim.pfad() / "Documents");
    EXPECT_EQ(protokoll_ordner(dokumente_ordner_ermitteln()), heim.pfad() / "Documents" / "TARVOK-Selbsttest");
}

TEST_F(Heimordner, EineDateiNamensDocumentsZaehltNicht) {
    datei_schreiben(heim.pfad() / "Documents", "");
    EXPECT_EQ(dokumente_ordner_ermitteln(), heim.pfad());
}

#endif

class Protokollordner : public testing::Test {
protected:
    TempOrdner basis;
};

TEST_F(Protokollordner, AnlegenErzeugtFehlendeElternUndDuldetVorhandenenOrdner) {
    const fs::path ordner = basis.pfad() / "Documents" / "TARVOK-Selbsttest";
    protokollordner_anlegen(ordner);
    EXPECT_TRUE(fs::is_directory(ordner));
    datei_schreiben(ordner / "tarvok_selbsttest.csv", "alt");
    protokollordner_anlegen(ordner);
    EXPECT_EQ(datei_lesen(ordner / "tarvok_selbsttest.csv"), "alt");
}

TEST_F(Protokollordner, AnlegenScheitertMitNummerMeldungUndPfad) {
    // A file where a parent folder should be.
    datei_schreiben(basis.pfad() / "Documents", "");
    const fs::path ordner = basis.pfad() / "Documents" / "TARVOK-Selbsttest";
    try {
        protokollordner_anlegen(ordner);
        FAIL() << "no error";
    } catch (const ProtokollFehler& fehler) {
        EXPECT_NE(fehler.code(), 0);
        EXPECT_EQ(fehler.meldung(), std::system_category().message(fehler.code()));
        const std::string gezeigt = fehler.what();
        EXPECT_NE(gezeigt.find("'" + pfad_als_utf8(ordner) + "'"), std::string::npos) << gezeigt;
    }
}

#ifndef _WIN32

TEST_F(Protokollordner, ZeigenIstHierNichtVerfuegbar) {
    EXPECT_FALSE(protokollordner_zeigen(basis.pfad()));
}

TEST_F(Protokollordner, ZeigenEinesEntferntenOrdnersMeldetDenFehler) {
    const fs::path ordner = basis.pfad() / "TARVOK-Selbsttest";
    try {
        protokollordner_zeigen(ordner);
        FAIL() << "no error";
    } catch (const ProtokollFehler& fehler) {
        EXPECT_EQ(fehler.code(), ENOENT);
        EXPECT_EQ(std::string(fehler.what()), "[Errno 2] No such file or directory: '" + ordner.string() + "'");
    }
}

TEST(ProtokollFehlerText, NenntNummerMeldungUndPfadWiePythons) {
    const ProtokollFehler fehler(13, "Permission denied", "/home/bau/Documents/TARVOK-Selbsttest/Prüfung.csv");
    EXPECT_EQ(std::string(fehler.what()),
              "[Errno 13] Permission denied: '/home/bau/Documents/TARVOK-Selbsttest/Prüfung.csv'");
    EXPECT_EQ(std::string(ProtokollFehler(28, "No space left on device", {}).what()),
              "[Errno 28] No space left on device");
}

#endif

} // namespace
