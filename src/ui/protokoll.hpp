#pragma once

#include "model/tarvok_test.hpp"
#include "platform/desktop.hpp"
#include "ui/speicherzeit.hpp"
#include "platform/system_fehler.hpp"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// The test protocol: where it lives, its errors, and the row of a passed
// test. Its bytes are built in protokoll_csv, the file is appended to in
// protokoll_anhaengen.
namespace tarvok {

// The documents folder, in which the protocol folder lies.
using os::dokumente_ordner_ermitteln;

// PROTOKOLL_ORDNER and CSV_DATEI for a given documents folder.
std::filesystem::path protokoll_ordner(const std::filesystem::path& dokumente);
std::filesystem::path csv_datei(const std::filesystem::path& protokoll_ordner);

// The device number as the protocol and the success box take it: white space
// (Unicode White_Space, so also U+00A0 and U+3000) trimmed from both ends,
// invalid UTF-8 replaced by U+FFFD. Blanks only give an empty number.
std::string geraetenummer_trimmen(std::string_view eingabe);

// A failed operation on the protocol file or its folder: the system's error
// number and message and the path concerned. what() is what the operator is
// shown, "[Errno 13] Permission denied: '/path/file'".
class ProtokollFehler : public SystemFehler {
public:
    ProtokollFehler(int code, std::string meldung, const std::filesystem::path& pfad);
};

// Appends the row of a passed test to the protocol file datei (BOM when the
// file is empty, header when it did not exist). All or nothing: on failure
// the file is put back to its previous length (a file this call created is
// removed) and ProtokollFehler thrown. The device number is trimmed here.
// A test that is not complete is a programming error: std::logic_error.
void protokollzeile_anhaengen(const std::filesystem::path& datei, const TARVOKTest& test,
                              std::string_view geraetenummer, const Speicherzeit& zeit);

// Creates the protocol folder with any missing parents, once at start-up;
// an existing folder is fine. Throws ProtokollFehler (what() is the
// description) when it cannot be created.
void protokollordner_anlegen(const std::filesystem::path& ordner);

// Asks the Windows shell to open the folder in Explorer and returns true.
// Returns false on other systems, where the window shows the path instead.
// Throws ProtokollFehler when the folder cannot be opened (also when it has
// been removed, on every system).
bool protokollordner_zeigen(const std::filesystem::path& ordner);

} // namespace tarvok
