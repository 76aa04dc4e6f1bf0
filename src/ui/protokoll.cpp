#include "ui/protokoll.hpp"

#include "model/konfiguration.hpp"
#include "platform/datei.hpp"
#include "platform/desktop.hpp"
#include "platform/ortszeit.hpp"
#include "platform/pfad_text.hpp"
#include "platform/system_fehler.hpp"
#include "platform/utf8.hpp"
#include "ui/pruefschritte.hpp"

#include <array>
#include <cstdint>
#include <system_error>
#include <utility>
#include <vector>

namespace tarvok {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view DOKUMENTE = "Documents";
constexpr std::string_view PROTOKOLL_ORDNERNAME = "TARVOK-Selbsttest";
constexpr std::string_view CSV_DATEINAME = "tarvok_selbsttest.csv";

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr char TRENNZEICHEN = ';';
constexpr std::string_view ZEILENENDE = "\r\n";

// The columns: these, one for each check item in the order of the item
// table, and the program version last.
constexpr std::array<std::string_view, 6> VORDERE_SPALTEN = {
    "Bausatz-/Gerätenummer", "MAC-Adresse", "IP-Adresse", "Datum", "Uhrzeit", "Testergebnis",
};
constexpr std::string_view LETZTE_SPALTE = "Programmversion";

// Code points with the Unicode White_Space property.
bool ist_leerraum(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The code point starting at text[i] of valid UTF-8 text, and its length.
std::pair<char32_t, std::size_t> zeichen_bei(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t laenge = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = laenge == 1 ? lead : lead & (0x7F >> laenge);
    for (std::size_t k = 1; k < laenge; ++k) {
        c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    return {c, laenge};
}

// A field in quotes only when it needs them, with its quotes doubled.
std::string csv_feld(std::string_view wert) {
    if (wert.find_first_of(";\"\r\n") == std::string_view::npos) {
        return std::string(wert);
    }
    std::string feld = "\"";
    for (const char c : wert) {
        feld += c;
        if (c == '"') {
            feld += '"';
        }
    }
    feld += '"';
    return feld;
}

template <typename Felder>
std::string csv_zeile(const Felder& felder) {
    std::string zeile;
    for (std::size_t i = 0; i < felder.size(); ++i) {
        if (i > 0) {
            zeile += TRENNZEICHEN;
        }
        zeile += csv_feld(felder[i]);
    }
    zeile += ZEILENENDE;
    return zeile;
}

std::string kopfzeile() {
    std::vector<std::string_view> felder(VORDERE_SPALTEN.begin(), VORDERE_SPALTEN.end());
    for (const Pruefschritt& schritt : PRUEFSCHRITTE) {
        felder.push_back(schritt.spalte);
    }
    felder.push_back(LETZTE_SPALTE);
    return csv_zeile(felder);
}

std::string datenzeile(const TARVOKTest& test, std::string_view geraetenummer, const Speicherzeit& zeit) {
    const std::array<std::string, VORDERE_SPALTEN.size()> vorn = {
        geraetenummer_trimmen(geraetenummer), test.mac, test.ip, zeit.datum, zeit.uhrzeit, "ERFOLGREICH",
    };
    std::vector<std::string> felder(vorn.begin(), vorn.end());
    // Only passed tests are written, so every check item reads "OK".
    felder.insert(felder.end(), PRUEFSCHRITTE.size(), "OK");
    felder.emplace_back(PROGRAMMVERSION);
    return csv_zeile(felder);
}

// Puts the file back as it was before this append: a file the append created
// is removed, an existing one cut back to its former length. If that fails
// too there is nothing better to do; the caller reports the first error.
void zuruecknehmen(os::Datei& datei, const fs::path& pfad, std::uint64_t vorherige_laenge) noexcept {
    try {
        if (datei.offen()) {
            if (!datei.neu()) {
                datei.kuerzen(vorherige_laenge);
            }
            datei.schliessen();
        } else if (!datei.neu()) {
            os::datei_kuerzen(pfad, vorherige_laenge);
        }
    } catch (...) {
    }
    if (datei.neu()) {
        try {
            os::datei_entfernen(pfad);
        } catch (...) {
        }
    }
}

// Whether a row appended now starts on a line of its own. A file edited in
// a text editor or written by another tool may lack the line end after its
// last row; one with a bare LF or CR has its own, and one holding only the
// byte-order mark has no row to end.
bool endet_mit_zeilenende(const os::Datei& datei) {
    const std::string ende = datei.ende_lesen(BYTE_ORDER_MARK.size());
    return ende.empty() || ende.back() == '\n' || ende.back() == '\r' ||
           (ende == BYTE_ORDER_MARK && datei.laenge() == BYTE_ORDER_MARK.size());
}

// One write of the whole block, so that a failure can be undone completely:
// byte-order mark, header and row would otherwise be separate pieces of
// which some could remain.
void ganz_oder_gar_nicht_anhaengen(const fs::path& pfad, std::string_view datenzeile) {
    // A new file appears with its header and first row at once: a program
    // killed while creating it would otherwise leave an empty file, which
    // the next row would take for one without a header.
    std::string neue_datei(BYTE_ORDER_MARK);
    neue_datei += kopfzeile();
    neue_datei += datenzeile;
    if (os::datei_mit_inhalt_anlegen(pfad, neue_datei)) {
        return;
    }
    os::Datei datei = os::Datei::zum_anhaengen_oeffnen(pfad);
    const std::uint64_t vorherige_laenge = datei.neu() ? 0 : datei.laenge();
    std::string block;
    if (vorherige_laenge == 0) {
        block += BYTE_ORDER_MARK;
    } else if (!endet_mit_zeilenende(datei)) {
        // Part of the block, so that a failed write takes it back too.
        block += ZEILENENDE;
    }
    if (datei.neu()) {
        block += kopfzeile();
    }
    block += datenzeile;
    try {
        datei.anhaengen(block);
        datei.sichern();
        datei.schliessen();
    } catch (const SystemFehler&) {
        zuruecknehmen(datei, pfad, vorherige_laenge);
        throw;
    }
}

} // namespace

fs::path dokumente_ordner_ermitteln() {
    const fs::path heim = os::heimordner();
    const fs::path dokumente = heim / DOKUMENTE;
    std::error_code fehler;
    return fs::is_directory(dokumente, fehler) ? dokumente : heim;
}

fs::path protokoll_ordner(const fs::path& dokumente) { return dokumente / PROTOKOLL_ORDNERNAME; }

fs::path csv_datei(const fs::path& protokoll_ordner) { return protokoll_ordner / CSV_DATEINAME; }

Speicherzeit speicherzeit_formatieren(const std::tm& ortszeit) {
    // Large enough for any value of the fields; strftime gives 0 otherwise.
    char datum[32] = {};
    char uhrzeit[32] = {};
    std::strftime(datum, sizeof datum, "%d.%m.%Y", &ortszeit);
    std::strftime(uhrzeit, sizeof uhrzeit, "%H:%M:%S", &ortszeit);
    return {datum, uhrzeit};
}

Speicherzeit speicherzeit_jetzt() { return speicherzeit_formatieren(os::ortszeit(std::time(nullptr))); }

std::string geraetenummer_trimmen(std::string_view eingabe) {
    const std::string text = utf8_dekodieren(eingabe);
    std::size_t anfang = 0;
    while (anfang < text.size()) {
        const auto [c, laenge] = zeichen_bei(text, anfang);
        if (!ist_leerraum(c)) {
            break;
        }
        anfang += laenge;
    }
    std::size_t ende = text.size();
    while (ende > anfang) {
        std::size_t start = ende - 1;
        while ((static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        if (!ist_leerraum(zeichen_bei(text, start).first)) {
            break;
        }
        ende = start;
    }
    return text.substr(anfang, ende - anfang);
}

ProtokollFehler::ProtokollFehler(int code, std::string meldung, const fs::path& pfad)
    : SystemFehler(code, std::move(meldung), pfad.empty() ? std::string() : ": '" + pfad_als_utf8(pfad) + "'") {}

void protokollzeile_anhaengen(const fs::path& datei, const TARVOKTest& test, std::string_view geraetenummer,
                              const Speicherzeit& zeit) {
    if (!test.abgeschlossen()) {
        throw std::logic_error("Nur ein bestandener Test wird ins Prüfprotokoll geschrieben.");
    }
    try {
        ganz_oder_gar_nicht_anhaengen(datei, datenzeile(test, geraetenummer, zeit));
    } catch (const SystemFehler& fehler) {
        throw ProtokollFehler(fehler.code(), fehler.meldung(), datei);
    }
}

void protokollordner_anlegen(const fs::path& ordner) {
    try {
        os::ordner_anlegen(ordner);
    } catch (const SystemFehler& fehler) {
        throw ProtokollFehler(fehler.code(), fehler.meldung(), ordner);
    }
}

bool protokollordner_zeigen(const fs::path& ordner) {
    try {
        return os::ordner_anzeigen(ordner);
    } catch (const SystemFehler& fehler) {
        throw ProtokollFehler(fehler.code(), fehler.meldung(), ordner);
    }
}

} // namespace tarvok
