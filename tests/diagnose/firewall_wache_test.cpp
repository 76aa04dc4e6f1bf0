// The watch that reads Windows' firewall off the window's thread, with a
// stand-in reader: what it reads for which address, what reaches the
// queue, and that its end waits for no reader, not even one that hangs.

#include "diagnose/firewall_wache.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace tarvok;
using namespace std::chrono_literals;

namespace {

// Only a failure waits this long.
constexpr auto WARTEGRENZE = 30s;

// What the stand-in reader finds, shared with the reader thread.
struct Windows {
    std::mutex sperre; // guards everything below
    std::condition_variable geaendert;
    std::string netzname = "Heimnetz"; // the reading's only item; empty: the address
    std::vector<std::string> gelesen_fuer; // the PC-IP of each reading
    int werfen = 0;          // so many readings throw first
    bool festhalten = false; // a reading hangs while this holds

    // Waits until at least n readings have begun.
    bool gelesen(std::size_t n) {
        std::unique_lock lock(sperre);
        return geaendert.wait_for(lock, WARTEGRENZE, [&] { return gelesen_fuer.size() >= n; });
    }
};

FirewallLeser stellvertreter(const std::shared_ptr<Windows>& windows) {
    return [windows](Ipv4Adresse pc_ip) {
        std::unique_lock lock(windows->sperre);
        windows->gelesen_fuer.push_back(pc_ip.text());
        windows->geaendert.notify_all();
        windows->geaendert.wait(lock, [&] { return !windows->festhalten; });
        if (windows->werfen > 0) {
            --windows->werfen;
            throw std::runtime_error("COM");
        }
        return FirewallBefund{.netzname = windows->netzname.empty() ? pc_ip.text() : windows->netzname};
    };
}

// The next event's reading, once one came; what else is in the queue fails.
std::optional<FirewallBefund> naechster_befund(EreignisQueue& queue) {
    const auto frist = std::chrono::steady_clock::now() + WARTEGRENZE;
    while (std::chrono::steady_clock::now() < frist) {
        if (std::optional<Ereignis> e = queue.holen_ohne_warten()) {
            EXPECT_EQ(e->art, ereignisart::FIREWALL_BEFUND);
            if (e->firewall == nullptr) {
                ADD_FAILURE() << "an event without its reading";
                return std::nullopt;
            }
            return *e->firewall;
        }
        std::this_thread::sleep_for(1ms);
    }
    ADD_FAILURE() << "no reading came";
    return std::nullopt;
}

std::optional<std::string> naechster_name(EreignisQueue& queue) {
    const std::optional<FirewallBefund> b = naechster_befund(queue);
    return b ? std::optional(b->netzname) : std::nullopt;
}

TEST(FirewallWache, MeldetDieLesungFuerDiePcIpUndDanachNurIhreAenderungen) {
    auto windows = std::make_shared<Windows>();
    EreignisQueue queue;
    FirewallWache wache(queue, stellvertreter(windows), 10ms);
    wache.lesen("10.77.0.1");
    EXPECT_EQ(naechster_name(queue), "Heimnetz");
    // Read again and again, the same each time: nothing more to say.
    ASSERT_TRUE(windows->gelesen(4));
    EXPECT_FALSE(queue.holen_ohne_warten());
    {
        const std::lock_guard lock(windows->sperre);
        windows->netzname = "Heimnetz 5G";
    }
    EXPECT_EQ(naechster_name(queue), "Heimnetz 5G");
    const std::lock_guard lock(windows->sperre);
    EXPECT_EQ(windows->gelesen_fuer, std::vector<std::string>(windows->gelesen_fuer.size(), "10.77.0.1"));
}

TEST(FirewallWache, EineNeuePcIpWirdSofortGelesen) {
    auto windows = std::make_shared<Windows>();
    windows->netzname.clear();
    EreignisQueue queue;
    // Without the new address nothing would be read again for an hour.
    FirewallWache wache(queue, stellvertreter(windows), 1h);
    wache.lesen("10.77.0.1");
    EXPECT_EQ(naechster_name(queue), "10.77.0.1");
    wache.lesen("192.168.1.20");
    EXPECT_EQ(naechster_name(queue), "192.168.1.20");
}

// A reading that fails is one that says nothing, and the next one is made.
TEST(FirewallWache, EineWerfendeLesungIstEineLeere) {
    auto windows = std::make_shared<Windows>();
    windows->werfen = 1;
    EreignisQueue queue;
    FirewallWache wache(queue, stellvertreter(windows), 10ms);
    wache.lesen("10.77.0.1");
    const std::optional<FirewallBefund> erste = naechster_befund(queue);
    EXPECT_TRUE(erste && *erste == FirewallBefund{}) << "the failed reading is not an empty one";
    EXPECT_EQ(naechster_name(queue), "Heimnetz");
}

// The window's end must not wait for a COM call that hangs; when it comes
// back at last, the queue it would post into is gone, and the thread ends
// and lets go of what it owns.
TEST(FirewallWache, DasEndeWartetNichtAufEineHaengendeLesung) {
    auto windows = std::make_shared<Windows>();
    windows->festhalten = true;
    auto queue = std::make_unique<EreignisQueue>();
    auto wache = std::make_unique<FirewallWache>(*queue, stellvertreter(windows), 10ms);
    wache->lesen("10.77.0.1");
    ASSERT_TRUE(windows->gelesen(1));
    wache.reset();
    queue.reset();

    const std::weak_ptr<Windows> beim_leser = windows;
    {
        const std::lock_guard lock(windows->sperre);
        windows->festhalten = false;
    }
    windows->geaendert.notify_all();
    windows.reset();
    const auto frist = std::chrono::steady_clock::now() + WARTEGRENZE;
    while (!beim_leser.expired() && std::chrono::steady_clock::now() < frist) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(beim_leser.expired()) << "the reader thread did not end";
}

} // namespace
