#pragma once

#include "com_basis.hpp"

namespace tarvok::attrappe {

// The objects the class factories make: NetFwPolicy2 and NetworkListManager.
HRESULT richtlinie_erzeugen(REFIID iid, void** ziel);
HRESULT netzliste_erzeugen(REFIID iid, void** ziel);

} // namespace tarvok::attrappe
