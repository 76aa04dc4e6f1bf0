#include "platform/os_socket.hpp"

#include "platform/system_fehler.hpp"

#include <cstring>
#include <iphlpapi.h>
#include <mswsock.h>
#include <mutex>
#include <vector>

// mstcpip.h's, which mingw-w64 does not have.
#ifndef SIO_UDP_NETRESET
#  define SIO_UDP_NETRESET _WSAIOW(IOC_VENDOR, 15)
#endif

namespace tarvok::os {

void netz_initialisieren() {
    static std::once_flag einmal;
    std::call_once(einmal, [] {
        WSADATA daten{};
        const int fehler = ::WSAStartup(MAKEWORD(2, 2), &daten);
        if (fehler != 0) {
            throw SystemFehler(fehler);
        }
    });
}

int letzter_fehler() { return ::WSAGetLastError(); }

std::string namensfehler_meldung(int code) { return systemmeldung(code); }

int zeitlimit_code() { return WSAETIMEDOUT; }

bool wuerde_blockieren(int code) { return code == WSAEWOULDBLOCK || code == WSAEINPROGRESS; }

// Winsock has no signals to interrupt a call. Its WSAEINTR (and wine's
// ERROR_OPERATION_ABORTED) means the call was cancelled because the socket
// was closed under it: to retry would touch a released handle, so it is a
// failure like any other.
bool unterbrochen(int) { return false; }

// "An incoming connection was indicated, but was subsequently terminated
// by the remote peer prior to accepting the call."
bool annahme_verpasst(int code) { return code == WSAECONNRESET; }

// Winsock's descriptor table and buffer space; WSA_NOT_ENOUGH_MEMORY is
// what its calls report when an allocation inside them fails.
bool ressourcen_knapp(int code) {
    return code == WSAEMFILE || code == WSAENOBUFS || code == WSA_NOT_ENOUGH_MEMORY;
}

// A port held with SO_EXCLUSIVEADDRUSE, as ours are, refuses another
// exclusive bind with WSAEADDRINUSE by Microsoft's table, and a bind with
// SO_REUSEADDR with WSAEACCES. Wine 8 answers WSAEACCES to every second
// bind of a TCP port held with SO_EXCLUSIVEADDRUSE. A port in one of the
// ranges Windows keeps for itself also gets WSAEACCES; only the system's
// list of sockets tells the two apart.
Bindefehler bindefehler_deuten(int code, const std::function<bool()>& gehalten) {
    if (code == WSAEADDRINUSE) {
        return Bindefehler::belegt;
    }
    if (code == WSAEACCES) {
        return gehalten() ? Bindefehler::belegt : Bindefehler::gesperrt;
    }
    return Bindefehler::anderer;
}

namespace {

// One of iphlpapi's tables of sockets, into puffer; false if it cannot be
// had. The table can grow between the size query and the call.
template <class Holen>
bool tabelle_holen(std::vector<unsigned char>& puffer, Holen holen) {
    DWORD groesse = 0;
    DWORD fehler = holen(nullptr, &groesse);
    for (int versuch = 0; versuch < 4 && fehler == ERROR_INSUFFICIENT_BUFFER; ++versuch) {
        puffer.resize(groesse);
        fehler = holen(puffer.data(), &groesse);
    }
    return fehler == NO_ERROR;
}

// Whether a TCP listener or a bound UDP socket of the computer has port;
// true also when the system's table cannot be read, as a port nobody holds
// is the rarer case.
bool port_gehalten(int typ, std::uint16_t port) {
    std::vector<unsigned char> puffer;
    const auto hat_port = [port](const auto& tabelle) {
        for (DWORD i = 0; i < tabelle.dwNumEntries; ++i) {
            if (ntohs(static_cast<u_short>(tabelle.table[i].dwLocalPort)) == port) {
                return true;
            }
        }
        return false;
    };
    if (typ == SOCK_STREAM) {
        if (!tabelle_holen(puffer, [](void* p, DWORD* g) {
                return ::GetExtendedTcpTable(p, g, FALSE, AF_INET, TCP_TABLE_BASIC_LISTENER, 0);
            })) {
            return true;
        }
        return hat_port(*reinterpret_cast<const MIB_TCPTABLE*>(puffer.data()));
    }
    if (!tabelle_holen(puffer, [](void* p, DWORD* g) {
            return ::GetExtendedUdpTable(p, g, FALSE, AF_INET, UDP_TABLE_BASIC, 0);
        })) {
        return true;
    }
    return hat_port(*reinterpret_cast<const MIB_UDPTABLE*>(puffer.data()));
}

} // namespace

Bindefehler bindefehler(Handle h, int code, std::uint16_t port) {
    return bindefehler_deuten(code, [h, port] {
        int typ = 0;
        int laenge = sizeof typ;
        if (::getsockopt(h, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&typ), &laenge) != 0) {
            return true;
        }
        return port_gehalten(typ, port);
    });
}

void schliessen(Handle h) noexcept { ::closesocket(h); }

