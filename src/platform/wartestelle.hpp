#pragma once

#include "platform/socket.hpp"

#include <chrono>
#include <memory>
#include <optional>

namespace tarvok {

// Where a thread that serves one datagram socket sleeps: until a datagram
// arrives, another thread wakes it, the computer's IPv4 interfaces or
// addresses change, or its time limit is up; nothing else wakes it, so an
// idle thread costs nothing. Changes are the system's own notifications
// (Linux: rtnetlink; Windows: NotifyIpInterfaceChange and
// NotifyUnicastIpAddressChange); where those cannot be had, a change is
// assumed every two seconds, so the caller looks at the interfaces that
// often.
//
// Threads: warten() on the thread that owns the socket, wecken() from any
// thread. The socket must outlive the Wartestelle.
class Wartestelle {
public:
    // Throws SystemFehler when the system gives no means of waking.
    explicit Wartestelle(const Socket& socket);
    ~Wartestelle();
    Wartestelle(const Wartestelle&) = delete;
    Wartestelle& operator=(const Wartestelle&) = delete;

    // Returns when one of the above happened (without limit: never for
    // the time alone); true if the interfaces may have changed since the
    // last call that said so.
    bool warten(std::optional<std::chrono::milliseconds> limit);

    void wecken() noexcept;

private:
    struct Innen;
    std::unique_ptr<Innen> innen_;
};

} // namespace tarvok
