#include "platform/beenden_anfragen.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>

namespace tarvok::os {
namespace {

bool lesbar(int fd) {
    pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
    return ::poll(&p, 1, 0) == 1;
}

TEST(BeendenAnfragen, SignaleWerdenZuEinerWeiterleitungAufDemAbholendenThread) {
    int weitergeleitet = 0;
    BeendenAnfragen anfragen([&] { ++weitergeleitet; });
    ASSERT_GE(anfragen.anfrage_deskriptor(), 0);
    EXPECT_FALSE(lesbar(anfragen.anfrage_deskriptor()));

    // Nothing pending: nothing forwarded.
    anfragen.abholen();
    EXPECT_EQ(weitergeleitet, 0);

    // The handler only writes; the process lives on and nothing is called
    // until the requests are taken, then once for all of them.
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_EQ(::raise(SIGHUP), 0);
    EXPECT_EQ(weitergeleitet, 0);
    EXPECT_TRUE(lesbar(anfragen.anfrage_deskriptor()));
    anfragen.abholen();
    EXPECT_EQ(weitergeleitet, 1);
    EXPECT_FALSE(lesbar(anfragen.anfrage_deskriptor()));
}

TEST(BeendenAnfragen, DasEndeStelltDieVorherigeBehandlungWiederHer) {
    struct sigaction vorher{};
    ::sigaction(SIGTERM, nullptr, &vorher);
    {
        const BeendenAnfragen anfragen([] {});
        struct sigaction waehrend{};
        ::sigaction(SIGTERM, nullptr, &waehrend);
        EXPECT_NE(waehrend.sa_handler, vorher.sa_handler);
    }
    struct sigaction nachher{};
    ::sigaction(SIGTERM, nullptr, &nachher);
    EXPECT_EQ(nachher.sa_handler, vorher.sa_handler);
    // A second instance may follow the first.
    const BeendenAnfragen wieder([] {});
    EXPECT_GE(wieder.anfrage_deskriptor(), 0);
}

} // namespace
} // namespace tarvok::os
