#pragma once

#include "model/ereignis.hpp"

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace tarvok {

// First-in-first-out channel from any number of threads to the window.
// einreihen never blocks beyond the short lock, so it is safe to post while
// holding test_sperre.
//
// It grows with what is put, but for one kind: a test_erfolgreich is not
// queued while an earlier one still waits with nothing about the test
// (an event carrying a test, or test_zurueckgesetzt) queued behind it.
// Every action line of a passed device posts one, and the window takes
// none while a box is open; the waiting one stands for all of them, so the
// retry of a failed save still comes with the device's next line.
class EreignisQueue {
public:
    void einreihen(Ereignis ereignis);

    // The oldest event, or nothing if the queue is empty; never waits.
    std::optional<Ereignis> holen_ohne_warten();

private:
    std::mutex sperre_; // guards everything below
    std::deque<Ereignis> eintraege_;
    // Events taken so far: the running number of eintraege_.front().
    std::uint64_t genommen_ = 0;
    // The running number of the test_erfolgreich that stands for later ones.
    std::optional<std::uint64_t> wartender_erfolg_;
};

} // namespace tarvok
