#pragma once

#include <string>
#include <string_view>

// Windows only: the program's texts are UTF-8, the wide Win32 calls take
// and give UTF-16.
namespace tarvok::os {

std::wstring breit_aus_utf8(std::string_view utf8);

std::string utf8_aus_breit(std::wstring_view breit);

} // namespace tarvok::os
