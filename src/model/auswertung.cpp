#include "model/konfiguration.hpp"
#include "model/selbsttest_modell.hpp"

#include <algorithm>

namespace tarvok {

namespace {

bool ist_erforderlich(std::uint64_t nummer) {
    return std::ranges::any_of(ERFORDERLICHE_FUNKTIONEN,
                               [nummer](int f) { return static_cast<std::uint64_t>(f) == nummer; });
}

bool ist_reset_funktion(std::uint64_t nummer) { return nummer < RESET_FUNKTIONEN_ANZAHL; }

} // namespace

bool SelbsttestModell::test_auswerten(const std::string& client_ip, const std::string& zeile) {
    const std::lock_guard lock(test_sperre);
    if (!aktiver_test || client_ip != aktiver_test->ip) {
        return false;
    }
    const double jetzt = uhr();
    const auto zerlegt = throttle_aktion_zerlegen(zeile);
    if (!zerlegt) {
        if (verlauf.andere_zeile(zeile, jetzt)) {
            verlauf_geaendert(verlauf);
        }
        return true;
    }
    TARVOKTest& t = *aktiver_test;
    const std::optional<int> erwartet = erwartete_funktion(t);
    const Tastenaktion a = aktion_deuten(zerlegt->aktion);

    // An action is of one kind only, so at most one of these applies.
    bool geaendert = false;
    switch (a.art) {
    case Tastenaktion::Art::stop:
        geaendert = stop_auswerten(t);
        break;
    case Tastenaktion::Art::funktion:
        geaendert = funktion_auswerten(t, a, jetzt);
        break;
    case Tastenaktion::Art::richtung:
        geaendert = richtung_auswerten(t, a);
        break;
    case Tastenaktion::Art::fahrstufe:
        geaendert = geschwindigkeit_auswerten(t, a);
        break;
    case Tastenaktion::Art::anfrage:
    case Tastenaktion::Art::sonstige:
        break;
    }
    if (a.art != Tastenaktion::Art::anfrage) {
        verlauf.aktion(a, zeile, jetzt, erwartet, t);
        verlauf_geaendert(verlauf);
    }

    const bool abgeschlossen = t.abgeschlossen();
    if (abgeschlossen && !t.erfolg_gemeldet) {
        t.erfolg_gemeldet = true;
        geaendert = true;
    }
    if (geaendert) {
        ereignis({.art = ereignisart::TEST_AKTUALISIERT, .test = t});
    }
    // Reported on every later line too, so that a failed save of the
    // protocol row is retried with the device's next action.
    if (abgeschlossen) {
        ereignis({.art = ereignisart::TEST_ERFOLGREICH, .test = t});
    }
    return true;
}

bool SelbsttestModell::stop_auswerten(TARVOKTest& t) {
    if (t.stop_ok) {
        return false;
    }
    t.stop_ok = true;
    return true;
}

bool SelbsttestModell::funktion_auswerten(TARVOKTest& t, const Tastenaktion& a, double jetzt) {
    if (a.ein) {
        // An on message leaves reset_aus_zeiten alone: it does not cancel an
        // earlier off message.
        return ist_erforderlich(a.wert) && t.funktionen.insert(static_cast<int>(a.wert)).second;
    }
    if (ist_reset_funktion(a.wert)) {
        t.reset_aus_zeiten[static_cast<int>(a.wert)] = jetzt;
    }
    std::erase_if(t.reset_aus_zeiten, [jetzt](const auto& eintrag) { return jetzt - eintrag.second > RESET_ZEITFENSTER; });
    if (!t.reset_ok && t.reset_aus_zeiten.size() == RESET_FUNKTIONEN_ANZAHL) {
        t.reset_ok = true;
        return true;
    }
    return false;
}

bool SelbsttestModell::richtung_auswerten(TARVOKTest& t, const Tastenaktion& a) {
    const int neue_richtung = a.wert == 1 ? 1 : 0;
    bool geaendert = false;
    if (!t.richtung_gewechselt && neue_richtung != t.start_richtung) {
        t.richtung_gewechselt = true;
        geaendert = true;
    }
    if (t.richtung_gewechselt && !t.richtung_zurueck && neue_richtung == t.start_richtung) {
        t.richtung_zurueck = true;
        geaendert = true;
    }
    return geaendert;
}

bool SelbsttestModell::geschwindigkeit_auswerten(TARVOKTest& t, const Tastenaktion& a) {
    bool geaendert = false;
    if (a.wert == GESCHWINDIGKEIT_ZIEL && !t.geschwindigkeit_126) {
        t.geschwindigkeit_126 = true;
        geaendert = true;
    }
    if (t.geschwindigkeit_126 && a.wert == 0 && !t.geschwindigkeit_zurueck_0) {
        t.geschwindigkeit_zurueck_0 = true;
        geaendert = true;
    }
    return geaendert;
}

} // namespace tarvok
