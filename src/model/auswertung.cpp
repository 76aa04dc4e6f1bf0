#include "model/konfiguration.hpp"
#include "model/selbsttest_modell.hpp"
#include "model/throttle_aktion.hpp"
#include "platform/muster.hpp"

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
    const auto zerlegt = throttle_aktion_zerlegen(zeile);
    if (!zerlegt) {
        return true;
    }
    TARVOKTest& t = *aktiver_test;
    const std::string& aktion = zerlegt->aktion;

    // The patterns exclude each other, so at most one of these applies.
    bool geaendert = stop_auswerten(t, aktion);
    geaendert = funktion_auswerten(t, aktion) || geaendert;
    geaendert = richtung_auswerten(t, aktion) || geaendert;
    geaendert = geschwindigkeit_auswerten(t, aktion) || geaendert;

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

bool SelbsttestModell::stop_auswerten(TARVOKTest& t, const std::string& aktion) {
    static const Muster nothalt_geschwindigkeit("^V-\\d+$");
    if ((aktion == "X" || nothalt_geschwindigkeit.passt(aktion)) && !t.stop_ok) {
        t.stop_ok = true;
        return true;
    }
    return false;
}

bool SelbsttestModell::funktion_auswerten(TARVOKTest& t, const std::string& aktion) {
    static const Muster funktion("^[Ff]([01])(\\d+)$");
    const auto g = funktion.suchen(aktion);
    if (!g) {
        return false;
    }
    const std::uint64_t nummer = ziffern_wert((*g)[1]);
    if ((*g)[0] == "1") {
        // An on message leaves reset_aus_zeiten alone: it does not cancel an
        // earlier off message.
        return ist_erforderlich(nummer) && t.funktionen.insert(static_cast<int>(nummer)).second;
    }
    const double jetzt = uhr();
    if (ist_reset_funktion(nummer)) {
        t.reset_aus_zeiten[static_cast<int>(nummer)] = jetzt;
    }
    std::erase_if(t.reset_aus_zeiten, [jetzt](const auto& eintrag) { return jetzt - eintrag.second > RESET_ZEITFENSTER; });
    if (!t.reset_ok && t.reset_aus_zeiten.size() == RESET_FUNKTIONEN_ANZAHL) {
        t.reset_ok = true;
        return true;
    }
    return false;
}

bool SelbsttestModell::richtung_auswerten(TARVOKTest& t, const std::string& aktion) {
    static const Muster richtung("^R([01])$");
    const auto g = richtung.suchen(aktion);
    if (!g) {
        return false;
    }
    const int neue_richtung = (*g)[0] == "1" ? 1 : 0;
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

bool SelbsttestModell::geschwindigkeit_auswerten(TARVOKTest& t, const std::string& aktion) {
    static const Muster geschwindigkeit("^V(\\d+)$");
    const auto g = geschwindigkeit.suchen(aktion);
    if (!g) {
        return false;
    }
    const std::uint64_t wert = ziffern_wert((*g)[0]);
    bool geaendert = false;
    if (wert == GESCHWINDIGKEIT_ZIEL && !t.geschwindigkeit_126) {
        t.geschwindigkeit_126 = true;
        geaendert = true;
    }
    if (t.geschwindigkeit_126 && wert == 0 && !t.geschwindigkeit_zurueck_0) {
        t.geschwindigkeit_zurueck_0 = true;
        geaendert = true;
    }
    return geaendert;
}

} // namespace tarvok
