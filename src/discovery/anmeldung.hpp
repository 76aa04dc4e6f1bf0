#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvok {

// The first MAC address in text, its six pairs in upper case joined by ":"
// (00:1A:2B:3C:4D:5E), or nothing. Pairs may be separated by ":" or "-";
// a letter of any alphabet, a digit or "_" right before the first pair or
// right after the last one means it is part of a longer word, not a MAC.
std::optional<std::string> mac_aus_text(std::string_view text);

// A kit's announcement datagram: the MAC it carries if it also names the
// product ("TARVOK", any letter case); otherwise nothing.
std::optional<std::string> anmeldung_auswerten(std::string_view datagramm);

} // namespace tarvok
