#pragma once

#include "platform/windows_netzstand.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tarvok {

// A firewall rule as Windows keeps it in the registry, the form of group
// policy's FirewallRules values ("v2.30|Action=Allow|Active=TRUE|Dir=In|
// Protocol=6|Profile=Public|LPort=12090|App=%ProgramFiles%\x\y.exe|Name=...|").
// Plain text, so that it is read and tested on every system; which program
// App= names is for the caller to judge (os::Programmvergleich).
struct Regeltext {
    FirewallRegel regel{}; // programm: alle without App=, anderes for a Store app's rule
    std::string anwendung{}; // App=, as written
};

// Nothing if the text is not such a rule or holds a field whose meaning for
// a kit is not known: a rule only half understood could let a kit through
// or stop it.
std::optional<Regeltext> regeltext_lesen(std::string_view text);

} // namespace tarvok
