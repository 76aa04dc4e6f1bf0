#pragma once

#include <string_view>

// Set-up of the process before the window exists.
namespace tarvok::os {

// Windows: declares the process system DPI aware, so that the window is laid
// out for the screen's scale instead of being stretched as a bitmap. Every
// failure is ignored (also on Windows versions without shcore, and when the
// awareness was already set, E_ACCESSDENIED). Does nothing elsewhere.
void dpi_bewusstsein_erklaeren() noexcept;

// Writes UTF-8 text to the error output. A Windows console gets it as
// UTF-16, so umlauts survive whatever its code page is.
void fehlerausgabe(std::string_view utf8) noexcept;

} // namespace tarvok::os
