#include "diagnose/firewall_wache.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace tarvok {

struct FirewallWache::Geteilt {
    std::mutex sperre; // guards everything below
    std::condition_variable geweckt; // a new PC-IP, or the end
    EreignisQueue* queue = nullptr; // nothing once the watch is gone
    Ipv4Adresse pc_ip;
    bool neu = false; // pc_ip was set since the reader last took it
};

namespace {

void melden(EreignisQueue& queue, const FirewallBefund& befund) {
    Ereignis e;
    e.art = ereignisart::FIREWALL_BEFUND;
    e.firewall = std::make_shared<const FirewallBefund>(befund);
    queue.einreihen(std::move(e));
}

} // namespace

void FirewallWache::lauf(const std::shared_ptr<Geteilt>& geteilt, const FirewallLeser& leser,
                         std::chrono::milliseconds abstand) {
    // Nothing here may throw out of the thread: a failed reading, or one
    // that finds no memory, is an empty one.
    std::optional<FirewallBefund> gemeldet;
    std::unique_lock lock(geteilt->sperre);
    while (geteilt->queue != nullptr) {
        geteilt->neu = false;
        FirewallBefund befund;
        try {
            const Ipv4Adresse pc_ip = geteilt->pc_ip;
            lock.unlock();
            befund = leser(pc_ip);
        } catch (...) {
            befund = {};
        }
        if (!lock.owns_lock()) {
            lock.lock();
        }
        // A reading for an address that is no longer the PC-IP is not shown.
        if (geteilt->queue != nullptr && !geteilt->neu && befund != gemeldet) {
            try {
                melden(*geteilt->queue, befund);
                gemeldet = std::move(befund);
            } catch (...) {
                // Not posted, most likely for want of memory: the next
                // reading tries again.
            }
        }
        geteilt->geweckt.wait_for(lock, abstand, [&] { return geteilt->queue == nullptr || geteilt->neu; });
    }
}

FirewallWache::FirewallWache(EreignisQueue& queue, FirewallLeser leser, std::chrono::milliseconds abstand)
    : geteilt_(std::make_shared<Geteilt>()), leser_(std::move(leser)), abstand_(abstand) {
    geteilt_->queue = &queue;
}

FirewallWache::~FirewallWache() {
    {
        const std::lock_guard lock(geteilt_->sperre);
        geteilt_->queue = nullptr;
    }
    geteilt_->geweckt.notify_all();
}

void FirewallWache::lesen(Ipv4Adresse pc_ip) {
    if (!leser_ && !gestartet_) {
        return;
    }
    {
        const std::lock_guard lock(geteilt_->sperre);
        geteilt_->pc_ip = pc_ip;
        geteilt_->neu = true;
    }
    geteilt_->geweckt.notify_all();
    if (gestartet_) {
        return;
    }
    gestartet_ = true;
    try {
        std::thread(&FirewallWache::lauf, geteilt_, std::move(leser_), abstand_).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the window goes without the reading.
    }
}

} // namespace tarvok
