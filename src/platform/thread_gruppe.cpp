#include "platform/thread_gruppe.hpp"

namespace tarvok {

ThreadGruppe::~ThreadGruppe() { alle_verbinden(); }

void ThreadGruppe::starten(std::function<void()> arbeit) {
    fertige_verbinden();
    // Everything that may fail for want of memory comes before the thread:
    // a running thread must not be left without its entry (destroying it
    // unjoined would end the program), and splicing allocates nothing.
    std::list<Eintrag> neu(1);
    Eintrag& e = neu.front();
    e.fertig = std::make_shared<std::atomic<bool>>(false);
    e.thread = std::thread([arbeit = std::move(arbeit), fertig = e.fertig] {
        arbeit();
        fertig->store(true);
    });
    const std::lock_guard lock(sperre_);
    eintraege_.splice(eintraege_.end(), neu);
}

void ThreadGruppe::fertige_verbinden() {
    std::list<Eintrag> fertige;
    {
        const std::lock_guard lock(sperre_);
        for (auto it = eintraege_.begin(); it != eintraege_.end();) {
            const auto naechster = std::next(it);
            if (it->fertig->load()) {
                fertige.splice(fertige.end(), eintraege_, it);
            }
            it = naechster;
        }
    }
    for (auto& e : fertige) {
        e.thread.join();
    }
}

void ThreadGruppe::alle_verbinden() {
    for (;;) {
        std::list<Eintrag> alle;
        {
            const std::lock_guard lock(sperre_);
            alle.swap(eintraege_);
        }
        if (alle.empty()) {
            return;
        }
        for (auto& e : alle) {
            e.thread.join();
        }
    }
}

std::size_t ThreadGruppe::anzahl() const {
    const std::lock_guard lock(sperre_);
    return eintraege_.size();
}

} // namespace tarvok
