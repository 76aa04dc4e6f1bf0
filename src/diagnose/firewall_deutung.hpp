#pragma once

#include "model/firewall_befund.hpp"
#include "platform/windows_netzstand.hpp"

namespace tarvok {

// What Windows' numbers and rules mean for a kit that wants to reach this
// program, on each network read. A rule that might let a kit through
// counts as letting it through, and a block rule counts only where it
// stops a kit for sure, so that an uncertain reading leads to no sentence
// rather than to a wrong one. Group policy's settings and rules hold over
// the local ones; where its part could not be read, the local ones may not
// be the whole story, and the firewall's items stay empty.
FirewallLesung firewall_deuten(const WindowsNetzstand& stand);

} // namespace tarvok
