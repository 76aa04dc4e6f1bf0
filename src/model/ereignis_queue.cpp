#include "model/ereignis_queue.hpp"

namespace tarvok {

void EreignisQueue::einreihen(Ereignis ereignis) {
    const std::lock_guard lock(sperre_);
    eintraege_.push_back(std::move(ereignis));
}

std::optional<Ereignis> EreignisQueue::holen_ohne_warten() {
    const std::lock_guard lock(sperre_);
    if (eintraege_.empty()) {
        return std::nullopt;
    }
    Ereignis e = std::move(eintraege_.front());
    eintraege_.pop_front();
    return e;
}

} // namespace tarvok
