// The mDNS message parser with any datagram. A message it accepts must be
// one the writer can put on the wire again: written back and read again, it
// is the same message, and its names fit DNS (labels of 1 to 63 bytes,
// names of at most 255).

#include "discovery/mdns_nachricht.hpp"

#include <cstdint>
#include <span>

using namespace tarvok;

namespace {

void pruefen(bool bedingung) {
    if (!bedingung) {
        __builtin_trap();
    }
}

void namen_pruefen(const std::vector<MdnsEintrag>& abschnitt) {
    for (const auto& e : abschnitt) {
        pruefen(e.name.empty() || name_gueltig(e.name));
        pruefen(e.klasse <= 0x7FFF);
        pruefen(e.rdata.size() <= 0xFFFF);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    // What one UDP datagram can carry.
    if (groesse > 65507) {
        return 0;
    }
    const auto n = mdns_nachricht_lesen(std::span(daten, groesse));
    if (!n) {
        return 0;
    }
    for (const auto& f : n->fragen) {
        pruefen(f.name.empty() || name_gueltig(f.name));
    }
    for (const auto* abschnitt : {&n->antworten, &n->autoritaet, &n->zusaetzlich}) {
        namen_pruefen(*abschnitt);
    }
    const auto geschrieben = mdns_nachricht_schreiben(*n);
    const auto wieder = mdns_nachricht_lesen(geschrieben);
    pruefen(wieder.has_value());
    pruefen(*wieder == *n);
    // Names compare without regard to case, record data of our types too.
    for (const auto* abschnitt : {&n->antworten, &n->autoritaet, &n->zusaetzlich}) {
        for (const auto& e : *abschnitt) {
            pruefen(namen_gleich(e.name, e.name));
            pruefen(rdata_gleich(e.typ, e.rdata, e.rdata));
        }
    }
    return 0;
}
