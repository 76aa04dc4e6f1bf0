#pragma once

#include <filesystem>

// What the user's desktop session provides: the home folder, the documents
// folder in it and the shell's file-manager window.
namespace tarvok::os {

// The user's home: HOME (else the password database) on POSIX; on Windows
// the profile folder the shell reports (else USERPROFILE). Throws
// std::runtime_error when there is none.
std::filesystem::path heimordner();

// The "Documents" folder in the user's home if it exists, else the home
// itself. Throws as heimordner() does.
std::filesystem::path dokumente_ordner_ermitteln();

// Asks the shell to show ordner in a file-manager window and returns true.
// Returns false on systems where the program has no such shell (all but
// Windows); throws SystemFehler when the folder cannot be opened, there also
// when it does not exist.
bool ordner_anzeigen(const std::filesystem::path& ordner);

} // namespace tarvok::os
