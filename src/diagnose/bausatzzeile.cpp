#include "diagnose/bausatzzeile.hpp"

#include "model/konfiguration.hpp"
#include "ui/pruefschritte.hpp"

#include <cmath>
#include <string_view>
#include <vector>

namespace tarvok {

namespace {

// Lists name at most this many items; the rest are counted, so that the
// line keeps to two lines below the step.
constexpr std::size_t GENANNT = 4;

std::string f(int nummer) { return "F" + std::to_string(nummer); }

// 1.234.567, as a German reader writes it.
std::string zahl(std::uint64_t n) {
    std::string ziffern = std::to_string(n);
    for (auto i = static_cast<std::ptrdiff_t>(ziffern.size()) - 3; i > 0; i -= 3) {
        ziffern.insert(static_cast<std::size_t>(i), 1, '.');
    }
    return ziffern;
}

// "F13", "F13 und F2", "F0, F1 und F21 bis F27": runs of three or more as
// a range; more than GENANNT parts end in "und N weitere".
std::string funktionen_text(const std::vector<int>& nummern) {
    std::vector<std::string> teile;
    for (std::size_t i = 0; i < nummern.size();) {
        std::size_t j = i;
        while (j + 1 < nummern.size() && nummern[j + 1] == nummern[j] + 1) {
            ++j;
        }
        if (j - i >= 2) {
            teile.push_back(f(nummern[i]) + " bis " + f(nummern[j]));
        } else {
            for (std::size_t k = i; k <= j; ++k) {
                teile.push_back(f(nummern[k]));
            }
        }
        i = j + 1;
    }
    std::size_t weitere = 0;
    if (teile.size() > GENANNT) {
        weitere = teile.size() - (GENANNT - 1);
        teile.resize(GENANNT - 1);
        teile.push_back(std::to_string(weitere) + " weitere");
    }
    std::string text;
    for (std::size_t i = 0; i < teile.size(); ++i) {
        if (i > 0) {
            text += i + 1 == teile.size() ? " und " : ", ";
        }
        text += teile[i];
    }
    return text;
}

std::string aktion_text(const BausatzVerlauf::Zeile& zeile) {
    const Tastenaktion& a = zeile.aktion;
    switch (a.art) {
    case Tastenaktion::Art::stop:
        return "STOP";
    case Tastenaktion::Art::funktion:
        return "F" + std::to_string(a.wert) + (a.ein ? " ein" : " aus");
    case Tastenaktion::Art::richtung:
        return a.wert == 1 ? "vorwärts" : "rückwärts";
    case Tastenaktion::Art::fahrstufe:
        return "Fahrstufe " + std::to_string(a.wert);
    case Tastenaktion::Art::anfrage:
    case Tastenaktion::Art::sonstige:
        break;
    }
    return "„" + zeile.text + "“";
}

// Whole seconds up to a minute, then whole minutes: a line that changes
// once a second while it is fresh, and seldom after.
std::string alter_text(double sekunden) {
    const auto s = static_cast<long long>(std::floor(std::max(sekunden, 0.0)));
    if (s < 1) {
        return "gerade eben";
    }
    if (s < 60) {
        return "vor " + std::to_string(s) + " s";
    }
    return "vor " + std::to_string(s / 60) + " min";
}

std::string zuletzt(const BausatzVerlauf& v, double jetzt) {
    if (!v.zuletzt) {
        return "Vom TARVOK kam noch kein Tastendruck an.";
    }
    return "Zuletzt vom TARVOK: " + aktion_text(*v.zuletzt) + " (" + alter_text(jetzt - v.zuletzt->zeit) + ").";
}

std::string funktion_wartet(const BausatzVerlauf& v, int erwartet) {
    std::string text;
    if (v.statt_fuer == erwartet && !v.statt.empty()) {
        text = " Statt " + f(erwartet) + " kam " + funktionen_text(v.statt) + " an: Tasten vertauscht?";
    }
    return text + " " + f(erwartet) + " kam noch nicht an.";
}

std::string richtung_wartet(const BausatzVerlauf& v, const TARVOKTest& t) {
    if (t.richtung_gewechselt) {
        return " „rückwärts“ kam an, danach noch kein „vorwärts“.";
    }
    if (v.vorwaerts) {
        return " Von der Fahrtrichtung kam nur „vorwärts“ an, noch nie „rückwärts“.";
    }
    return " Noch kein Fahrtrichtungsbefehl angekommen.";
}

std::string geschwindigkeit_wartet(const BausatzVerlauf& v, const TARVOKTest& t) {
    if (!t.geschwindigkeit_126) {
        if (!v.hoechste_fahrstufe) {
            return " Noch keine Fahrstufe angekommen.";
        }
        return " Höchste Fahrstufe bisher " + std::to_string(*v.hoechste_fahrstufe) + " von " +
               std::to_string(GESCHWINDIGKEIT_ZIEL) + ".";
    }
    return " Niedrigste Fahrstufe seit " + std::to_string(GESCHWINDIGKEIT_ZIEL) + ": " +
           std::to_string(v.niedrigste_nach_ziel.value_or(GESCHWINDIGKEIT_ZIEL)) + " (nötig: 0).";
}

// One off message is a key let go; a try of C + STOP switches off several
// in a row.
std::string reset_wartet(const BausatzVerlauf& v) {
    if (v.reset_lauf < 2) {
        return {};
    }
    std::vector<int> fehlend;
    for (int n = 0; n < RESET_FUNKTIONEN_ANZAHL; ++n) {
        if (v.reset_fehlend.test(static_cast<std::size_t>(n))) {
            fehlend.push_back(n);
        }
    }
    return " C + STOP: " + std::to_string(v.reset_bestes) + " von " + std::to_string(RESET_FUNKTIONEN_ANZAHL) +
           " Funktionen kamen innerhalb von 5,0 s als AUS an, es fehlen " + funktionen_text(fehlend) + ".";
}

std::string schritt_wartet(const BausatzVerlauf& v, const TARVOKTest& t) {
    const Pruefschritt* schritt = wartender_schritt(t);
    if (schritt == nullptr || schritt->schluessel == "stop") {
        return {};
    }
    if (schritt->schluessel == "richtung") {
        return richtung_wartet(v, t);
    }
    if (schritt->schluessel == "geschwindigkeit") {
        return geschwindigkeit_wartet(v, t);
    }
    if (schritt->schluessel == "reset") {
        return reset_wartet(v);
    }
    return funktion_wartet(v, erwartete_funktion(t).value_or(0));
}

std::string unbenutzt(const BausatzVerlauf& v) {
    if (v.unbenutzt == 0) {
        return {};
    }
    return " " + zahl(v.unbenutzt) + (v.unbenutzt == 1 ? " Zeile zählt" : " Zeilen zählen") + " für den Test nicht.";
}

} // namespace

std::string bausatzzeile(const BausatzVerlauf& verlauf, const TARVOKTest& test, double jetzt) {
    return zuletzt(verlauf, jetzt) + schritt_wartet(verlauf, test) + unbenutzt(verlauf);
}

std::optional<double> bausatzzeile_aendert_sich(const BausatzVerlauf& verlauf, double jetzt) {
    if (!verlauf.zuletzt) {
        return std::nullopt;
    }
    const double alter = std::max(jetzt - verlauf.zuletzt->zeit, 0.0);
    const double schritt = alter < 60 ? 1.0 : 60.0;
    return verlauf.zuletzt->zeit + (std::floor(alter / schritt) + 1) * schritt;
}

} // namespace tarvok
