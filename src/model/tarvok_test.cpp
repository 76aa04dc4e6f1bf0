#include "model/tarvok_test.hpp"

#include "model/konfiguration.hpp"

#include <algorithm>

namespace tarvok {

bool TARVOKTest::funktionen_ok() const {
    return std::ranges::all_of(ERFORDERLICHE_FUNKTIONEN, [this](int f) { return funktionen.contains(f); });
}

bool TARVOKTest::richtung_ok() const { return richtung_gewechselt && richtung_zurueck; }

bool TARVOKTest::geschwindigkeit_ok() const { return geschwindigkeit_126 && geschwindigkeit_zurueck_0; }

bool TARVOKTest::abgeschlossen() const {
    return stop_ok && funktionen_ok() && richtung_ok() && geschwindigkeit_ok() && reset_ok;
}

} // namespace tarvok
