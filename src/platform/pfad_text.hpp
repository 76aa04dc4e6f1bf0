#pragma once

#include <filesystem>
#include <string>

namespace tarvok {

// A path as UTF-8 text for messages. On Windows path::string() would give
// the ANSI code page and lose every character outside it.
inline std::string pfad_als_utf8(const std::filesystem::path& pfad) {
    const std::u8string text = pfad.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace tarvok
