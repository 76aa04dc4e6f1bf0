#pragma once

// Windows only: what group policy sets for the firewall.

#include "platform/programmpfad_win32.hpp"
#include "platform/windows_netzstand.hpp"

#include <optional>

namespace tarvok::os {

// Reads HKLM\SOFTWARE\Policies\Microsoft\WindowsFirewall: the profiles'
// settings and the policy's rules, their programs judged by vergleich.
// Where no policy is set, one that sets nothing and has no rules; nothing
// where the key exists but cannot be read, or holds a setting in a form
// other than [MS-GPFAS]'s.
std::optional<Gruppenrichtlinie> gruppenrichtlinie_lesen(Programmvergleich& vergleich);

} // namespace tarvok::os
