#pragma once

#include "model/ereignis_queue.hpp"
#include "diagnose/firewall_leser.hpp"
#include "model/firewall_befund.hpp"
#include "platform/ipv4_adresse.hpp"

#include <chrono>
#include <memory>

namespace tarvok {

// How often the reading is made again while the PC-IP stays. Windows tells
// of no change to its firewall rules or to a network's category, and the
// line must follow the user who mends what it says within a few seconds.
inline constexpr std::chrono::milliseconds FIREWALL_NACHLESEN{5000};

// Keeps the window's picture of Windows' firewall current: reads it for
// the PC-IP at once when told the address (at the server's readiness and
// after each change of its address), again every `abstand` while it
// stays, and puts each reading that differs from the last one into the
// queue as a firewall_befund event.
//
// Threads: lesen() and the destructor on the window's thread. The reading
// runs on one reader thread, started by the first lesen() and detached at
// once, so no joinable std::thread is ever destroyed. The thread owns the
// reader and shares only a small state with this object, by shared_ptr,
// which also holds the queue's address until the destructor takes it away
// under the state's lock; the thread posts only under that lock, so it
// never posts once the destructor has returned. The destructor waits for
// nothing: a reader that hangs in a COM call keeps only its own thread and
// what it owns, and at the end of the program the process ends with it
// (Windows' ExitProcess and exit() end every thread that is left). The
// queue must outlive this object.
class FirewallWache {
public:
    // An empty leser makes a watch that never reads (and starts no thread).
    FirewallWache(EreignisQueue& queue, FirewallLeser leser, std::chrono::milliseconds abstand = FIREWALL_NACHLESEN);
    ~FirewallWache();
    FirewallWache(const FirewallWache&) = delete;
    FirewallWache& operator=(const FirewallWache&) = delete;

    // The PC-IP, new or the same: read for it now (once the reading under
    // way, if any, has come back).
    void lesen(Ipv4Adresse pc_ip);

private:
    struct Geteilt;
    // The reader thread's loop, until the watch is gone.
    static void lauf(const std::shared_ptr<Geteilt>& geteilt, const FirewallLeser& leser,
                     std::chrono::milliseconds abstand);

    std::shared_ptr<Geteilt> geteilt_;
    FirewallLeser leser_; // until the reader thread takes it
    std::chrono::milliseconds abstand_;
    bool gestartet_ = false;
};

} // namespace tarvok
