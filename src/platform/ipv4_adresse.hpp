#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvok {

// An IPv4 address. It is held, compared and tested as its number; it
// becomes text only where a person or a file reads it (the window, the
// protocol, the events that carry an address as text).
class Ipv4Adresse {
public:
    constexpr Ipv4Adresse() noexcept = default; // 0.0.0.0
    // In host byte order.
    constexpr explicit Ipv4Adresse(std::uint32_t zahl) noexcept : zahl_(zahl) {}
    // An address written in the source, read while the program is built: a
    // text that is no address does not compile.
    consteval Ipv4Adresse(const char* text) : Ipv4Adresse(std::string_view(text)) {}
    consteval explicit Ipv4Adresse(std::string_view text) : zahl_(lesen(text).value().zahl_) {}

    // The one reading of an address from text, in the classic notation of
    // inet_aton: one to four parts separated by dots, each decimal, octal
    // (a leading 0) or hexadecimal (0x); the last part fills the bytes that
    // are left, so 10.1 is 10.0.0.1. Nothing for any other text, white
    // space included.
    static constexpr std::optional<Ipv4Adresse> lesen(std::string_view text) noexcept;

    constexpr std::uint32_t zahl() const noexcept { return zahl_; }
    // Four decimal parts, as the system writes addresses: "10.0.0.1".
    std::string text() const;

    constexpr bool ist_loopback() const noexcept { return (zahl_ >> 24) == 127; }
    constexpr bool ist_link_lokal() const noexcept { return (zahl_ >> 16) == 0xA9FE; }
    // 10.0.0.0/8, 172.16.0.0/12 and 192.168.0.0/16 (RFC 1918).
    constexpr bool ist_privat() const noexcept {
        return (zahl_ >> 24) == 10 || (zahl_ >> 20) == 0xAC1 || (zahl_ >> 16) == 0xC0A8;
    }

    friend constexpr bool operator==(Ipv4Adresse, Ipv4Adresse) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(Ipv4Adresse, Ipv4Adresse) noexcept = default;

private:
    std::uint32_t zahl_ = 0;
};

// a before b in the order of their texts, character by character:
// 192.168.1.20 before 192.168.1.3. The order in which the server's address
// is chosen, and in which the operator sees the addresses listed.
bool in_textreihenfolge(Ipv4Adresse a, Ipv4Adresse b);

constexpr std::optional<Ipv4Adresse> Ipv4Adresse::lesen(std::string_view text) noexcept {
    // One part: its value, or nothing if it is no number of its base.
    const auto teil_lesen = [](std::string_view teil) -> std::optional<std::uint64_t> {
        unsigned basis = 10;
        if (teil.size() > 1 && teil[0] == '0' && (teil[1] == 'x' || teil[1] == 'X')) {
            basis = 16;
            teil.remove_prefix(2);
        } else if (teil.size() > 1 && teil[0] == '0') {
            basis = 8;
            teil.remove_prefix(1);
        }
        if (teil.empty()) {
            return std::nullopt;
        }
        std::uint64_t wert = 0;
        for (const char z : teil) {
            unsigned ziffer = 0;
            if (z >= '0' && z <= '9') {
                ziffer = static_cast<unsigned>(z - '0');
            } else if (basis == 16 && z >= 'a' && z <= 'f') {
                ziffer = static_cast<unsigned>(z - 'a' + 10);
            } else if (basis == 16 && z >= 'A' && z <= 'F') {
                ziffer = static_cast<unsigned>(z - 'A' + 10);
            } else {
                return std::nullopt;
            }
            if (ziffer >= basis) {
                return std::nullopt;
            }
            wert = wert * basis + ziffer;
            if (wert > 0xFFFFFFFFu) {
                return std::nullopt;
            }
        }
        return wert;
    };
    std::uint64_t teile[4] = {};
    std::size_t anzahl = 0;
    for (;;) {
        const auto punkt = text.find('.');
        const auto teil = teil_lesen(text.substr(0, punkt));
        if (!teil || anzahl == 4) {
            return std::nullopt;
        }
        teile[anzahl++] = *teil;
        if (punkt == std::string_view::npos) {
            break;
        }
        text.remove_prefix(punkt + 1);
    }
    // All parts but the last are single bytes; the last fills the rest.
    const std::size_t vorne = anzahl - 1;
    std::uint64_t zahl = 0;
    for (std::size_t i = 0; i < vorne; ++i) {
        if (teile[i] > 0xFF) {
            return std::nullopt;
        }
        zahl |= teile[i] << (8 * (3 - i));
    }
    if (teile[vorne] > (0xFFFFFFFFu >> (8 * vorne))) {
        return std::nullopt;
    }
    return Ipv4Adresse(static_cast<std::uint32_t>(zahl | teile[vorne]));
}

} // namespace tarvok
