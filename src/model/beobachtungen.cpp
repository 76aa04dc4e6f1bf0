#include "model/beobachtungen.hpp"

#include <algorithm>

namespace tarvok {

void Absender::merken(Ipv4Adresse adresse) {
    // A flood comes from one address: the common case changes nothing.
    if (!adressen.empty() && adressen.front() == adresse) {
        return;
    }
    const auto alt = std::ranges::find(adressen, adresse);
    if (alt != adressen.end()) {
        std::rotate(adressen.begin(), alt, alt + 1);
        return;
    }
    if (adressen.size() == HOECHSTENS) {
        adressen.pop_back();
        weitere = true;
    }
    adressen.insert(adressen.begin(), adresse);
}

} // namespace tarvok
