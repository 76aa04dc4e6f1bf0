#include "model/bausatz_verlauf.hpp"

#include "model/konfiguration.hpp"

#include <algorithm>

namespace tarvok {

namespace {

std::size_t funktionsplatz(std::uint64_t nummer) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(nummer, BausatzVerlauf::FUNKTIONEN - 1));
}

void kleiner(std::optional<std::uint64_t>& bisher, std::uint64_t wert) {
    bisher = bisher ? std::min(*bisher, wert) : wert;
}

void groesser(std::optional<std::uint64_t>& bisher, std::uint64_t wert) {
    bisher = bisher ? std::max(*bisher, wert) : wert;
}

// Its start, cut at a character's boundary; control characters (a tab)
// become blanks, so the text keeps to one line.
std::string zeilenanfang(std::string_view zeile) {
    std::size_t laenge = std::min(zeile.size(), BausatzVerlauf::ZEILENLAENGE);
    while (laenge < zeile.size() && laenge > 0 && (static_cast<unsigned char>(zeile[laenge]) & 0xC0) == 0x80) {
        --laenge;
    }
    std::string text(zeile.substr(0, laenge));
    std::ranges::replace_if(text, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, ' ');
    return text;
}

} // namespace

std::optional<int> erwartete_funktion(const TARVOKTest& test) {
    for (const int f : ERFORDERLICHE_FUNKTIONEN) {
        if (!test.funktionen.contains(f)) {
            return f;
        }
    }
    return std::nullopt;
}

void BausatzVerlauf::aktion(const Tastenaktion& a, std::string_view zeile, double jetzt, std::optional<int> erwartet,
                            const TARVOKTest& nachher) {
    using Art = Tastenaktion::Art;
    if (a.art == Art::anfrage) {
        return;
    }
    zuletzt = Zeile{.aktion = a, .text = a.art == Art::sonstige ? zeilenanfang(zeile) : std::string(), .zeit = jetzt};
    switch (a.art) {
    case Art::funktion: {
        if (a.ein && erwartet && a.wert != static_cast<std::uint64_t>(*erwartet)) {
            const int nummer = static_cast<int>(funktionsplatz(a.wert));
            if (statt_fuer != erwartet) {
                statt_fuer = erwartet;
                statt.clear();
            }
            if (std::ranges::find(statt, nummer) == statt.end()) {
                statt.push_back(nummer);
            }
        }
        if (a.ein) {
            reset_lauf = 0;
            reset_bestes = 0;
            break;
        }
        ++reset_lauf;
        // The later of two windows that hold as many is the one shown: it
        // names what is missing at the end of the try.
        if (static_cast<int>(nachher.reset_aus_zeiten.size()) >= reset_bestes) {
            reset_bestes = static_cast<int>(nachher.reset_aus_zeiten.size());
            reset_fehlend.set();
            for (const auto& [nummer, zeit] : nachher.reset_aus_zeiten) {
                reset_fehlend.reset(static_cast<std::size_t>(nummer));
            }
        }
        break;
    }
    case Art::richtung:
        vorwaerts = vorwaerts || a.wert == 1;
        break;
    case Art::fahrstufe:
        groesser(hoechste_fahrstufe, a.wert);
        if (nachher.geschwindigkeit_126) {
            kleiner(niedrigste_nach_ziel, a.wert);
        }
        break;
    case Art::sonstige:
        ++unbenutzt;
        break;
    case Art::stop:
    case Art::anfrage:
        break;
    }
}

bool BausatzVerlauf::andere_zeile(std::string_view zeile, double jetzt) {
    if (ist_verwaltungszeile(zeile)) {
        return false;
    }
    ++unbenutzt;
    zuletzt = Zeile{.aktion = {}, .text = zeilenanfang(zeile), .zeit = jetzt};
    return true;
}

} // namespace tarvok
