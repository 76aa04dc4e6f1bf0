// Resident memory and CPU of the core server, each in a process of its
// own, against the plain line echo in the same run:
//   - resident memory of the idle process, and per idle connection (1,000
//     throttles that read their greeting and then send nothing);
//   - CPU of the idle process, without and with those connections (from
//     the scheduler's per-thread run times, in nanoseconds).
//
//   bench_speicher [CONNECTIONS] [SECONDS]

#include "echo_server.hpp"
#include "hilfen/netz_namensraum.hpp"
#include "server/selbsttest_server.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono;
using namespace tarvok;

namespace {

constexpr std::uint16_t ECHO_PORT = 12091;

std::size_t rss_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string wort;
    while (status >> wort) {
        if (wort == "VmRSS:") {
            std::size_t kib = 0;
            status >> kib;
            return kib;
        }
    }
    return 0;
}

// Nanoseconds on a CPU, all threads of pid together.
double cpu_ns(pid_t pid) {
    const std::string pfad = "/proc/" + std::to_string(pid) + "/task";
    double summe = 0;
    DIR* d = ::opendir(pfad.c_str());
    if (d == nullptr) {
        return 0;
    }
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        std::ifstream s(pfad + "/" + e->d_name + "/schedstat");
        double ns = 0;
        s >> ns;
        summe += ns;
    }
    ::closedir(d);
    return summe;
}

// Runs server() in a child until the parent ends it.
pid_t kind_starten(const std::function<void()>& server) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        server();
        for (;;) {
            ::pause();
        }
    }
    return pid;
}

struct Ergebnis {
    std::size_t rss_leer;
    double cpu_leer;
    std::size_t rss_voll;
    double cpu_voll;
};

double cpu_anteil(pid_t pid, seconds dauer) {
    const double vorher = cpu_ns(pid);
    std::this_thread::sleep_for(dauer);
    return (cpu_ns(pid) - vorher) / static_cast<double>(duration_cast<nanoseconds>(dauer).count()) * 100.0;
}

Ergebnis messen(pid_t pid, std::uint16_t port, int gruss, int anzahl, seconds dauer) {
    Ergebnis e{};
    e.rss_leer = rss_kib(pid);
    e.cpu_leer = cpu_anteil(pid, dauer);
    std::vector<Socket> verbindungen;
    for (int i = 0; i < anzahl; ++i) {
        Socket c = Socket::tcp();
        c.zeitlimit_setzen(milliseconds(5000));
        c.verbinden({"127.0.0.1", port});
        // One line each way before the next connect: it paces the connects
        // to what the accept loop takes (with a backlog of 5 a faster burst
        // has the kernel drop connects, which TCP retries only after 1 s).
        if (gruss == 0) {
            c.senden("hallo\n");
        }
        int zeilen = 0;
        std::array<char, 512> puffer;
        while (zeilen < std::max(gruss, 1)) {
            const auto n = c.empfangen(puffer);
            if (!n || *n == 0) {
                std::fprintf(stderr, "no greeting\n");
                std::exit(1);
            }
            for (std::size_t k = 0; k < *n; ++k) {
                zeilen += puffer[k] == '\n';
            }
        }
        verbindungen.push_back(std::move(c));
    }
    std::this_thread::sleep_for(seconds(1));
    e.rss_voll = rss_kib(pid);
    e.cpu_voll = cpu_anteil(pid, dauer);
    return e;
}

void ausgeben(const char* name, const Ergebnis& e, int anzahl) {
    std::printf("%s: idle %zu KiB, %.3f %% CPU; with %d idle connections %zu KiB (%.1f KiB each), %.3f %% CPU\n",
                name, e.rss_leer, e.cpu_leer, anzahl, e.rss_voll,
                static_cast<double>(e.rss_voll - e.rss_leer) / anzahl, e.cpu_voll);
}

} // namespace

int main(int argc, char** argv) {
    const int anzahl = argc > 1 ? std::atoi(argv[1]) : 1000;
    const seconds dauer(argc > 2 ? std::atoi(argv[2]) : 5);
    if (!netz_namensraum_betreten()) {
        return 1;
    }
    rlimit grenze{};
    ::getrlimit(RLIMIT_NOFILE, &grenze);
    grenze.rlim_cur = std::min<rlim_t>(grenze.rlim_max, static_cast<rlim_t>(2 * anzahl + 100));
    ::setrlimit(RLIMIT_NOFILE, &grenze);

    const pid_t kern = kind_starten([] {
        static EreignisQueue queue;
        static TARVOKSelbsttestServer server(queue, ServerOptionen{.server_ip = testnetz::PC_IP});
        server.starten();
        // The window would take the events; here they are dropped, by a
        // thread that sleeps until the queue wakes it, as the window's pump.
        static std::mutex sperre;
        static std::condition_variable geweckt;
        static bool neu = false;
        queue.weckruf_setzen([] {
            {
                const std::lock_guard lock(sperre);
                neu = true;
            }
            geweckt.notify_one();
        });
        static std::thread pumpe([] {
            for (;;) {
                {
                    std::unique_lock lock(sperre);
                    geweckt.wait(lock, [] { return neu; });
                    neu = false;
                }
                while (queue.holen_ohne_warten()) {
                }
            }
        });
    });
    // Probing and the three announcements are over after 3 s.
    std::this_thread::sleep_for(milliseconds(3500));
    const Ergebnis unser = messen(kern, WITHROTTLE_PORT, 7, anzahl, dauer);
    ::kill(kern, SIGKILL);
    ::waitpid(kern, nullptr, 0);

    const pid_t echo = kind_starten([] { static EchoServer server(ECHO_PORT); });
    std::this_thread::sleep_for(milliseconds(500));
    const Ergebnis basis = messen(echo, ECHO_PORT, 0, anzahl, dauer);
    ::kill(echo, SIGKILL);
    ::waitpid(echo, nullptr, 0);

    ausgeben("server (core)", unser, anzahl);
    ausgeben("echo         ", basis, anzahl);
    const double je_unser = static_cast<double>(unser.rss_voll - unser.rss_leer) / anzahl;
    const double je_basis = static_cast<double>(basis.rss_voll - basis.rss_leer) / anzahl;
    std::printf("ratios server/echo: idle memory %.2f, memory per connection %.2f\n",
                static_cast<double>(unser.rss_leer) / static_cast<double>(basis.rss_leer), je_unser / je_basis);
}
