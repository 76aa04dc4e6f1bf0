#include "platform/datei.hpp"

#include <algorithm>

namespace tarvok::os {

std::string Datei::ende_lesen(std::size_t anzahl) const {
    const std::uint64_t ende = laenge();
    const std::uint64_t von = ende - std::min<std::uint64_t>(ende, anzahl);
    std::string bytes(static_cast<std::size_t>(ende - von), '\0');
    std::size_t gelesen = 0;
    while (gelesen < bytes.size()) {
        const std::size_t n = lesen_bei(von + gelesen, bytes.data() + gelesen, bytes.size() - gelesen);
        if (n == 0) {
            break; // cut meanwhile by someone else
        }
        gelesen += n;
    }
    bytes.resize(gelesen);
    return bytes;
}

} // namespace tarvok::os
