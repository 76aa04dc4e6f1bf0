#pragma once

// PROGRAMMVERSION, WITHROTTLE_PORT, UDP_PORT and MDNS_PORT.
#include "model/programmdaten.hpp"

#include <array>
#include <cstdint>
#include <string_view>

// The program's settings. They are built in on purpose: a self-test station
// must behave the same on every PC, so there is nothing to configure.
namespace tarvok {

inline constexpr std::string_view PROGRAMMNAME = "TARVOK-Selbsttest";
inline constexpr std::string_view HOST = "0.0.0.0";

inline constexpr std::string_view SERVICE_DISPLAY_NAME = "TARVOK-Selbsttest";
inline constexpr std::string_view SERVER_NAME = "TARVOK C++ Selbsttest";
inline constexpr std::string_view SERVER_DESCRIPTION = "TARVOK Selbsttest fuer Bausatzempfaenger";
inline constexpr int HEARTBEAT_SECONDS = 10;

inline constexpr double RESET_ZEITFENSTER = 5.0;
// Empty: the address is chosen automatically.
inline constexpr std::string_view SERVER_IP = "";

inline constexpr std::array<int, 8> ERFORDERLICHE_FUNKTIONEN = {0, 1, 2, 3, 4, 8, 12, 16};
// Functions 0 to 27, all of which C + STOP must switch off.
inline constexpr int RESET_FUNKTIONEN_ANZAHL = 28;
inline constexpr int GESCHWINDIGKEIT_ZIEL = 126;

} // namespace tarvok
