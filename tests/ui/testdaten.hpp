#pragma once

#include "model/tarvok_test.hpp"
#include "ui/protokoll.hpp"

#include <filesystem>
#include <optional>
#include <string>

// A record with every check item done.
tarvok::TARVOKTest bestandener_test(const std::string& mac = "AA:BB:CC:DD:EE:FF", const std::string& ip = "10.77.0.2");

// 7 March 2026, 09:05:03.
inline const tarvok::Speicherzeit ZEIT{"07.03.2026", "09:05:03"};

inline const std::string BOM = "\xEF\xBB\xBF";
inline const std::string KOPFZEILE =
    "Bausatz-/Gerätenummer;MAC-Adresse;IP-Adresse;Datum;Uhrzeit;Testergebnis;STOP;F0;F1;F2;F3;F4;F8;F12;F16;"
    "Richtungswechsel;Geschwindigkeit 0-126-0;C+STOP F0-F27 AUS;Programmversion\r\n";

// The data row as it must stand in the file; the first field as written.
std::string erwartete_zeile(const std::string& erstes_feld, const std::string& mac = "AA:BB:CC:DD:EE:FF",
                            const std::string& ip = "10.77.0.2", const tarvok::Speicherzeit& zeit = ZEIT);

// The file's bytes, or nothing if there is no file.
std::optional<std::string> datei_lesen(const std::filesystem::path& pfad);
void datei_schreiben(const std::filesystem::path& pfad, const std::string& inhalt);
