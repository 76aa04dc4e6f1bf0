#include "diagnose/firewall_wache.hpp"

#include <mutex>
#include <optional>
#include <thread>

namespace tarvok {

namespace {

using Takt = std::chrono::steady_clock;

// How long the reader sleeps where nothing is due: a wake-up or a report
// from Windows comes sooner.
constexpr std::chrono::hours LANGE{1};

} // namespace

struct FirewallWache::Geteilt {
    std::mutex sperre;              // guards everything below but weckruf
    EreignisQueue* queue = nullptr; // nothing once the watch is gone
    std::vector<Ipv4Adresse> adressen;
    bool gefragt = false;
    bool neu = false; // adressen were changed since the reader last took them
    // Rings the reader out of its wait; shared, so that it outlives both.
    os::Weckruf weckruf;
};

namespace {

void melden(EreignisQueue& queue, const FirewallLesung& lesung) {
    Ereignis e;
    e.art = ereignisart::FIREWALL_BEFUND;
    e.firewall = std::make_shared<const FirewallLesung>(lesung);
    queue.einreihen(std::move(e));
}

} // namespace

void FirewallWache::lauf(const std::shared_ptr<Geteilt>& geteilt, const FirewallLeserFabrik& fabrik,
                         std::chrono::milliseconds nachlesen) noexcept {
    // Nothing here may throw out of the thread: a failed reading, or one
    // that finds no memory, is an empty one; a reader that cannot be made
    // leaves the window without readings.
    std::unique_ptr<FirewallLeser> leser;
    try {
        leser = fabrik(geteilt->weckruf);
    } catch (...) {
        return;
    }
    std::optional<FirewallLesung> gemeldet;
    std::optional<Takt::time_point> gelesen_um;
    bool geschuldet = true; // the first reading, or one after a report from Windows
    std::unique_lock lock(geteilt->sperre);
    while (geteilt->queue != nullptr) {
        const bool faellig = geschuldet || geteilt->neu ||
                             (gelesen_um && !leser->meldet_firewall() && Takt::now() - *gelesen_um >= nachlesen);
        if (geteilt->gefragt && !geteilt->adressen.empty() && faellig) {
            geteilt->neu = false;
            geschuldet = false;
            FirewallLesung lesung;
            try {
                const std::vector<Ipv4Adresse> adressen = geteilt->adressen;
                lock.unlock();
                lesung = leser->lesen(adressen);
            } catch (...) {
                lesung = {};
            }
            if (!lock.owns_lock()) {
                lock.lock();
            }
            gelesen_um = Takt::now();
            // A reading for networks the station no longer serves is not shown.
            if (geteilt->queue != nullptr && !geteilt->neu && lesung != gemeldet) {
                try {
                    melden(*geteilt->queue, lesung);
                    gemeldet = std::move(lesung);
                } catch (...) {
                    // Not posted, most likely for want of memory: the next
                    // reading tries again.
                }
            }
            continue;
        }
        std::chrono::milliseconds frist = LANGE;
        if (geteilt->gefragt && gelesen_um && !leser->meldet_firewall()) {
            frist = std::max(std::chrono::ceil<std::chrono::milliseconds>(*gelesen_um + nachlesen - Takt::now()),
                             std::chrono::milliseconds(0));
        }
        lock.unlock();
        FirewallLeser::Anlass anlass = FirewallLeser::Anlass::frist;
        try {
            anlass = leser->warten(frist);
        } catch (...) {
            // Treated as the time being up: nothing is read that is not due.
        }
        lock.lock();
        geschuldet = geschuldet || anlass == FirewallLeser::Anlass::gemeldet;
    }
}

FirewallWache::FirewallWache(EreignisQueue& queue, FirewallLeserFabrik fabrik, std::chrono::milliseconds nachlesen)
    : geteilt_(std::make_shared<Geteilt>()), fabrik_(std::move(fabrik)), nachlesen_(nachlesen) {
    geteilt_->queue = &queue;
}

FirewallWache::~FirewallWache() {
    {
        const std::lock_guard lock(geteilt_->sperre);
        geteilt_->queue = nullptr;
    }
    geteilt_->weckruf.wecken();
}

void FirewallWache::fragen(const std::vector<Ipv4Adresse>& adressen, bool gefragt) {
    if (!fabrik_ && !gestartet_) {
        return;
    }
    {
        const std::lock_guard lock(geteilt_->sperre);
        if (adressen == geteilt_->adressen && gefragt == geteilt_->gefragt) {
            return;
        }
        geteilt_->neu = geteilt_->neu || adressen != geteilt_->adressen;
        geteilt_->adressen = adressen;
        geteilt_->gefragt = gefragt;
    }
    geteilt_->weckruf.wecken();
    if (gestartet_ || adressen.empty()) {
        return;
    }
    gestartet_ = true;
    try {
        std::thread(&FirewallWache::lauf, geteilt_, std::move(fabrik_), nachlesen_).detach();
    } catch (...) {
        // No thread or no memory to be had: the window goes without the
        // reading, as with an empty one.
    }
}

} // namespace tarvok
