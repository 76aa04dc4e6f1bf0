#pragma once

#include "model/firewall_befund.hpp"
#include "platform/ipv4_adresse.hpp"

#include <functional>

namespace tarvok {

// Reads what Windows says of its firewall for a PC-IP. It may take long or
// hang in the system's services, and runs on a thread of its own that may
// outlive everything but what it owns: it must capture nothing it does not
// own. Whatever it cannot read it leaves empty; an exception counts as an
// empty reading.
using FirewallLeser = std::function<FirewallBefund(Ipv4Adresse pc_ip)>;

// The system's reader: on Windows the Network List Manager and the Windows
// Firewall COM API (firewall_leser_win32.cpp); elsewhere none (empty), so
// nothing is ever read.
FirewallLeser firewall_leser_des_systems();

} // namespace tarvok
