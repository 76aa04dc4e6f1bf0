#pragma once

// Moves this process into a new, empty network namespace, so that nothing a
// test sends can reach the machine's real interfaces, and has the test LAN
// built there by the scripts' helper (testlan_aufbauen in
// tests/hilfen/skript_grundlagen.sh): lo (127.0.0.1, multicast on) and a
// veth pair tnet0 PC_IP/24 <-> tnet1 KIT_IP/24, a default route and the
// multicast range on tnet0. Works as root and, via a user namespace, as a
// normal user. Must run before any thread starts. Returns false (with the
// reason on stderr) if the namespace cannot be made; the caller must then
// not run its tests.
bool netz_namensraum_betreten();

// The LAN's two addresses, from the helper's definition
// (cmake/Testnetz.cmake).
namespace testnetz {
inline constexpr const char* PC_IP = TARVOK_TESTLAN_PC;
inline constexpr const char* KIT_IP = TARVOK_TESTLAN_BAUSATZ;
} // namespace testnetz
