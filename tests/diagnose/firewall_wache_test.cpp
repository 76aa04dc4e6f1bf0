// The watch that reads Windows' firewall off the window's thread, with a
// stand-in for Windows: when it reads (told of networks, on Windows'
// reports, now and then where Windows reports no policy change, never
// while not asked), what reaches the queue, and that its end waits for no
// reader, not even one that hangs.

#include "diagnose/firewall_wache.hpp"

#include "windows_meldungen.hpp"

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

// Only a failure waits this long; a reading that must not come is waited
// for this long.
constexpr auto WARTEGRENZE = 30s;
constexpr auto RUHIG = 200ms;

const std::vector<Ipv4Adresse> HEIMNETZ{Ipv4Adresse("10.77.0.1")};

// What the stand-in for Windows finds and reports, shared with the reader
// thread.
struct Windows {
    std::mutex sperre; // guards everything below
    std::condition_variable geaendert;
    std::string netzname = "Heimnetz"; // the reading's only item; empty: the addresses
    std::vector<std::vector<Ipv4Adresse>> gelesen_fuer; // the addresses of each reading
    int werfen = 0;          // so many readings throw first
    bool festhalten = false; // a reading hangs while this holds
    bool meldet_firewall = true;
    testdaten::Windowsmeldungen meldungen;

    // Waits until at least n readings have begun.
    bool gelesen(std::size_t n) {
        std::unique_lock lock(sperre);
        return geaendert.wait_for(lock, WARTEGRENZE, [&] { return gelesen_fuer.size() >= n; });
    }
    std::size_t lesungen() {
        const std::lock_guard lock(sperre);
        return gelesen_fuer.size();
    }
    void melden() { meldungen.melden(); }
};

class Stellvertreter final : public FirewallLeser {
public:
    Stellvertreter(std::shared_ptr<Windows> windows, os::Weckruf& weckruf) : windows_(std::move(windows)) {
        windows_->meldungen.verbinden(&weckruf);
    }
    ~Stellvertreter() override { windows_->meldungen.verbinden(nullptr); }

    FirewallLesung lesen(const std::vector<Ipv4Adresse>& adressen) override {
        std::unique_lock lock(windows_->sperre);
        windows_->gelesen_fuer.push_back(adressen);
        windows_->geaendert.notify_all();
        windows_->geaendert.wait(lock, [&] { return !windows_->festhalten; });
        if (windows_->werfen > 0) {
            --windows_->werfen;
            throw std::runtime_error("COM");
        }
        FirewallLesung lesung;
        for (const Ipv4Adresse a : adressen) {
            lesung.netze.push_back(
                {.adresse = a, .befund = {.netzname = windows_->netzname.empty() ? a.text() : windows_->netzname}});
        }
        return lesung;
    }

    Anlass warten(std::chrono::milliseconds hoechstens) override { return windows_->meldungen.warten(hoechstens); }

    bool meldet_firewall() const override {
        const std::lock_guard lock(windows_->sperre);
        return windows_->meldet_firewall;
    }

private:
    std::shared_ptr<Windows> windows_;
};

FirewallLeserFabrik stellvertreter(const std::shared_ptr<Windows>& windows) {
    return [windows](os::Weckruf& weckruf) { return std::make_unique<Stellvertreter>(windows, weckruf); };
}