int nicht_blockierend_machen(Handle h) {
    u_long ein = 1;
    return ::ioctlsocket(h, FIONBIO, &ein) == 0 ? 0 : -1;
}

// select, not WSAPoll: WSAPoll misses some failures on older Windows, and
// one socket per call stays far below FD_SETSIZE. A failed connect shows
// only in the exception set, so that set is always watched too.
int warten(Handle h, bool schreiben, int millisekunden) {
    fd_set bereit;
    fd_set ausnahme;
    FD_ZERO(&bereit);
    FD_ZERO(&ausnahme);
    FD_SET(h, &bereit);
    FD_SET(h, &ausnahme);
    timeval frist{};
    frist.tv_sec = millisekunden / 1000;
    frist.tv_usec = (millisekunden % 1000) * 1000;
    return ::select(0, schreiben ? nullptr : &bereit, schreiben ? &bereit : nullptr, &ausnahme,
                    millisekunden < 0 ? nullptr : &frist);
}

int sende_flags() { return 0; }

int ausstehender_fehler(Handle h) {
    int fehler = 0;
    int laenge = sizeof fehler;
    return ::getsockopt(h, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&fehler), &laenge) == 0
               ? fehler
               : ::WSAGetLastError();
}

int option_setzen(Handle h, int ebene, int name, int wert) {
    return ::setsockopt(h, ebene, name, reinterpret_cast<const char*>(&wert), sizeof wert);
}

int eigener_port_option() { return SO_EXCLUSIVEADDRUSE; }

bool frueherer_sendefehler(int code) { return code == WSAECONNRESET || code == WSAENETRESET; }

// Wine 8 takes SIO_UDP_CONNRESET, with any socket and buffer, and refuses
// SIO_UDP_NETRESET with WSAEOPNOTSUPP; it never reports such a message on
// an unconnected socket anyway.
void sendefehler_meldungen_abschalten(Handle h) noexcept {
    for (const DWORD steuercode : {SIO_UDP_CONNRESET, SIO_UDP_NETRESET}) {
        BOOL melden = FALSE;
        DWORD laenge = 0;
        (void)::WSAIoctl(h, steuercode, &melden, sizeof melden, nullptr, 0, &laenge, nullptr, nullptr);
    }
}

namespace {

// WSARecvMsg is an extension of the socket provider: its address is asked
// of a socket, once; it is the same for every socket of the process.
LPFN_WSARECVMSG wsarecvmsg(Handle h) {
    static const LPFN_WSARECVMSG funktion = [h] {
        GUID kennung = WSAID_WSARECVMSG;
        LPFN_WSARECVMSG f = nullptr;
        DWORD laenge = 0;
        const int ergebnis = ::WSAIoctl(h, SIO_GET_EXTENSION_FUNCTION_POINTER, &kennung, sizeof kennung, &f,
                                        sizeof f, &laenge, nullptr, nullptr);
        return ergebnis == 0 ? f : nullptr;
    }();
    return funktion;
}

} // namespace

long long datagramm_empfangen(Handle h, char* puffer, int laenge, sockaddr_in& absender, std::uint32_t* ziel,
                              std::uint32_t* schnittstelle) {
    const LPFN_WSARECVMSG empfangen = ziel != nullptr ? wsarecvmsg(h) : nullptr;
    if (empfangen == nullptr) {
        int adresslaenge = sizeof absender;
        if (ziel != nullptr) {
            *ziel = 0;
            *schnittstelle = 0;
        }
        return ::recvfrom(h, puffer, laenge, 0, reinterpret_cast<sockaddr*>(&absender), &adresslaenge);
    }
    WSABUF teil{static_cast<ULONG>(laenge), puffer};
    alignas(WSACMSGHDR) char steuerung[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))] = {};
    WSAMSG m{};
    m.name = reinterpret_cast<sockaddr*>(&absender);
    m.namelen = sizeof absender;
    m.lpBuffers = &teil;
    m.dwBufferCount = 1;
    m.Control = {sizeof steuerung, steuerung};
    DWORD n = 0;
    if (empfangen(h, &m, &n, nullptr, nullptr) != 0) {
        return -1;
    }
    *ziel = 0;
    *schnittstelle = 0;
    for (WSACMSGHDR* c = WSA_CMSG_FIRSTHDR(&m); c != nullptr; c = WSA_CMSG_NXTHDR(&m, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            IN_PKTINFO info{};
            std::memcpy(&info, WSA_CMSG_DATA(c), sizeof info);
            *ziel = ntohl(info.ipi_addr.s_addr);
            *schnittstelle = info.ipi_ifindex;
        }
    }
    return static_cast<long long>(n);
}

// By address (see Socket::multicast_beitreten).
int mitgliedschaft_aendern(Handle h, bool beitreten, in_addr gruppe, std::uint32_t, in_addr adresse) {
    ip_mreq m{};
    m.imr_multiaddr = gruppe;
    m.imr_interface = adresse;
    return ::setsockopt(h, IPPROTO_IP, beitreten ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP,
                        reinterpret_cast<const char*>(&m), sizeof m);
}

} // namespace tarvok::os
