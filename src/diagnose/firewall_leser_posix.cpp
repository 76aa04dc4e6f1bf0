#include "diagnose/firewall_leser.hpp"

namespace tarvok {

// Only Windows has a firewall whose state a program may read and word for
// the operator.
FirewallLeserFabrik firewall_leser_des_systems() { return {}; }

} // namespace tarvok
