#include "ui/pruefschritte.hpp"

#include "model/konfiguration.hpp"

#include <utility>

namespace tarvok {

namespace {

bool stop_erledigt(const TARVOKTest& test) { return test.stop_ok; }

template <int FUNKTION>
bool funktion_erledigt(const TARVOKTest& test) {
    return test.funktionen.contains(FUNKTION);
}

bool richtung_erledigt(const TARVOKTest& test) { return test.richtung_ok(); }
bool geschwindigkeit_erledigt(const TARVOKTest& test) { return test.geschwindigkeit_ok(); }
bool reset_erledigt(const TARVOKTest& test) { return test.reset_ok; }

} // namespace

constexpr std::array<Pruefschritt, 12> PRUEFSCHRITTE = {{
    {"stop", "STOP betätigen", "STOP", &stop_erledigt},
    {"f0", "F0 betätigen", "F0", &funktion_erledigt<0>},
    {"f1", "F1 betätigen", "F1", &funktion_erledigt<1>},
    {"f2", "F2 betätigen", "F2", &funktion_erledigt<2>},
    {"f3", "F3 betätigen", "F3", &funktion_erledigt<3>},
    {"f4", "F4 betätigen", "F4", &funktion_erledigt<4>},
    {"f8", "F8 betätigen", "F8", &funktion_erledigt<8>},
    {"f12", "F12 betätigen", "F12", &funktion_erledigt<12>},
    {"f16", "F16 betätigen", "F16", &funktion_erledigt<16>},
    {"richtung", "Fahrtrichtung wechseln und zurück", "Richtungswechsel", &richtung_erledigt},
    {"geschwindigkeit", "Geschwindigkeit von 0 auf 126 und wieder auf 0", "Geschwindigkeit 0-126-0",
     &geschwindigkeit_erledigt},
    {"reset", "C + STOP: F0 bis F27 AUS", "C+STOP F0-F27 AUS", &reset_erledigt},
}};

namespace {

// The function items follow STOP, one for each required function in the
// order of ERFORDERLICHE_FUNKTIONEN, which the model and the step guidance
// go by.
template <std::size_t... I>
constexpr bool funktionen_wie_erforderlich(std::index_sequence<I...>) {
    return ((PRUEFSCHRITTE[1 + I].erledigt == &funktion_erledigt<ERFORDERLICHE_FUNKTIONEN[I]>) && ...) &&
           PRUEFSCHRITTE[1 + sizeof...(I)].erledigt == &richtung_erledigt;
}
static_assert(PRUEFSCHRITTE[0].erledigt == &stop_erledigt);
static_assert(funktionen_wie_erforderlich(std::make_index_sequence<ERFORDERLICHE_FUNKTIONEN.size()>{}));

} // namespace

const Pruefschritt* wartender_schritt(const TARVOKTest& test) {
    for (const Pruefschritt& schritt : PRUEFSCHRITTE) {
        if (!schritt.erledigt(test)) {
            return &schritt;
        }
    }
    return nullptr;
}

// The order of the rules is the order the operator is led through; an item
// done out of turn is simply passed over when its turn comes.
std::optional<std::string> naechsten_schritt_ermitteln(const TARVOKTest& test) {
    if (!test.stop_ok) {
        return "Bitte jetzt STOP betätigen.";
    }
    for (const int funktion : ERFORDERLICHE_FUNKTIONEN) {
        if (!test.funktionen.contains(funktion)) {
            return "Bitte jetzt F" + std::to_string(funktion) + " betätigen.";
        }
    }
    if (!test.richtung_ok()) {
        return "Bitte die Fahrtrichtung wechseln und anschließend wieder zurückwechseln.";
    }
    if (!test.geschwindigkeit_126) {
        return "Bitte die Geschwindigkeit von 0 auf 126 erhöhen.";
    }
    if (!test.geschwindigkeit_zurueck_0) {
        return "Bitte die Geschwindigkeit wieder auf 0 zurückstellen.";
    }
    if (!test.reset_ok) {
        // The trailing space belongs to the sentence as the operator knows it.
        return "Bitte jetzt C und STOP gleichzeitig betätigen. ";
    }
    return std::nullopt;
}

} // namespace tarvok
