// The line parsers: an action or acquisition line that parses must be put
// back together from its parts exactly, and no input may crash them.

#include "model/throttle_aktion.hpp"
#include "platform/utf8.hpp"
#include "server/withrottle_zeilen.hpp"

#include <cstdint>
#include <string>

using namespace tarvok;

namespace {

void pruefen(bool bedingung) {
    if (!bedingung) {
        __builtin_trap();
    }
}

void zerlegen(const std::string& zeile) {
    if (const auto a = throttle_aktion_zerlegen(zeile)) {
        pruefen("M" + a->throttle_id + "A" + a->lok_id + "<;>" + a->aktion == zeile ||
                ("M" + a->throttle_id + "A" + a->lok_id + "<;>" + a->aktion + "\n") == zeile);
        pruefen(a->lok_id.find('<') == std::string::npos && !a->lok_id.empty());
        anfrage_antwort(a->throttle_id, a->lok_id, a->aktion);
    }
    if (const auto l = lokuebernahme_zerlegen(zeile)) {
        pruefen(zeile.starts_with("M" + l->throttle_id + "+" + l->lok_id + "<;>"));
        pruefen(uebernahme_bestaetigung(*l).size() == 32);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    const std::string roh(reinterpret_cast<const char*>(daten), groesse);
    zerlegen(roh); // invalid UTF-8 must simply not match
    zerlegen(utf8_dekodieren(roh));
    const auto ziffern = roh.find_first_not_of("0123456789");
    ziffern_wert(std::string_view(roh).substr(0, ziffern));
    return 0;
}
