#pragma once

#include <string_view>

// Set-up of the process before the window exists.
namespace tarvok::os {

// Windows: declares the process system DPI aware (SetProcessDpiAwareness of
// shcore), before the toolkit or any window asks for more: the window is
// then laid out for the main monitor's scale and sharp there, and Windows
// scales it on other monitors. Every failure is ignored: a Windows without
// shcore, and an awareness that was set already (E_ACCESSDENIED, which is
// what wine always answers). Does nothing elsewhere.
void dpi_bewusstsein_erklaeren() noexcept;

// Reports a failure that ends the program before its window exists: the
// UTF-8 text goes to the error output, and on Windows into a message box
// titled `titel` as well, since a program started from Explorer has no
// console to show it. A Windows program started from a console (which does
// not give a GUI program its own) writes to the console it was started
// from; a Windows console gets the text as UTF-16, so umlauts survive
// whatever its code page is.
void startfehler_melden(std::string_view titel, std::string_view utf8) noexcept;

} // namespace tarvok::os
