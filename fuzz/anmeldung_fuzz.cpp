// An announcement datagram through decoding, MAC search and product word.
// A MAC that is found is always six upper-case pairs, and decoding is
// idempotent (its output is valid UTF-8).

#include "discovery/anmeldung.hpp"
#include "platform/utf8.hpp"

#include <cctype>
#include <cstdint>
#include <string>

using namespace tarvok;

namespace {

void pruefen(bool bedingung) {
    if (!bedingung) {
        __builtin_trap();
    }
}

bool ist_mac(const std::string& mac) {
    if (mac.size() != 17) {
        return false;
    }
    for (std::size_t i = 0; i < mac.size(); ++i) {
        const char z = mac[i];
        if (i % 3 == 2 ? z != ':' : !(std::isdigit(static_cast<unsigned char>(z)) || (z >= 'A' && z <= 'F'))) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    const std::string_view roh(reinterpret_cast<const char*>(daten), groesse);
    const std::string text = utf8_dekodieren(roh);
    pruefen(utf8_dekodieren(text) == text);
    if (const auto mac = anmeldung_auswerten(roh)) {
        pruefen(ist_mac(*mac));
        pruefen(mac_aus_text(text) == mac);
    }
    return 0;
}
