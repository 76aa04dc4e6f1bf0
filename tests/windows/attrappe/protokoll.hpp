#pragma once

#include <string>

namespace tarvok::attrappe {

// Appends "<ms> <pid> <text>" as one line to the file named by
// TARVOK_ATTRAPPE_PROTOKOLL (a Windows path), or does nothing without it.
// The time is the machine's monotonic clock in milliseconds, the same in
// every process, so that the lines of the program and of a test tool can be
// put side by side. One write per line, appended: the lines of several
// processes do not mix. What the lines say (a test counts them with grep):
//
//   szenario_geladen netze=N regeln=N firewall_geaendert=ja   the first
//                                   load in this process
//   szenario_neu_geladen netze=N regeln=N firewall_geaendert=ja|nein
//                                   the file changed and was loaded again
//   szenario_fehler line N: WHY     the file is no scenario; the last good
//                                   one stays (none at the first load)
//   szenario_fehlt WHY              no TARVOK_ATTRAPPE_SZENARIO, or no file
//   adapter_fehlt adresse=IP        no adapter of the machine has it
//   speicher_geschrieben werte=N    the firewall's store in the registry
//                                   was written (firewall_speicher.hpp)
//   objekt NetFwPolicy2|NetworkListManager   an object was created
//   objekt_verweigert KLASSE        not created: no scenario loaded
//   lesung regeln=N                 INetFwRules::_NewEnum of the policy's
//                                   rules: one reading of N rules begins
//   lesung_fertig regeln=N          that enumeration handed out its last
//   advise SCHNITTSTELLE cookie=N   a sink advised (INetworkEvents,
//   unadvise SCHNITTSTELLE cookie=N INetworkConnectionEvents,
//                                   INetworkListManagerEvents)
//   ereignis METHODE netz={GUID}|verbindung={GUID} [flags=0x..]
//            [konnektivitaet=0x..] senken=N   an event, as it is sent
//   fensterleser geladen PFAD       TARVOK_FENSTERLESER loaded, or
//   fensterleser nicht_geladen fehler=N PFAD   not (LoadLibrary's error)
void protokollieren(const std::string& text);

} // namespace tarvok::attrappe
