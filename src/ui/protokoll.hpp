#pragma once

#include "model/tarvok_test.hpp"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvok {

// The "Documents" folder in the user's home (HOME on POSIX, the profile
// folder on Windows) if it exists, else the home itself.
std::filesystem::path dokumente_ordner_ermitteln();

// PROTOKOLL_ORDNER and CSV_DATEI for a given documents folder.
std::filesystem::path protokoll_ordner(const std::filesystem::path& dokumente);
std::filesystem::path csv_datei(const std::filesystem::path& protokoll_ordner);

// Local date and time of saving, already formatted ("07.03.2026", "09:05:03").
struct Speicherzeit {
    std::string datum;
    std::string uhrzeit;
};
// The current local time, formatted; thread-safe.
Speicherzeit speicherzeit_jetzt();

// A failed write of the protocol: the system's error number and message and
// the path concerned. beschreibung() is what the operator is shown.
class ProtokollFehler : public std::runtime_error {
public:
    ProtokollFehler(int code, std::string meldung, std::filesystem::path pfad);
    int code() const noexcept { return code_; }
    const std::string& meldung() const noexcept { return meldung_; }
    const std::filesystem::path& pfad() const noexcept { return pfad_; }
    std::string beschreibung() const;

private:
    int code_;
    std::string meldung_;
    std::filesystem::path pfad_;
};

// Appends the row of a passed test to the protocol file datei (BOM when the
// file is empty, header when it did not exist). All or nothing: on failure
// the file is put back to its previous length and ProtokollFehler thrown.
void protokollzeile_anhaengen(const std::filesystem::path& datei, const TARVOKTest& test,
                              std::string_view geraetenummer, const Speicherzeit& zeit);

} // namespace tarvok
