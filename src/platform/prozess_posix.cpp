#include "platform/prozess.hpp"

#include <cstdio>

namespace tarvok::os {

void startfehler_melden(std::string_view, std::string_view utf8) noexcept {
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

} // namespace tarvok::os
