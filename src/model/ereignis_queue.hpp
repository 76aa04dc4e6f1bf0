#pragma once

#include "model/ereignis.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace tarvok {

// First-in-first-out channel from any number of threads to the window.
// einreihen never blocks beyond the short lock, so it is safe to post while
// holding test_sperre.
//
// The window takes nothing while a box is open, and three kinds can come
// without end meanwhile; each is held to one waiting event, so the queue
// stays small however long the box stays open:
// - a test_erfolgreich is not queued while an earlier one still waits with
//   nothing about the test (an event carrying a test, or
//   test_zurueckgesetzt) queued behind it. Every action line of a passed
//   device posts one; the waiting one stands for all of them, so the retry
//   of a failed save still comes with the device's next line.
// - a weiteres_geraet right behind another is dropped: every announcement
//   of another kit posts one, and both say the same.
// - a waiting beobachtungen is replaced by the newer one in its place: it
//   is a snapshot, and only the latest counts.
class EreignisQueue {
public:
    void einreihen(Ereignis ereignis);

    // The oldest event, or nothing if the queue is empty; never waits.
    std::optional<Ereignis> holen_ohne_warten();

    // weckruf is called by einreihen when an event lands in the empty
    // queue, so that the consumer can sleep until there is something to
    // take. It runs under the queue's lock, on the putting thread: it must
    // return at once and must not use the queue. An empty function ends the
    // calls; once weckruf_setzen returns, the old one is not running any more.
    void weckruf_setzen(std::function<void()> weckruf);

private:
    std::mutex sperre_; // guards everything below
    std::deque<Ereignis> eintraege_;
    // Events taken so far: the running number of eintraege_.front().
    std::uint64_t genommen_ = 0;
    // The running number of the test_erfolgreich that stands for later ones.
    std::optional<std::uint64_t> wartender_erfolg_;
    // The running number of the beobachtungen not yet taken.
    std::optional<std::uint64_t> wartende_beobachtungen_;
    std::function<void()> weckruf_;
};

} // namespace tarvok
