#include "platform/windows_text.hpp"

#include "platform/windows_kopf.hpp"

namespace tarvok::os {

std::wstring breit_aus_utf8(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int quelle = static_cast<int>(utf8.size());
    const int laenge = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), quelle, nullptr, 0);
    std::wstring breit(static_cast<std::size_t>(laenge), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), quelle, breit.data(), laenge);
    return breit;
}

std::string utf8_aus_breit(std::wstring_view breit) {
    if (breit.empty()) {
        return {};
    }
    const int quelle = static_cast<int>(breit.size());
    const int laenge = ::WideCharToMultiByte(CP_UTF8, 0, breit.data(), quelle, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(laenge), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, breit.data(), quelle, utf8.data(), laenge, nullptr, nullptr);
    return utf8;
}

} // namespace tarvok::os
