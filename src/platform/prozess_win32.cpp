#include "platform/prozess.hpp"

#include "platform/windows_kopf.hpp"

#include <cstdio>
#include <string>

namespace tarvok::os {

namespace {

// PROCESS_SYSTEM_DPI_AWARE of shellscalingapi.h.
constexpr int SYSTEM_DPI_BEWUSST = 1;

using SetProcessDpiAwarenessFn = HRESULT(WINAPI*)(int);

} // namespace

// shcore exists from Windows 8.1 on; looked up at run time so that the
// program still starts where it is missing.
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

void fehlerausgabe(std::string_view utf8) noexcept {
    HANDLE ausgabe = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD modus = 0;
    if (ausgabe != nullptr && ausgabe != INVALID_HANDLE_VALUE && ::GetConsoleMode(ausgabe, &modus)) {
        const int laenge = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
        std::wstring breit(static_cast<std::size_t>(laenge), L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), breit.data(), laenge);
        DWORD geschrieben = 0;
        ::WriteConsoleW(ausgabe, breit.data(), static_cast<DWORD>(breit.size()), &geschrieben, nullptr);
        return;
    }
    // Redirected to a file or pipe: the bytes as they are.
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

} // namespace tarvok::os
