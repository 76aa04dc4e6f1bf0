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

// What a datagram on the announcement port is. The MAC address is looked
// for first, so a text with neither counts as one without a MAC.
struct Anmeldung {
    enum class Art { gueltig, ohne_mac, ohne_produktwort };
    Art art = Art::ohne_mac;
    std::string mac{}; // set unless ohne_mac

    bool operator==(const Anmeldung&) const = default;
};

// A kit's announcement datagram is valid when it carries a MAC address and
// names the product ("TARVOK", any letter case).
Anmeldung anmeldung_auswerten(std::string_view datagramm);

} // namespace tarvok
