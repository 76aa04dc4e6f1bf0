#pragma once

#include <ctime>
#include <string>

namespace tarvok {

// Local date and time of saving, already formatted ("07.03.2026", "09:05:03").
struct Speicherzeit {
    std::string datum;
    std::string uhrzeit;
};

// The current local time, formatted; thread-safe.
Speicherzeit speicherzeit_jetzt();
// The formatting speicherzeit_jetzt applies, for any local time.
Speicherzeit speicherzeit_formatieren(const std::tm& ortszeit);

} // namespace tarvok
