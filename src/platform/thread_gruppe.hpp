#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace tarvok {

// Owns background threads that end by themselves, so that nothing outlives
// the objects the threads use: the owner calls alle_verbinden() (or lets the
// destructor do it) after telling the threads to stop. Threads that have
// already finished are joined whenever a new one starts, so a long-running
// server holds only the threads that still run.
class ThreadGruppe {
public:
    ThreadGruppe() = default;
    ~ThreadGruppe();
    ThreadGruppe(const ThreadGruppe&) = delete;
    ThreadGruppe& operator=(const ThreadGruppe&) = delete;

    void starten(std::function<void()> arbeit);

    // Joins every thread, also those started while it waits.
    void alle_verbinden();

    // Threads started and not yet joined.
    std::size_t anzahl() const;

private:
    struct Eintrag {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> fertig;
    };

    void fertige_verbinden();

    mutable std::mutex sperre_; // guards eintraege_
    std::list<Eintrag> eintraege_;
};

} // namespace tarvok
