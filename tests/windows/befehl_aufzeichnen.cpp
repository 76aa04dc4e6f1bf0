// Stands in for a system program (netsh.exe) in the tests' wine prefix: it
// appends the command line it was started with, as UTF-8, to the file that
// TARVOK_BEFEHLE names, one line per call, and succeeds. So a test sees
// exactly what the installer asked for; wine's own netsh does nothing
// anyway, and its +process trace cuts long command lines short.

#include "platform/windows_kopf.hpp"
#include "platform/windows_text.hpp"

#include <cstdio>
#include <string>

int wmain() {
    const wchar_t* ziel = _wgetenv(L"TARVOK_BEFEHLE");
    if (ziel == nullptr) {
        return 1;
    }
    std::FILE* datei = _wfopen(ziel, L"ab");
    if (datei == nullptr) {
        return 1;
    }
    const std::string zeile = tarvok::os::utf8_aus_breit(::GetCommandLineW()) + "\n";
    const bool geschrieben = std::fwrite(zeile.data(), 1, zeile.size(), datei) == zeile.size();
    return std::fclose(datei) == 0 && geschrieben ? 0 : 1;
}
