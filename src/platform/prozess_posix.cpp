#include "platform/prozess.hpp"

#include <cstdio>

namespace tarvok::os {

// X11 and Wayland report the scale to the toolkit themselves.
void dpi_bewusstsein_erklaeren() noexcept {}

void startfehler_melden(std::string_view, std::string_view utf8) noexcept {
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

} // namespace tarvok::os
