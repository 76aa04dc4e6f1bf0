#include "diagnose/firewall_deutung.hpp"
#include "diagnose/firewall_leser.hpp"
#include "platform/windows_netzstand.hpp"

namespace tarvok {

FirewallLeser firewall_leser_des_systems() {
    return [](Ipv4Adresse pc_ip) { return firewall_deuten(os::netzstand_lesen(pc_ip)); };
}

} // namespace tarvok
