#pragma once

#include "model/firewall_befund.hpp"
#include "platform/windows_netzstand.hpp"

namespace tarvok {

// What Windows' numbers and rules mean for a kit that wants to reach this
// program on the PC-IP's network. A rule that might let a kit through
// counts as letting it through, and a block rule counts only where it
// stops a kit for sure, so that an uncertain reading leads to no sentence
// rather than to a wrong one. Where group policy overrides the local
// settings, the local ones read here are not the whole story, and the
// firewall's items stay empty.
FirewallBefund firewall_deuten(const WindowsNetzstand& stand);

} // namespace tarvok
