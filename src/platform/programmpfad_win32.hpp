#pragma once

// Windows only: whether a firewall rule's program is this program.

#include "platform/windows_netzstand.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvok::os {

// Compares the program paths of firewall rules with this program's exe as
// Windows compares files: environment variables expanded (rules keep
// "%ProgramFiles%\..."), case ignored, and the same file under another
// name (its short 8.3 name, a drive letter of subst or of a mapped share)
// found as the same file. Made once per reading: it looks at this
// program's exe once.
class Programmvergleich {
public:
    Programmvergleich();

    // alle for an empty path; dieses or anderes otherwise.
    RegelProgramm pruefen(std::wstring_view anwendung);

    // A file's identity on its volume: the same for every name it goes by.
    struct Dateikennung {
        std::uint32_t volume = 0;
        std::uint32_t index_hoch = 0;
        std::uint32_t index_tief = 0;

        bool operator==(const Dateikennung&) const = default;
    };

private:
    std::wstring eigenes_; // this program's exe, in its long form
    // Read the first time a rule's path may name the same file.
    std::optional<Dateikennung> eigene_kennung_;
    bool eigene_kennung_gelesen_ = false;
};

} // namespace tarvok::os
