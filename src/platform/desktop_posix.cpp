#include "platform/desktop.hpp"

#include "platform/system_fehler.hpp"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarvok::os {

std::filesystem::path heimordner() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    const long vorschlag = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> puffer(vorschlag > 0 ? static_cast<std::size_t>(vorschlag) : 16384);
    passwd eintrag{};
    passwd* gefunden = nullptr;
    if (::getpwuid_r(::getuid(), &eintrag, puffer.data(), puffer.size(), &gefunden) == 0 && gefunden != nullptr &&
        gefunden->pw_dir != nullptr && *gefunden->pw_dir != '\0') {
        return gefunden->pw_dir;
    }
    throw std::runtime_error("Das Benutzerverzeichnis konnte nicht ermittelt werden.");
}

// Nothing is opened here; the folder is still checked, so that a removed
// folder is reported the same way as on Windows.
bool ordner_anzeigen(const std::filesystem::path& ordner) {
    struct stat info{};
    if (::stat(ordner.c_str(), &info) != 0) {
        throw SystemFehler(errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        throw SystemFehler(ENOTDIR);
    }
    return false;
}

} // namespace tarvok::os
