#include "server/zeilen_zerleger.hpp"

#include <algorithm>

namespace tarvok {

namespace {

constexpr std::string_view terminatoren = "\r\n";

} // namespace

bool ZeilenZerleger::anhaengen(std::string_view bytes) {
    puffer_.erase(0, anfang_);
    anfang_ = 0;
    if (verwerfen_) {
        const auto ende = bytes.find_first_of(terminatoren);
        if (ende == std::string_view::npos) {
            return true;
        }
        verwerfen_ = false;
        puffer_.assign(bytes.substr(ende));
        terminatorlauf_entfernen();
        return true;
    }
    // Complete lines are still waiting only when their answers timed out.
    const bool rueckstau = puffer_.find_first_of(terminatoren) != std::string::npos;
    if (rueckstau && puffer_.size() + bytes.size() > MAX_ZEILE) {
        return false;
    }
    puffer_.append(bytes);
    return true;
}

std::optional<std::string> ZeilenZerleger::naechste_zeile() {
    for (;;) {
        const auto ende = puffer_.find_first_of(terminatoren, anfang_);
        if (ende == std::string::npos) {
            if (gepuffert() > MAX_ZEILE) {
                puffer_.clear();
                anfang_ = 0;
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

void ZeilenZerleger::terminatorlauf_entfernen() {
    anfang_ = std::min(puffer_.find_first_not_of(terminatoren, anfang_), puffer_.size());
}

} // namespace tarvok
