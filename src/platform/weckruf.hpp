#pragma once

#include <chrono>
#include <memory>

namespace tarvok::os {

// A wake-up that any thread gives and one thread waits for. One given
// while nobody waits is kept for the next wait, so a wake-up that comes
// just before the wait is never lost.
class Weckruf {
public:
    // Throws SystemFehler when the system has no event to give.
    Weckruf();
    ~Weckruf();
    Weckruf(const Weckruf&) = delete;
    Weckruf& operator=(const Weckruf&) = delete;

    void wecken() noexcept;
    // Until woken or the time is up; true if woken.
    bool warten(std::chrono::milliseconds hoechstens);

#ifdef _WIN32
    // The event object (an auto-reset event), for a wait on it beside
    // others.
    void* ereignis() const noexcept;
#endif

private:
    struct Innen;
    std::unique_ptr<Innen> innen_;
};

} // namespace tarvok::os
