#include "ui/protokoll_csv.hpp"

#include "model/konfiguration.hpp"
#include "ui/pruefschritte.hpp"

#include <array>
#include <vector>

namespace tarvok::csv {

namespace {

constexpr char TRENNZEICHEN = ';';

// The columns: these, one for each check item in the order of the item
// table, and the program version last.
constexpr std::array<std::string_view, 6> VORDERE_SPALTEN = {
    "Bausatz-/Gerätenummer", "MAC-Adresse", "IP-Adresse", "Datum", "Uhrzeit", "Testergebnis",
};
constexpr std::string_view LETZTE_SPALTE = "Programmversion";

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

} // namespace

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
        std::string(geraetenummer), test.mac, test.ip, zeit.datum, zeit.uhrzeit, "ERFOLGREICH",
    };
    std::vector<std::string> felder(vorn.begin(), vorn.end());
    // Only passed tests are written, so every check item reads "OK".
    felder.insert(felder.end(), PRUEFSCHRITTE.size(), "OK");
    felder.emplace_back(PROGRAMMVERSION);
    return csv_zeile(felder);
}

} // namespace tarvok::csv
