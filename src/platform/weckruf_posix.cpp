#include "platform/weckruf.hpp"

#include <condition_variable>
#include <mutex>

namespace tarvok::os {

struct Weckruf::Innen {
    std::mutex sperre; // guards geweckt
    std::condition_variable wach;
    bool geweckt = false;
};

Weckruf::Weckruf() : innen_(std::make_unique<Innen>()) {}

Weckruf::~Weckruf() = default;

void Weckruf::wecken() noexcept {
    {
        const std::lock_guard lock(innen_->sperre);
        innen_->geweckt = true;
    }
    innen_->wach.notify_one();
}

bool Weckruf::warten(std::chrono::milliseconds hoechstens) {
    std::unique_lock lock(innen_->sperre);
    const bool geweckt = innen_->wach.wait_for(lock, hoechstens, [this] { return innen_->geweckt; });
    innen_->geweckt = false;
    return geweckt;
}

} // namespace tarvok::os
