#include "platform/wartestelle.hpp"

#include "platform/os_socket.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>

namespace tarvok {

namespace {

using Takt = std::chrono::steady_clock;
constexpr auto PRUEFABSTAND = std::chrono::seconds(2);

// The kernel's messages about links (up, down, carrier, new, gone) and
// IPv4 addresses; -1 where this kernel or sandbox gives none.
int netlink_oeffnen() {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        return -1;
    }
    sockaddr_nl adresse{};
    adresse.nl_family = AF_NETLINK;
    adresse.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads fd empty; whether anything (or an overflow, which means lost
// messages) was there.
bool leeren(int fd) {
    std::array<char, 8192> puffer;
    bool etwas = false;
    for (;;) {
        const ssize_t n = ::recv(fd, puffer.data(), puffer.size(), 0);
        if (n > 0 || (n < 0 && errno == ENOBUFS)) {
            etwas = true;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return etwas;
        }
    }
}

} // namespace

struct Wartestelle::Innen {
    int socket = -1;
    std::array<int, 2> weckrohr{-1, -1}; // a pipe: wecken() writes, warten() reads
    int netlink = -1;
    Takt::time_point naechste_pruefung; // without netlink
};

Wartestelle::Wartestelle(const Socket& socket) : innen_(std::make_unique<Innen>()) {
    innen_->socket = static_cast<int>(socket.handle_);
    if (::pipe2(innen_->weckrohr.data(), O_NONBLOCK | O_CLOEXEC) != 0) {
        throw SystemFehler(errno);
    }
    innen_->netlink = netlink_oeffnen();
    innen_->naechste_pruefung = Takt::now() + PRUEFABSTAND;
}

Wartestelle::~Wartestelle() {
    for (const int fd : {innen_->weckrohr[0], innen_->weckrohr[1], innen_->netlink}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool Wartestelle::warten(std::optional<std::chrono::milliseconds> limit) {
    Innen& i = *innen_;
    int millisekunden = limit ? static_cast<int>(std::max<std::chrono::milliseconds::rep>(limit->count(), 0)) : -1;
    if (i.netlink < 0) {
        const auto bis_zur_pruefung =
            std::chrono::ceil<std::chrono::milliseconds>(i.naechste_pruefung - Takt::now()).count();
        const int rest = static_cast<int>(std::max<decltype(bis_zur_pruefung)>(bis_zur_pruefung, 0));
        millisekunden = millisekunden < 0 ? rest : std::min(millisekunden, rest);
    }
    // poll passes over a negative descriptor (no netlink).
    std::array<pollfd, 3> fds{{{i.socket, POLLIN, 0}, {i.weckrohr[0], POLLIN, 0}, {i.netlink, POLLIN, 0}}};
    if (::poll(fds.data(), fds.size(), millisekunden) <= 0) {
        // The time is up, or a signal came: the caller looks round anyway.
        fds = {};
    }
    if (fds[1].revents != 0) {
        leeren(i.weckrohr[0]);
    }
    bool geaendert = fds[2].revents != 0 && leeren(i.netlink);
    if (i.netlink < 0 && Takt::now() >= i.naechste_pruefung) {
        i.naechste_pruefung = Takt::now() + PRUEFABSTAND;
        geaendert = true;
    }
    return geaendert;
}

void Wartestelle::wecken() noexcept {
    const char zeichen = 1;
    // A full pipe has wake-ups enough.
    [[maybe_unused]] const ssize_t n = ::write(innen_->weckrohr[1], &zeichen, 1);
}

} // namespace tarvok
