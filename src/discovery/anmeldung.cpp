#include "discovery/anmeldung.hpp"

#include "platform/muster.hpp"
#include "platform/utf8.hpp"

#include <algorithm>
#include <cctype>

namespace tarvok {

std::optional<std::string> mac_aus_text(std::string_view text) {
    // The word boundaries are spelled out instead of \b: PCRE2 10.43 and
    // later count combining marks as word characters under UCP, and the
    // kit's firmware may put one next to the address.
    static const Muster mac(
        "(?<![\\p{L}\\p{N}_])"
        "([0-9A-Fa-f]{2})[:-]([0-9A-Fa-f]{2})[:-]([0-9A-Fa-f]{2})[:-]"
        "([0-9A-Fa-f]{2})[:-]([0-9A-Fa-f]{2})[:-]([0-9A-Fa-f]{2})"
        "(?![\\p{L}\\p{N}_])",
        Muster::Zeichenklassen::unicode);
    const auto paare = mac.suchen(text);
    if (!paare) {
        return std::nullopt;
    }
    std::string ergebnis;
    for (const auto paar : *paare) {
        if (!ergebnis.empty()) {
            ergebnis.push_back(':');
        }
        for (const char z : paar) {
            ergebnis.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(z))));
        }
    }
    return ergebnis;
}

namespace {

bool nennt_produkt(std::string_view text) {
    constexpr std::string_view produkt = "TARVOK";
    const auto gleich = [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
    };
    return std::search(text.begin(), text.end(), produkt.begin(), produkt.end(), gleich) != text.end();
}

} // namespace

Anmeldung anmeldung_auswerten(std::string_view datagramm) {
    // Trimming the text would change nothing: neither test is anchored.
    const std::string text = utf8_dekodieren(datagramm);
    auto mac = mac_aus_text(text);
    if (!mac) {
        return {};
    }
    const auto art = nennt_produkt(text) ? Anmeldung::Art::gueltig : Anmeldung::Art::ohne_produktwort;
    return {art, std::move(*mac)};
}

} // namespace tarvok
