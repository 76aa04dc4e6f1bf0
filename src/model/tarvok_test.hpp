#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace tarvok {

// Where a kit announces itself from while it has no lease in the WLAN yet:
// no line can ever come from there, so it binds no test.
inline constexpr std::string_view ADRESSE_OHNE_LEASE = "0.0.0.0";

// The progress of one self-test. Flags only ever go from false to true and
// a record is never reused: a new test gets a fresh one.
struct TARVOKTest {
    std::string mac{};
    std::string ip{};
    bool stop_ok = false;
    std::set<int> funktionen{};
    int start_richtung = 1;
    bool richtung_gewechselt = false;
    bool richtung_zurueck = false;
    bool geschwindigkeit_126 = false;
    bool geschwindigkeit_zurueck_0 = false;
    // Function number 0-27 -> monotonic time (s) of its latest off message
    // that is still inside the reset window.
    std::map<int, double> reset_aus_zeiten{};
    bool reset_ok = false;
    bool erfolg_gemeldet = false;

    bool funktionen_ok() const;
    bool richtung_ok() const;
    bool geschwindigkeit_ok() const;
    bool abgeschlossen() const;

    bool operator==(const TARVOKTest&) const = default;
};

} // namespace tarvok
