#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tarvok {

// A one-shot flag: set once from any thread, never cleared. Loops test it;
// threads that pause (the DNS-SD responder between probes) wait on it so
// that the stop ends their pause at once.
class StopSignal {
public:
    void setzen() {
        {
            const std::lock_guard lock(sperre_);
            gesetzt_ = true;
        }
        gesetzt_geaendert_.notify_all();
    }

    bool gesetzt() const {
        const std::lock_guard lock(sperre_);
        return gesetzt_;
    }

    // Waits up to dauer; true if the flag is set.
    template <class Rep, class Period>
    bool warten(std::chrono::duration<Rep, Period> dauer) const {
        std::unique_lock lock(sperre_);
        return gesetzt_geaendert_.wait_for(lock, dauer, [this] { return gesetzt_; });
    }

private:
    mutable std::mutex sperre_; // guards gesetzt_
    mutable std::condition_variable gesetzt_geaendert_; // notified when gesetzt_ becomes true
    bool gesetzt_ = false;
};

} // namespace tarvok
