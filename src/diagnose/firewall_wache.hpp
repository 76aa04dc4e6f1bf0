#pragma once

#include "diagnose/firewall_leser.hpp"
#include "model/ereignis_queue.hpp"
#include "platform/ipv4_adresse.hpp"

#include <chrono>
#include <memory>
#include <vector>

namespace tarvok {

// How often the reading is made again where Windows does not report the
// firewall's changes to this user; otherwise it is read only when Windows
// reports a change.
inline constexpr std::chrono::milliseconds FIREWALL_NACHLESEN{60000};

// Keeps the window's picture of Windows' firewall current, and costs
// Windows nothing while nobody needs it: it reads the networks it is told
// of when told them, when Windows reports a change of a network's category
// or connectivity or of the firewall's policy, and, where Windows reports
// no policy change, once every `nachlesen`; all of that only while the
// line could show a firewall sentence. A reading that differs from the
// last one goes into the queue as a firewall_befund event.
//
// Threads: fragen() and the destructor on the window's thread. The reading
// runs on one reader thread, started by the first fragen() and detached at
// once, so no joinable std::thread is ever destroyed. The thread makes and
// owns the reader and shares only a small state with this object, by
// shared_ptr, which also holds the queue's address until the destructor
// takes it away under the state's lock; the thread posts only under that
// lock, so it never posts once the destructor has returned. The destructor
// waits for nothing: a reader that hangs in a COM call keeps only its own
// thread and what it owns, and at the end of the program the process ends
// with it (Windows' ExitProcess and exit() end every thread that is left).
// The queue must outlive this object.
class FirewallWache {
public:
    // An empty fabrik makes a watch that never reads (and starts no thread).
    FirewallWache(EreignisQueue& queue, FirewallLeserFabrik fabrik,
                  std::chrono::milliseconds nachlesen = FIREWALL_NACHLESEN);
    ~FirewallWache();
    FirewallWache(const FirewallWache&) = delete;
    FirewallWache& operator=(const FirewallWache&) = delete;

    // The networks to read, by the PC's address on each (the PC-IP's
    // first), and whether a firewall sentence could be shown now. Other
    // networks than before are read at once, while gefragt.
    void fragen(const std::vector<Ipv4Adresse>& adressen, bool gefragt);

private:
    struct Geteilt;
    // The reader thread's loop, until the watch is gone.
    static void lauf(const std::shared_ptr<Geteilt>& geteilt, const FirewallLeserFabrik& fabrik,
                     std::chrono::milliseconds nachlesen) noexcept;

    std::shared_ptr<Geteilt> geteilt_;
    FirewallLeserFabrik fabrik_; // until the reader thread takes it
    std::chrono::milliseconds nachlesen_;
    bool gestartet_ = false;
};

} // namespace tarvok
