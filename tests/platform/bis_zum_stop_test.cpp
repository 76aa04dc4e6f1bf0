#include "platform/bis_zum_stop.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

using namespace std::chrono;
using namespace tarvok;

namespace {

TEST(BisZumStop, GibtDasErgebnisOderDenFehlerWeiter) {
    const StopSignal stop;
    EXPECT_EQ(bis_zum_stop_ausfuehren<std::string>([] { return std::string("10.0.0.5"); }, stop), "10.0.0.5");
    EXPECT_THROW(bis_zum_stop_ausfuehren<int>([]() -> int { throw std::runtime_error("kein Name"); }, stop),
                 std::runtime_error);
}

TEST(BisZumStop, NachDemStopLaeuftNichtsMehrAn) {
    StopSignal stop;
    stop.setzen();
    auto gelaufen = std::make_shared<std::atomic<bool>>(false);
    EXPECT_FALSE(bis_zum_stop_ausfuehren<int>([gelaufen] { return gelaufen->exchange(true), 1; }, stop));
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_FALSE(gelaufen->load());
}

// The caller goes on at the stop while the call still hangs; the call
// finishes long after the caller's stop signal is gone, touching only what
// it owns (the sanitizer builds watch that).
TEST(BisZumStop, DerStopWartetNichtAufDenHaengendenAufruf) {
    auto schranke = std::make_shared<StopSignal>();
    auto zu_ende = std::make_shared<StopSignal>();
    std::atomic<bool> zurueck{false};
    auto stop = std::make_unique<StopSignal>();
    std::thread aufrufer([&] {
        const auto ergebnis = bis_zum_stop_ausfuehren<std::string>(
            [schranke, zu_ende] {
                schranke->warten(std::chrono::hours(1));
                zu_ende->setzen();
                return std::string("zu spaet");
            },
            *stop);
        EXPECT_FALSE(ergebnis);
        zurueck = true;
    });
    std::this_thread::sleep_for(milliseconds(50));
    stop->setzen();
    // Far longer than the caller needs; without the stop it would wait on
    // for as long as the call hangs.
    for (int i = 0; i < 500 && !zurueck; ++i) {
        std::this_thread::sleep_for(milliseconds(10));
    }
    EXPECT_TRUE(zurueck) << "the caller still waits for the call";
    if (!zurueck) {
        schranke->setzen(); // lets a caller that ignored the stop end, too
    }
    aufrufer.join();
    stop.reset();
    schranke->setzen();
    zu_ende->warten(std::chrono::hours(1));
}

} // namespace
