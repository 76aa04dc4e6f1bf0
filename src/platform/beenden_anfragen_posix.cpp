#include "platform/beenden_anfragen.hpp"

#include "platform/system_fehler.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace tarvok::os {

namespace {

constexpr std::array<int, 3> SIGNALE = {SIGINT, SIGTERM, SIGHUP};

// Read end [0] and write end [1] of the self-pipe; the handler only reads
// the write end, which is set before the handlers are installed and
// cleared only after they are removed.
volatile sig_atomic_t schreib_ende = -1;
int lese_ende = -1;
std::array<struct sigaction, SIGNALE.size()> vorherige{};
std::function<void()> weiterleitung;

extern "C" void signal_empfangen(int) {
    const int gesichert = errno;
    const char byte = 1;
    // A full pipe already holds a request; losing this byte loses nothing.
    (void)!::write(schreib_ende, &byte, 1);
    errno = gesichert;
}

void nicht_blockierend(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

} // namespace

BeendenAnfragen::BeendenAnfragen(std::function<void()> weiterleiten) {
    if (lese_ende >= 0) {
        throw std::logic_error("BeendenAnfragen: only one instance at a time");
    }
    int enden[2];
    if (::pipe(enden) != 0) {
        throw SystemFehler(errno);
    }
    nicht_blockierend(enden[0]);
    nicht_blockierend(enden[1]);
    lese_ende = enden[0];
    schreib_ende = enden[1];
    weiterleitung = std::move(weiterleiten);

    struct sigaction aktion{};
    aktion.sa_handler = signal_empfangen;
    sigemptyset(&aktion.sa_mask);
    aktion.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < SIGNALE.size(); ++i) {
        ::sigaction(SIGNALE[i], &aktion, &vorherige[i]);
    }
}

BeendenAnfragen::~BeendenAnfragen() {
    for (std::size_t i = 0; i < SIGNALE.size(); ++i) {
        ::sigaction(SIGNALE[i], &vorherige[i], nullptr);
    }
    ::close(schreib_ende);
    ::close(lese_ende);
    schreib_ende = -1;
    lese_ende = -1;
    weiterleitung = nullptr;
}

int BeendenAnfragen::anfrage_deskriptor() const noexcept { return lese_ende; }

void BeendenAnfragen::abholen() {
    bool angefragt = false;
    char puffer[64];
    for (;;) {
        const ssize_t n = ::read(lese_ende, puffer, sizeof puffer);
        if (n > 0) {
            angefragt = true;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    if (angefragt && weiterleitung) {
        weiterleitung();
    }
}

void BeendenAnfragen::erledigt() noexcept {}

bool ist_sitzungsende(std::string_view, const void*) noexcept { return false; }

} // namespace tarvok::os
