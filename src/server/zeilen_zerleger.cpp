#include "server/zeilen_zerleger.hpp"

#include <algorithm>
#include <cstring>

namespace tarvok {

namespace {

constexpr std::string_view terminatoren = "\r\n";

// The first CR or LF at or after ab. Two memchr over the bytes:
// find_first_of calls memchr on the terminator set once for every byte,
// which made a flood of bytes without a line end cost the server several
// times what receiving them did.
std::size_t terminator_finden(std::string_view text, std::size_t ab) {
    if (ab >= text.size()) {
        return std::string_view::npos;
    }
    const char* anfang = text.data() + ab;
    const std::size_t laenge = text.size() - ab;
    const auto* lf = static_cast<const char*>(std::memchr(anfang, '\n', laenge));
    const std::size_t bis_lf = lf ? static_cast<std::size_t>(lf - anfang) : laenge;
    if (const auto* cr = static_cast<const char*>(std::memchr(anfang, '\r', bis_lf))) {
        return ab + static_cast<std::size_t>(cr - anfang);
    }
    return lf ? ab + bis_lf : std::string_view::npos;
}

} // namespace

bool ZeilenZerleger::anhaengen(std::string_view bytes) {
    puffer_.erase(0, anfang_);
    anfang_ = 0;
    if (verwerfen_) {
        const auto ende = terminator_finden(bytes, 0);
        if (ende == std::string_view::npos) {
            return true;
        }
        verwerfen_ = false;
        puffer_.assign(bytes.substr(ende));
        durchsucht_ = 0;
        terminatorlauf_entfernen();
        return true;
    }
    // Complete lines are still waiting only when their answers timed out.
    if (puffer_.size() + bytes.size() > MAX_ZEILE && rueckstau()) {
        return false;
    }
    puffer_.append(bytes);
    return true;
}

std::optional<std::string> ZeilenZerleger::naechste_zeile() {
    for (;;) {
        const auto ende = terminator_finden(puffer_, anfang_ + durchsucht_);
        if (ende == std::string::npos) {
            durchsucht_ = gepuffert();
            if (gepuffert() > MAX_ZEILE) {
                puffer_.clear();
                anfang_ = 0;
                durchsucht_ = 0;
                verwerfen_ = true;
            }
            return std::nullopt;
        }
        const std::size_t laenge = ende - anfang_;
        std::optional<std::string> zeile;
        if (laenge <= MAX_ZEILE) {
            zeile.emplace(puffer_, anfang_, laenge);
        }
        anfang_ = ende;
        terminatorlauf_entfernen();
        if (zeile) {
            return zeile;
        }
    }
}

bool ZeilenZerleger::rueckstau() {
    if (terminator_finden(puffer_, anfang_ + durchsucht_) != std::string::npos) {
        return true;
    }
    durchsucht_ = gepuffert();
    return false;
}

void ZeilenZerleger::terminatorlauf_entfernen() {
    anfang_ = std::min(puffer_.find_first_not_of(terminatoren, anfang_), puffer_.size());
    durchsucht_ = 0;
}

} // namespace tarvok
