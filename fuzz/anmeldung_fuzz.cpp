// An announcement datagram through decoding, MAC search and product word.
// A MAC that is found is always six upper-case pairs, a datagram counts as
// one without a MAC exactly when the search finds none, and decoding is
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
    const Anmeldung anmeldung = anmeldung_auswerten(roh);
    if (anmeldung.art == Anmeldung::Art::ohne_mac) {
        pruefen(anmeldung.mac.empty() && !mac_aus_text(text));
    } else {
        pruefen(ist_mac(anmeldung.mac));
        pruefen(mac_aus_text(text) == anmeldung.mac);
    }
    return 0;
}
