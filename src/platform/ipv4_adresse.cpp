#include "platform/ipv4_adresse.hpp"

namespace tarvok {

std::string Ipv4Adresse::text() const {
    std::string text;
    for (int verschiebung = 24; verschiebung >= 0; verschiebung -= 8) {
        if (!text.empty()) {
            text += '.';
        }
        text += std::to_string((zahl_ >> verschiebung) & 0xFF);
    }
    return text;
}

bool in_textreihenfolge(Ipv4Adresse a, Ipv4Adresse b) { return a.text() < b.text(); }

} // namespace tarvok
