#pragma once

#include "model/ereignis_queue.hpp"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// A kit passing its whole test against a server running on the test LAN
// (10.77.0.1), as it does while the server is under load: it announces
// itself from 10.77.0.2 (again every 250 ms until it is bound, as datagrams
// may be lost in a flood), connects from there, acquires a loco, sends the
// line of each check item once the one before has ticked, and ends with
// C + STOP. It is the only reader of the queue while it runs; events about
// other devices are skipped, and so are the server's reports of what it
// sees (it counts those).
struct BausatzErgebnis {
    bool gebunden = false;
    int gehakt = 0; // lines that ticked their item, of BAUSATZ_TAKTE
    bool erfolgreich = false;
    std::vector<std::chrono::microseconds> takte; // line sent -> its event
    int beobachtungen = 0;                        // reports of what the server saw
    std::string fehler;                           // why it stopped early
};

inline constexpr int BAUSATZ_TAKTE = 13;

// Each step waits at most limit. gebunden, if given, runs once the kit is
// bound (a load that would bind a device of its own starts only then).
BausatzErgebnis bausatz_test_durchlaufen(tarvok::EreignisQueue& queue,
                                         const std::function<void()>& gebunden = {},
                                         std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
