#pragma once

#include <filesystem>
#include <string_view>

namespace tarvok {

// What one append brings, in pieces: which of them go into the file
// depends on what the file holds when it is opened.
struct Anhang {
    std::string_view dateianfang; // begins a file with nothing in it (the byte-order mark)
    std::string_view kopf;        // follows it in a file this append creates (the header row)
    std::string_view zeile;       // the row, with its line end
    std::string_view zeilenende;  // ends a last line that lacks one, before the row
};

// Appends anhang to the file at pfad, creating the file if it is missing.
// All or nothing: a new file appears with all of it at once; on failure an
// existing file is put back to its previous length (a file this call
// created is removed) and the SystemFehler thrown. The rest of an existing
// file is never changed.
void ganz_oder_gar_nicht_anhaengen(const std::filesystem::path& pfad, const Anhang& anhang);

} // namespace tarvok
