#pragma once

#include "szenario.hpp"

namespace tarvok::attrappe {

// What Windows' firewall service does when its rules or profiles change:
// it writes its local store in the registry,
// HKLM\SYSTEM\CurrentControlSet\Services\SharedAccess\Parameters\FirewallPolicy:
// under FirewallRules one value per rule (named by the rule's id, its data
// the rule in the service's "v2.xx|Action=...|" form, modelled on what
// Windows writes, not every field of it), and under StandardProfile,
// PublicProfile and DomainProfile the profile's switches. A program that
// waits on that key tree with RegNotifyChangeKeyValue is woken by it, as
// on Windows.
//
// Several processes may have the stand-in loaded and follow the same file;
// the store carries a stamp of what was written last (the value
// TarvokAttrappeStand), so that only the first of them writes, and a
// waiter is woken once per change.
void firewall_speicher_schreiben(const Szenario& szenario);

// A rule in the store's form.
std::wstring regel_im_speicher(const RegelDaten& regel);

} // namespace tarvok::attrappe
