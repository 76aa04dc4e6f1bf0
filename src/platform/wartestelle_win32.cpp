// The notification functions need the Vista layout of the IP Helper API.
#ifndef _WIN32_WINNT
#  define _WIN32_WINNT 0x0601
#endif

#include "platform/wartestelle.hpp"

#include "platform/os_socket.hpp"

#include <iphlpapi.h>

#include <algorithm>
#include <atomic>
#include <climits>

namespace tarvok {

namespace {

using Takt = std::chrono::steady_clock;
constexpr auto PRUEFABSTAND = std::chrono::seconds(2);

[[noreturn]] void fehler_werfen() { throw SystemFehler(os::letzter_fehler()); }

// select() waits on sockets only, so the wake-up is a datagram over the
// loopback interface: sender is connected to empfang.
struct Wecker {
    SOCKET empfang = INVALID_SOCKET;
    SOCKET sender = INVALID_SOCKET;
    std::atomic<bool> geaendert{false}; // set by the system's notification threads

    void wecken() noexcept {
        const char zeichen = 1;
        // A full queue has wake-ups enough.
        ::send(sender, &zeichen, 1, 0);
    }
};

// Both run on a thread of the system's; CancelMibChangeNotify2 waits for
// them, so the Wecker outlives every call.
void WINAPI schnittstelle_geaendert(void* kontext, MIB_IPINTERFACE_ROW*, MIB_NOTIFICATION_TYPE) {
    auto* w = static_cast<Wecker*>(kontext);
    w->geaendert = true;
    w->wecken();
}

void WINAPI adresse_geaendert(void* kontext, MIB_UNICASTIPADDRESS_ROW*, MIB_NOTIFICATION_TYPE) {
    auto* w = static_cast<Wecker*>(kontext);
    w->geaendert = true;
    w->wecken();
}

SOCKET weck_socket() {
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET) {
        fehler_werfen();
    }
    return s;
}

} // namespace

struct Wartestelle::Innen {
    SOCKET socket = INVALID_SOCKET;
    Wecker wecker;
    HANDLE schnittstellen_meldung = nullptr;
    HANDLE adressen_meldung = nullptr;
    Takt::time_point naechste_pruefung; // without notifications

    bool gemeldet() const { return schnittstellen_meldung != nullptr && adressen_meldung != nullptr; }
};

Wartestelle::Wartestelle(const Socket& socket) : innen_(std::make_unique<Innen>()) {
    os::netz_initialisieren();
    Innen& i = *innen_;
    i.socket = static_cast<SOCKET>(socket.handle_);
    Wecker& w = i.wecker;
    try {
        w.empfang = weck_socket();
        w.sender = weck_socket();
        sockaddr_in adresse{};
        adresse.sin_family = AF_INET;
        adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int laenge = sizeof adresse;
        if (::bind(w.empfang, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) != 0 ||
            ::getsockname(w.empfang, reinterpret_cast<sockaddr*>(&adresse), &laenge) != 0 ||
            os::nicht_blockierend_machen(w.empfang) != 0 || os::nicht_blockierend_machen(w.sender) != 0 ||
            ::connect(w.sender, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) != 0) {
            fehler_werfen();
        }
    } catch (...) {
        for (const SOCKET s : {w.empfang, w.sender}) {
            if (s != INVALID_SOCKET) {
                ::closesocket(s);
            }
        }
        throw;
    }
    if (::NotifyIpInterfaceChange(AF_INET, schnittstelle_geaendert, &w, FALSE, &i.schnittstellen_meldung) != NO_ERROR) {
        i.schnittstellen_meldung = nullptr;
    }
    if (::NotifyUnicastIpAddressChange(AF_INET, adresse_geaendert, &w, FALSE, &i.adressen_meldung) != NO_ERROR) {
        i.adressen_meldung = nullptr;
    }
    i.naechste_pruefung = Takt::now() + PRUEFABSTAND;
}

Wartestelle::~Wartestelle() {
    Innen& i = *innen_;
    for (const HANDLE h : {i.schnittstellen_meldung, i.adressen_meldung}) {
        if (h != nullptr) {
            ::CancelMibChangeNotify2(h);
        }
    }
    ::closesocket(i.wecker.sender);
    ::closesocket(i.wecker.empfang);
}

bool Wartestelle::warten(std::optional<std::chrono::milliseconds> limit) {
    Innen& i = *innen_;
    long long millisekunden = limit ? std::max<long long>(limit->count(), 0) : -1;
    if (!i.gemeldet()) {
        const long long rest = std::max<long long>(
            std::chrono::ceil<std::chrono::milliseconds>(i.naechste_pruefung - Takt::now()).count(), 0);
        millisekunden = millisekunden < 0 ? rest : std::min(millisekunden, rest);
    }
    millisekunden = std::min<long long>(millisekunden, INT_MAX);
    fd_set bereit;
    FD_ZERO(&bereit);
    FD_SET(i.socket, &bereit);
    FD_SET(i.wecker.empfang, &bereit);
    timeval frist{};
    frist.tv_sec = static_cast<long>(millisekunden / 1000);
    frist.tv_usec = static_cast<long>((millisekunden % 1000) * 1000);
    if (::select(0, &bereit, nullptr, nullptr, millisekunden < 0 ? nullptr : &frist) > 0 &&
        FD_ISSET(i.wecker.empfang, &bereit)) {
        char puffer[64];
        while (::recv(i.wecker.empfang, puffer, sizeof puffer, 0) > 0) {
        }
    }
    bool geaendert = i.wecker.geaendert.exchange(false);
    if (!i.gemeldet() && Takt::now() >= i.naechste_pruefung) {
        i.naechste_pruefung = Takt::now() + PRUEFABSTAND;
        geaendert = true;
    }
    return geaendert;
}

void Wartestelle::wecken() noexcept { innen_->wecker.wecken(); }

} // namespace tarvok
