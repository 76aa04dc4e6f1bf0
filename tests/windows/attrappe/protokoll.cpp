#include "protokoll.hpp"

#include "com_basis.hpp"

#include <cstdio>

namespace tarvok::attrappe {

namespace {

// Opened once and never closed: the last lines of a process come from its
// last moments, and a handle closed at unload could lose them.
HANDLE protokolldatei() {
    static INIT_ONCE einmal = INIT_ONCE_STATIC_INIT;
    static HANDLE datei = INVALID_HANDLE_VALUE;
    ::InitOnceExecuteOnce(
        &einmal,
        [](PINIT_ONCE, PVOID, PVOID*) -> BOOL {
            wchar_t pfad[MAX_PATH * 4];
            const DWORD laenge = ::GetEnvironmentVariableW(L"TARVOK_ATTRAPPE_PROTOKOLL", pfad, MAX_PATH * 4);
            if (laenge > 0 && laenge < MAX_PATH * 4) {
                // Append only: each WriteFile lands whole at the end, also
                // with other processes writing the same file.
                datei = ::CreateFileW(pfad, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            }
            return TRUE;
        },
        nullptr, nullptr);
    return datei;
}

double millisekunden() {
    LARGE_INTEGER frequenz, jetzt;
    ::QueryPerformanceFrequency(&frequenz);
    ::QueryPerformanceCounter(&jetzt);
    return static_cast<double>(jetzt.QuadPart) * 1000.0 / static_cast<double>(frequenz.QuadPart);
}

} // namespace

void protokollieren(const std::string& text) {
    const HANDLE datei = protokolldatei();
    if (datei == INVALID_HANDLE_VALUE) {
        return;
    }
    char kopf[64];
    std::snprintf(kopf, sizeof kopf, "%.3f %lu ", millisekunden(), static_cast<unsigned long>(::GetCurrentProcessId()));
    const std::string zeile = kopf + text + "\n";
    DWORD geschrieben = 0;
    ::WriteFile(datei, zeile.data(), static_cast<DWORD>(zeile.size()), &geschrieben, nullptr);
}

} // namespace tarvok::attrappe
