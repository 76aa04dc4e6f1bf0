#pragma once

#include <chrono>
#include <functional>

namespace tarvok {

// A monotonic clock in seconds. Injected so that tests can place off
// messages exactly on the edge of the reset window.
using Uhr = std::function<double()>;

inline double monotone_sekunden() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace tarvok