// The next event's reading, once one came; what else is in the queue fails.
std::optional<FirewallLesung> naechste_lesung(EreignisQueue& queue) {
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

std::vector<std::string> naechste_namen(EreignisQueue& queue) {
    std::vector<std::string> namen;
    if (const std::optional<FirewallLesung> l = naechste_lesung(queue)) {
        for (const NetzBefund& n : l->netze) {
            namen.push_back(n.befund.netzname);
        }
    }
    return namen;
}

// Where Windows reports its changes, nothing is read while nothing
// changes; each report brings one reading, and only a changed one reaches
// the queue.
TEST(FirewallWache, LiestBeimStartUndAufJedeMeldungVonWindows) {
    auto windows = std::make_shared<Windows>();
    EreignisQueue queue;
    FirewallWache wache(queue, stellvertreter(windows), 10ms);
    wache.fragen(HEIMNETZ, true);
    EXPECT_EQ(naechste_namen(queue), std::vector<std::string>{"Heimnetz"});
    std::this_thread::sleep_for(RUHIG);
    EXPECT_EQ(windows->lesungen(), 1U) << "read again though nothing was reported";

    windows->melden();
    ASSERT_TRUE(windows->gelesen(2));
    std::this_thread::sleep_for(RUHIG);
    EXPECT_FALSE(queue.holen_ohne_warten()) << "the same reading again";
    {
        const std::lock_guard lock(windows->sperre);
        windows->netzname = "Heimnetz 5G";
    }
    windows->melden();
    EXPECT_EQ(naechste_namen(queue), std::vector<std::string>{"Heimnetz 5G"});
    EXPECT_EQ(windows->lesungen(), 3U);
}

// Where Windows does not report the firewall's changes, the watch reads
// again every `nachlesen`.
TEST(FirewallWache, OhneMeldungenLiestSieImAbstandNach) {
    auto windows = std::make_shared<Windows>();
    windows->meldet_firewall = false;
    EreignisQueue queue;
    FirewallWache wache(queue, stellvertreter(windows), 10ms);
    wache.fragen(HEIMNETZ, true);
    EXPECT_EQ(naechste_namen(queue), std::vector<std::string>{"Heimnetz"});
    EXPECT_TRUE(windows->gelesen(5));
}

// Other networks are read at once; the same ones, told again, are not.
TEST(FirewallWache, AndereNetzeWerdenSofortGelesen) {
    auto windows = std::make_shared<Windows>();
    windows->netzname.clear();
    EreignisQueue queue;
    FirewallWache wache(queue, stellvertreter(windows), 1h);
    wache.fragen(HEIMNETZ, true);
    EXPECT_EQ(naechste_namen(queue), std::vector<std::string>{"10.77.0.1"});
    wache.fragen(HEIMNETZ, true);
    wache.fragen({Ipv4Adresse("10.77.0.1"), Ipv4Adresse("192.168.1.20")}, true);
    EXPECT_EQ(naechste_namen(queue), (std::vector<std::string>{"10.77.0.1", "192.168.1.20"}));
    EXPECT_EQ(windows->lesungen(), 2U);
}

// While no firewall sentence could be shown (a kit's test runs), nothing
// is read, whatever Windows reports; what it reported meanwhile is read
// once the line asks again.
TEST(FirewallWache, LiestNichtWaehrendNiemandFragt) {
    auto windows = std::make_shared<Windows>();
    windows->meldet_firewall = false;
    EreignisQueue queue;
    FirewallWache wache(queue, stellvertreter(windows), 10ms);
    wache.fragen(HEIMNETZ, true);
    ASSERT_TRUE(windows->gelesen(1));
    EXPECT_TRUE(naechste_lesung(queue));
    wache.fragen(HEIMNETZ, false);
    std::this_thread::sleep_for(RUHIG); // a reading under way may end
    const std::size_t bisher = windows->lesungen();
    windows->melden();
    std::this_thread::sleep_for(RUHIG);
    EXPECT_EQ(windows->lesungen(), bisher) << "read while nobody asked";

    {
        const std::lock_guard lock(windows->sperre);
        windows->netzname = "Anderes Netz";
    }
    wache.fragen(HEIMNETZ, true);
    EXPECT_EQ(naechste_namen(queue), std::vector<std::string>{"Anderes Netz"});
}

// A reading that fails is one that says nothing, and the next one is made.
TEST(FirewallWache, EineWerfendeLesungIstEineLeere) {
    auto windows = std::make_shared<Windows>();
    windows->werfen = 1;
    EreignisQueue queue;
    FirewallWache wache(queue, stellvertreter(windows), 10ms);
    wache.fragen(HEIMNETZ, true);
    const std::optional<FirewallLesung> erste = naechste_lesung(queue);
    EXPECT_TRUE(erste && *erste == FirewallLesung{}) << "the failed reading is not an empty one";
    windows->melden();
    EXPECT_EQ(naechste_namen(queue), std::vector<std::string>{"Heimnetz"});
}

// The window's end must not wait for a COM call that hangs; when it comes
// back at last, the queue it would post into is gone, and the thread ends
// and lets go of what it owns.
TEST(FirewallWache, DasEndeWartetNichtAufEineHaengendeLesung) {
    auto windows = std::make_shared<Windows>();
    windows->festhalten = true;
    auto queue = std::make_unique<EreignisQueue>();
    auto wache = std::make_unique<FirewallWache>(*queue, stellvertreter(windows), 10ms);
    wache->fragen(HEIMNETZ, true);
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
