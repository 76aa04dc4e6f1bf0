#include "platform/system_fehler.hpp"

#include "platform/windows_kopf.hpp"
#include "platform/windows_text.hpp"

namespace tarvok::os {

// FormatMessageW gives the text in the user's language; it is passed on as
// UTF-8 like every other text of the program.
std::string systemmeldung(int code) {
    wchar_t* puffer = nullptr;
    const DWORD laenge = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&puffer), 0, nullptr);
    std::string text;
    if (laenge > 0 && puffer != nullptr) {
        text = utf8_aus_breit(std::wstring_view(puffer, laenge));
        // The messages end in a full stop and a line break; without them the
        // message reads on into ": 'path'" as it does on POSIX.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                                 text.back() == '.')) {
            text.pop_back();
        }
    }
    ::LocalFree(puffer);
    return text.empty() ? "Unbekannter Fehler" : text;
}

std::string fehlernummer_text(int code) { return "[WinError " + std::to_string(code) + "]"; }

} // namespace tarvok::os
