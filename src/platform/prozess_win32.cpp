#include "platform/prozess.hpp"

#include "platform/windows_kopf.hpp"
#include "platform/windows_text.hpp"

#include <string>

namespace tarvok::os {

namespace {

// PROCESS_SYSTEM_DPI_AWARE of shellscalingapi.h.
constexpr int SYSTEM_DPI_BEWUSST = 1;

using SetProcessDpiAwarenessFn = HRESULT(WINAPI*)(int);

bool ist_geoeffnet(HANDLE h) {
    return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetFileType(h) != FILE_TYPE_UNKNOWN;
}

void in_konsole_schreiben(HANDLE konsole, std::string_view utf8) {
    const std::wstring breit = breit_aus_utf8(utf8);
    DWORD geschrieben = 0;
    ::WriteConsoleW(konsole, breit.data(), static_cast<DWORD>(breit.size()), &geschrieben, nullptr);
}

// The error output the program was given (redirected to a file or a pipe,
// or a console program's own console); else the console of the process
// that started it, if that has one.
void auf_fehlerausgabe_schreiben(std::string_view utf8) {
    HANDLE ausgabe = ::GetStdHandle(STD_ERROR_HANDLE);
    if (ist_geoeffnet(ausgabe)) {
        DWORD modus = 0;
        if (::GetConsoleMode(ausgabe, &modus)) {
            in_konsole_schreiben(ausgabe, utf8);
        } else {
            DWORD geschrieben = 0;
            ::WriteFile(ausgabe, utf8.data(), static_cast<DWORD>(utf8.size()), &geschrieben, nullptr);
        }
        return;
    }
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    HANDLE konsole = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    if (konsole != INVALID_HANDLE_VALUE) {
        in_konsole_schreiben(konsole, utf8);
        ::CloseHandle(konsole);
    }
    ::FreeConsole();
}

// The console form begins and ends with an empty line; a box needs neither.
std::string_view ohne_leerzeilen(std::string_view text) {
    while (!text.empty() && (text.front() == '\n' || text.front() == '\r')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

// shcore exists from Windows 8.1 on; looked up at run time, so that the
// program still starts where it is missing. The awareness belongs to the
// process, so the library can go again at once.
void dpi_bewusstsein_erklaeren() noexcept {
    HMODULE shcore = ::LoadLibraryW(L"shcore.dll");
    if (shcore == nullptr) {
        return;
    }
    // Through void(*)(), the one function type GCC lets any other be cast to
    // without -Wcast-function-type.
    const auto setzen = reinterpret_cast<SetProcessDpiAwarenessFn>(
        reinterpret_cast<void (*)()>(::GetProcAddress(shcore, "SetProcessDpiAwareness")));
    if (setzen != nullptr) {
        (void)setzen(SYSTEM_DPI_BEWUSST);
    }
    ::FreeLibrary(shcore);
}

void startfehler_melden(std::string_view titel, std::string_view utf8) noexcept {
    try {
        auf_fehlerausgabe_schreiben(utf8);
        ::MessageBoxW(nullptr, breit_aus_utf8(ohne_leerzeilen(utf8)).c_str(), breit_aus_utf8(titel).c_str(),
                      MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    } catch (...) {
        // Out of memory for the texts: nothing left to report with.
    }
}

} // namespace tarvok::os
