#include "testdaten.hpp"

#include <fstream>
#include <iterator>

tarvok::TARVOKTest bestandener_test(const std::string& mac, const std::string& ip) {
    tarvok::TARVOKTest test;
    test.mac = mac;
    test.ip = ip;
    test.stop_ok = true;
    test.funktionen = {0, 1, 2, 3, 4, 8, 12, 16};
    test.richtung_gewechselt = true;
    test.richtung_zurueck = true;
    test.geschwindigkeit_126 = true;
    test.geschwindigkeit_zurueck_0 = true;
    test.reset_ok = true;
    return test;
}

std::string erwartete_zeile(const std::string& erstes_feld, const std::string& mac, const std::string& ip,
                            const tarvok::Speicherzeit& zeit) {
    return erstes_feld + ";" + mac + ";" + ip + ";" + zeit.datum + ";" + zeit.uhrzeit +
           ";ERFOLGREICH;OK;OK;OK;OK;OK;OK;OK;OK;OK;OK;OK;OK;1.2\r\n";
}

std::optional<std::string> datei_lesen(const std::filesystem::path& pfad) {
    std::ifstream datei(pfad, std::ios::binary);
    if (!datei) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(datei), {});
}

void datei_schreiben(const std::filesystem::path& pfad, const std::string& inhalt) {
    std::ofstream datei(pfad, std::ios::binary | std::ios::trunc);
    datei << inhalt;
}
