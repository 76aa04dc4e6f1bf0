#include "platform/utf8.hpp"

namespace tarvok {

namespace {

constexpr std::string_view ersatzzeichen = "\xEF\xBF\xBD";

// Length of the sequence a lead byte announces, 0 if it cannot start one.
int folgelaenge(unsigned char b) {
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

// The range the second byte must lie in; it excludes overlong forms,
// surrogates and code points above U+10FFFF.
bool zweites_byte_gueltig(unsigned char lead, unsigned char b) {
    switch (lead) {
    case 0xE0: return b >= 0xA0 && b <= 0xBF;
    case 0xED: return b >= 0x80 && b <= 0x9F;
    case 0xF0: return b >= 0x90 && b <= 0xBF;
    case 0xF4: return b >= 0x80 && b <= 0x8F;
    default: return b >= 0x80 && b <= 0xBF;
    }
}

} // namespace

std::string utf8_dekodieren(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const int laenge = folgelaenge(lead);
        if (laenge == 1) {
            text.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // Consume the longest prefix that could still begin a valid
        // sequence; if it is incomplete, that prefix is one invalid subpart.
        std::size_t gelesen = 1;
        if (laenge > 0) {
            while (gelesen < static_cast<std::size_t>(laenge) && i + gelesen < bytes.size()) {
                const auto b = static_cast<unsigned char>(bytes[i + gelesen]);
                const bool gueltig = gelesen == 1 ? zweites_byte_gueltig(lead, b) : (b >= 0x80 && b <= 0xBF);
                if (!gueltig) {
                    break;
                }
                ++gelesen;
            }
        }
        if (laenge > 0 && gelesen == static_cast<std::size_t>(laenge)) {
            text.append(bytes.substr(i, gelesen));
        } else {
            text.append(ersatzzeichen);
        }
        i += gelesen;
    }
    return text;
}

} // namespace tarvok
