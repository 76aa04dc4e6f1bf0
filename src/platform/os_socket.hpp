#pragma once

// The few places where BSD sockets and Winsock differ, behind one set of
// names. socket.cpp is written against these and the calls both APIs share.

#include <cstdint>
#include <functional>
#include <string>

#ifdef _WIN32
#  include "platform/windows_kopf.hpp"

#  include <winsock2.h>
#  include <ws2tcpip.h>
#else
#  include <arpa/inet.h>
#  include <netdb.h>
#  include <netinet/in.h>
#  include <netinet/tcp.h>
#  include <sys/socket.h>
#  include <unistd.h>
#endif

namespace tarvok::os {

#ifdef _WIN32
using Handle = SOCKET;
inline constexpr Handle ungueltiges_handle = INVALID_SOCKET;
using Laenge = int;
#else
using Handle = int;
inline constexpr Handle ungueltiges_handle = -1;
using Laenge = socklen_t;
#endif

// Starts the socket library once per process (Winsock needs it; POSIX not).
void netz_initialisieren();

// The error number of the last failed socket call on this thread.
int letzter_fehler();

// The message for a getaddrinfo failure. Windows reports those as WSA
// error numbers (and its gai_strerror is neither thread-safe nor narrow
// when UNICODE is defined), so there it is the system's message for the
// number.
std::string namensfehler_meldung(int code);

// The system's number for a call that ran out of time (ETIMEDOUT,
// WSAETIMEDOUT).
int zeitlimit_code();

bool wuerde_blockieren(int code);
// A call cut short by a signal, to be retried (POSIX EINTR).
bool unterbrochen(int code);
// accept() failed for a connection that its peer dropped before it was
// taken; the listener itself is fine and waits for the next.
bool annahme_verpasst(int code);
// The system is out of descriptors, buffers or memory for the moment.
bool ressourcen_knapp(int code);
// What a failed bind() means for the port asked for.
enum class Bindefehler {
    belegt,   // another socket holds it
    gesperrt, // Windows keeps it for itself (an excluded port range) or a rule forbids it
    anderer,
};
// From bind()'s error number alone, where it tells. Windows answers
// WSAEACCES both for a port an exclusive socket holds (wine always, Windows
// beside SO_REUSEADDR) and for a port it keeps for itself; then gehalten
// says whether some socket of the computer holds the port, and it is asked
// only then.
Bindefehler bindefehler_deuten(int code, const std::function<bool()>& gehalten);
// The same for a bind of h to port, asking the system who holds the port
// where the number does not tell.
Bindefehler bindefehler(Handle h, int code, std::uint16_t port);

void schliessen(Handle h) noexcept;
// Returns 0, or -1 with the reason in letzter_fehler().
int nicht_blockierend_machen(Handle h);

// Waits until h is readable (or writable) for at most millisekunden
// (negative: no limit). Returns > 0 when ready, 0 on timeout, < 0 on error.
int warten(Handle h, bool schreiben, int millisekunden);

// Flags for send(): keeps a closed peer from raising SIGPIPE on POSIX.
int sende_flags();

// The result of a connect that was still in progress (SO_ERROR).
int ausstehender_fehler(Handle h);

// setsockopt with the value type each option takes on this platform.
int option_setzen(Handle h, int ebene, int name, int wert);

// The socket option that keeps a server's port to itself across restarts
// (see Socket::Portfreigabe::eigen).
int eigener_port_option();

// A receive on a datagram socket failed only to tell what became of a
// datagram sent earlier: an ICMP message came back for it, mostly "port
// unreachable" from a peer that has gone (Windows: WSAECONNRESET, and
// WSAENETRESET for "TTL expired"; Linux: ECONNREFUSED, on a connected
// socket). The socket itself is fine, and nothing was received.
bool frueherer_sendefehler(int code);
// Keeps those messages away from every later receive, where the system
// can: Windows reports them on any datagram socket, connected or not,
// and a socket that answers many senders would stumble over each one that
// has gone (SIO_UDP_CONNRESET and SIO_UDP_NETRESET off). Linux reports
// them only on connected sockets or with IP_RECVERR: nothing to switch
// off there. Failures are ignored, as a receive passes over such a
// message anyway (frueherer_sendefehler).
void sendefehler_meldungen_abschalten(Handle h) noexcept;

// recvfrom; with ziel and schnittstelle also the datagram's destination
// address and arrival interface from IP_PKTINFO (host byte order, 0 where
// the system gave none). Returns the length, or -1 with the reason in
// letzter_fehler().
long long datagramm_empfangen(Handle h, char* puffer, int laenge, sockaddr_in& absender, std::uint32_t* ziel,
                              std::uint32_t* schnittstelle);

// IP_ADD_MEMBERSHIP (beitreten) or IP_DROP_MEMBERSHIP of gruppe on the
// interface with this index and address (see Socket::multicast_beitreten).
// Returns 0, or -1 with the reason in letzter_fehler().
int mitgliedschaft_aendern(Handle h, bool beitreten, in_addr gruppe, std::uint32_t index, in_addr adresse);

} // namespace tarvok::os
