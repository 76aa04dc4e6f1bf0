#pragma once

// Moves this process into a new, empty network namespace, so that nothing a
// test sends can reach the machine's real interfaces. Inside: lo (127.0.0.1,
// multicast on) and a veth pair tnet0 10.77.0.1/24 <-> tnet1 10.77.0.2/24,
// a default route and the multicast range on tnet0. Works as root and, via
// a user namespace, as a normal user. Must run before any thread starts.
// Returns false (with the reason on stderr) if the namespace cannot be made;
// the caller must then not run its tests.
bool netz_namensraum_betreten();

namespace testnetz {
inline constexpr const char* PC_IP = "10.77.0.1";
inline constexpr const char* KIT_IP = "10.77.0.2";
} // namespace testnetz
