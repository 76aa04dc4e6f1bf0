#pragma once

// The state every object of the stand-in answers from, in this process: the
// scenario loaded last, the event sinks advised, and the thread that
// follows the scenario file.

#include "com_basis.hpp"
#include "szenario.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace tarvok::attrappe {

// The sinks a NetworkListManager's connection points take.
enum class Ereignisart { netz, verbindung, liste };
inline constexpr Ereignisart ereignisarten[] = {Ereignisart::netz, Ereignisart::verbindung, Ereignisart::liste};
const IID& iid_der_art(Ereignisart art);
const char* name_der_art(Ereignisart art);

// The first call reads the scenario (TARVOK_ATTRAPPE_SZENARIO), loads the
// optional TARVOK_FENSTERLESER and starts the thread that follows the
// file; every call says whether a scenario is loaded.
bool bereitstellen();

// The scenario loaded last; never null once bereitstellen said yes.
std::shared_ptr<const Szenario> szenario();

// A sink, already of the interface of its kind, for the connection point
// besitzer; the cookie for Unadvise.
DWORD senke_anmelden(Ereignisart art, IUnknown* senke, const void* besitzer);
// CONNECT_E_NOCONNECTION for a cookie the connection point does not have.
HRESULT senke_abmelden(Ereignisart art, DWORD cookie, const void* besitzer);
std::vector<std::pair<DWORD, Zeiger<IUnknown>>> senken_von(Ereignisart art, const void* besitzer);
// When the NetworkListManager object goes: its sinks are let go.
void senken_loslassen(const void* besitzer);

} // namespace tarvok::attrappe
