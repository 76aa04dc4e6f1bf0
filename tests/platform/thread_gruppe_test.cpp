#include "platform/thread_gruppe.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using tarvok::ThreadGruppe;

TEST(ThreadGruppe, VerbindetAuchThreadsDieWaehrendDesWartensStarten) {
    std::atomic<int> gelaufen{0};
    {
        ThreadGruppe gruppe;
        gruppe.starten([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            gruppe.starten([&] { ++gelaufen; });
            ++gelaufen;
        });
        gruppe.alle_verbinden();
        EXPECT_EQ(gelaufen.load(), 2);
        EXPECT_EQ(gruppe.anzahl(), 0u);
    }
}

TEST(ThreadGruppe, RaeumtFertigeThreadsBeimNaechstenStartAuf) {
    ThreadGruppe gruppe;
    for (int i = 0; i < 50; ++i) {
        gruppe.starten([] {});
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_LT(gruppe.anzahl(), 50u);
}
