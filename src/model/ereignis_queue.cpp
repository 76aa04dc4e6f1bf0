#include "model/ereignis_queue.hpp"

namespace tarvok {

void EreignisQueue::einreihen(Ereignis ereignis) {
    const std::lock_guard lock(sperre_);
    if (ereignis.art == ereignisart::BEOBACHTUNGEN) {
        if (wartende_beobachtungen_) {
            eintraege_[*wartende_beobachtungen_ - genommen_] = std::move(ereignis);
            return;
        }
        wartende_beobachtungen_ = genommen_ + eintraege_.size();
    } else if (ereignis.art == ereignisart::WEITERES_GERAET) {
        if (!eintraege_.empty() && eintraege_.back().art == ereignisart::WEITERES_GERAET) {
            return;
        }
    } else if (ereignis.art == ereignisart::TEST_ERFOLGREICH) {
        if (wartender_erfolg_) {
            return;
        }
        wartender_erfolg_ = genommen_ + eintraege_.size();
    } else if (ereignis.test || ereignis.art == ereignisart::TEST_ZURUECKGESETZT) {
        // A later test_erfolgreich must come after this one, not be
        // answered by one before it.
        wartender_erfolg_.reset();
    }
    eintraege_.push_back(std::move(ereignis));
    if (eintraege_.size() == 1 && weckruf_) {
        weckruf_();
    }
}

void EreignisQueue::weckruf_setzen(std::function<void()> weckruf) {
    const std::lock_guard lock(sperre_);
    weckruf_ = std::move(weckruf);
}

std::optional<Ereignis> EreignisQueue::holen_ohne_warten() {
    const std::lock_guard lock(sperre_);
    if (eintraege_.empty()) {
        return std::nullopt;
    }
    if (wartender_erfolg_ == genommen_) {
        wartender_erfolg_.reset();
    }
    if (wartende_beobachtungen_ == genommen_) {
        wartende_beobachtungen_.reset();
    }
    ++genommen_;
    Ereignis e = std::move(eintraege_.front());
    eintraege_.pop_front();
    return e;
}

} // namespace tarvok
