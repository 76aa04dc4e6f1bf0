#pragma once

// Windows only: the reading of what platform/windows_netzstand.hpp holds.

#include "platform/windows_netzstand.hpp"

#include <vector>

namespace tarvok::os {

// Reads the networks of the given addresses of the PC, the firewall's
// profiles and rules, and group policy's part, for this program's exe.
// COM is initialised on the calling thread for the call (multithreaded),
// or used as the thread has it. Every failure of Windows leaves its part
// empty; only a lack of memory throws. A call into the system's network
// and firewall services may take long or hang: callers that must not wait
// run it on a thread of its own.
WindowsNetzstand netzstand_lesen(const std::vector<Ipv4Adresse>& adressen);

} // namespace tarvok::os
