#include "platform/prozess.hpp"

#include "platform/windows_kopf.hpp"
#include "platform/windows_text.hpp"

#include <string>

namespace tarvok::os {

namespace {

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
