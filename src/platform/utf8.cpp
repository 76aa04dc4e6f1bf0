#include "platform/utf8.hpp"

#include <cstddef>
#include <optional>

namespace tarvok {

namespace {

constexpr std::string_view ersatzzeichen = "\xEF\xBF\xBD";

// Length of the sequence a lead byte announces, 0 if it cannot start one.
std::size_t folgelaenge(unsigned char b) {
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

// One step of decoding: the bytes taken (at least one) and the code point
// they encode, or none for a maximal invalid subpart.
struct Schritt {
    std::size_t laenge;
    std::optional<char32_t> zeichen;
};

Schritt zeichen_lesen(std::string_view bytes, std::size_t i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t laenge = folgelaenge(lead);
    if (laenge <= 1) {
        return laenge == 1 ? Schritt{1, static_cast<char32_t>(lead)} : Schritt{1, std::nullopt};
    }
    // Consume the longest prefix that could still begin a valid sequence;
    // if it is incomplete, that prefix is one invalid subpart.
    auto zeichen = static_cast<char32_t>(lead & (0x7F >> laenge));
    std::size_t gelesen = 1;
    while (gelesen < laenge && i + gelesen < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i + gelesen]);
        const bool gueltig = gelesen == 1 ? zweites_byte_gueltig(lead, b) : (b >= 0x80 && b <= 0xBF);
        if (!gueltig) {
            break;
        }
        zeichen = (zeichen << 6) | static_cast<char32_t>(b & 0x3F);
        ++gelesen;
    }
    if (gelesen < laenge) {
        return {gelesen, std::nullopt};
    }
    return {gelesen, zeichen};
}

// Appends what the step at bytes[i] stands for in valid text.
void anhaengen(std::string& text, std::string_view bytes, std::size_t i, const Schritt& schritt) {
    text.append(schritt.zeichen ? bytes.substr(i, schritt.laenge) : ersatzzeichen);
}

// Code points with the Unicode White_Space property.
bool ist_leerraum(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

} // namespace

std::string utf8_dekodieren(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Schritt schritt = zeichen_lesen(bytes, i);
        anhaengen(text, bytes, i, schritt);
        i += schritt.laenge;
    }
    return text;
}

std::string utf8_trimmen(std::string_view bytes) {
    std::string text;
    // Where the text ends once the white space after its last other
    // character is cut off.
    std::size_t ende = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const Schritt schritt = zeichen_lesen(bytes, i);
        const bool leerraum = schritt.zeichen && ist_leerraum(*schritt.zeichen);
        // White space before the first other character is left out.
        if (!leerraum || !text.empty()) {
            anhaengen(text, bytes, i, schritt);
        }
        if (!leerraum) {
            ende = text.size();
        }
        i += schritt.laenge;
    }
    text.resize(ende);
    return text;
}

} // namespace tarvok
