#pragma once

#include "model/ereignis.hpp"

#include <deque>
#include <mutex>
#include <optional>

namespace tarvok {

// Unbounded first-in-first-out channel from any number of threads to the
// window. einreihen never blocks beyond the short lock, so it is safe to post
// while holding test_sperre.
class EreignisQueue {
public:
    void einreihen(Ereignis ereignis);

    // The oldest event, or nothing if the queue is empty; never waits.
    std::optional<Ereignis> holen_ohne_warten();

private:
    std::mutex sperre_; // guards eintraege_
    std::deque<Ereignis> eintraege_;
};

} // namespace tarvok
