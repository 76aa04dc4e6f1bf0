// The accept loop when the system runs out of descriptors: the waiting
// throttle must be served once descriptors are free again, and the loop
// must not spin meanwhile.
//
// POSIX only: the test lowers the process's descriptor limit and fills the
// table up to it. Windows has no such per-process limit to provoke
// WSAEMFILE with; the classification of its codes is checked in
// socket_test.

#ifndef _WIN32

#include "hilfen/deskriptoren.hpp"
#include "hilfen/netz_namensraum.hpp"
#include "hilfen/throttle_client.hpp"
#include "server/selbsttest_server.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/resource.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono;
using namespace tarvok;

namespace {

milliseconds prozess_cpu_zeit() {
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    const auto us = [](const timeval& t) { return microseconds(t.tv_sec * 1000000LL + t.tv_usec); };
    return duration_cast<milliseconds>(us(r.ru_utime) + us(r.ru_stime));
}

TEST(Annahme, OhneFreieDeskriptorenWartetDieSchleifeUndNimmtDanachAn) {
    if (!OHNE_DESKRIPTOREN_PRUEFBAR) {
        GTEST_SKIP() << "needs free descriptors under UBSan";
    }
    EreignisQueue queue;
    TARVOKSelbsttestServer server(queue);
    server.tcp_server_starten();
    std::thread annahme([&] { server.tcp_accept_loop(); });

    DeskriptorenAufgebraucht voll;
    ASSERT_EQ(voll.fehler(), EMFILE);
    voll.einen_freigeben();
    // Connected by the kernel; accept() has no descriptor to give it.
    ThrottleClient wartend(testnetz::KIT_IP, testnetz::PC_IP);
    const auto cpu_vorher = prozess_cpu_zeit();
    EXPECT_TRUE(wartend.zeilen_lesen(1, milliseconds(600)).empty());
    // A loop that retried at once would burn the whole 600 ms.
    EXPECT_LT(prozess_cpu_zeit() - cpu_vorher, milliseconds(200));

    voll.freigeben();
    EXPECT_EQ(wartend.zeilen_lesen(7, milliseconds(2000)).size(), 7u);
    ThrottleClient danach(testnetz::KIT_IP, testnetz::PC_IP);
    EXPECT_EQ(danach.zeilen_lesen(7).size(), 7u);

    server.stoppen();
    annahme.join();
}

} // namespace

#endif
