#pragma once

#include <QString>

#include <string_view>

namespace tarvok {

// Our texts are UTF-8 in std::string and string literals; Qt's are QString.
inline QString text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace tarvok
