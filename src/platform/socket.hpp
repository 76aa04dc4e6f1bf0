#pragma once

#include "platform/ipv4_adresse.hpp"
#include "platform/netz_fehler.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace tarvok {

// An IPv4 address and a port.
struct Endpunkt {
    Ipv4Adresse ip;
    std::uint16_t port = 0;

    bool operator==(const Endpunkt&) const = default;
};

// One IPv4 socket, closed when the object goes. Every blocking call waits at
// most the time limit set with zeitlimit_setzen and then reports a timeout;
// beenden() wakes a call that another thread is blocked in.
//
// Thread rules: one thread uses a socket; any other thread may only call
// beenden(). The socket is closed by whoever destroys it, which callers
// arrange to be the last user (see shared_ptr use in the server), so no
// thread ever touches a released handle.
class Socket {
public:
    static Socket tcp();
    static Socket udp();

    Socket() noexcept = default;
    ~Socket();
    Socket(Socket&& anderer) noexcept;
    Socket& operator=(Socket&& anderer) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool offen() const noexcept;

    // Address reuse, to be set before binden(). Linux knows one option for
    // both needs; Windows gives SO_REUSEADDR a different meaning: any other
    // socket that sets it may then bind the same port too and take over
    // the traffic meant for us. So the two needs are told apart:
    enum class Portfreigabe {
        // Several sockets share the port on purpose, here the mDNS port
        // 5353 beside the system's own mDNS stack: SO_REUSEADDR everywhere.
        geteilt,
        // The port is ours alone, but a restart binds it again at once while
        // connections of the last run linger in TIME_WAIT. Linux: SO_REUSEADDR
        // (it never lets a second socket join a listening one). Windows:
        // SO_EXCLUSIVEADDRUSE, Microsoft's advice for servers; it rebinds
        // over TIME_WAIT by itself, and another program asking for the port
        // gets WSAEACCES instead of taking it over.
        eigen,
    };
    void adresse_wiederverwenden(Portfreigabe freigabe = Portfreigabe::geteilt);
    void broadcast_erlauben();
    // Throws AdresseBelegt when another socket holds the address and port,
    // PortGesperrt when Windows keeps the port to itself.
    void binden(const Endpunkt& adresse);
    void lauschen(int warteschlange);
    // Connecting a datagram socket sends nothing; it only fixes the route.
    void verbinden(const Endpunkt& ziel);
    Endpunkt lokale_adresse() const;

    // Limit for every later wait; negative means no limit.
    void zeitlimit_setzen(std::chrono::milliseconds limit) noexcept { zeitlimit_ = limit; }

    // The receiving calls return nothing when the time limit passed, and
    // throw SystemFehler when the socket fails. Once beenden() was called on
    // it they bring no data and fail no more: they return nothing at once
    // (or 0 for the stream's end), and beendet() tells the caller that this
    // is the stop and not a timeout. (A shut-down datagram socket stays
    // "readable" without data, which would otherwise keep the caller
    // spinning; and the errors of a shut-down socket are the stop's own.)
    //
    // A new connection and its peer. Throws Ueberlastung while the system
    // has no descriptor or memory to give it (the connection stays queued).
    std::optional<std::pair<Socket, Endpunkt>> annehmen();
    // Bytes read into puffer (0: the peer closed).
    std::optional<std::size_t> empfangen(std::span<char> puffer);
    // Sends all of daten within one time limit, or throws Zeitueberschreitung
    // (what went out before the limit stays sent).
    void senden(std::string_view daten);

    // One datagram and its sender. What the system reports of a datagram
    // sent earlier (a peer that has gone: os::frueherer_sendefehler) is
    // passed over, as nothing received.
    std::optional<std::size_t> empfangen_von(std::span<char> puffer, Endpunkt& absender);
    void senden_an(std::string_view daten, const Endpunkt& ziel);

    // Where a datagram went: the address it was sent to (a multicast
    // group, or one of ours) and the index of the interface it came in on;
    // 0.0.0.0 and 0 where the system did not say.
    struct Empfangsweg {
        Ipv4Adresse ziel;
        std::uint32_t schnittstelle = 0;
    };
    // Asks the system to tell the way of every datagram (IP_PKTINFO); to
    // be set before the first datagram arrives.
    void empfangsweg_melden();
    // One datagram, its sender and its way.
    std::optional<std::size_t> empfangen_von(std::span<char> puffer, Endpunkt& absender, Empfangsweg& weg);

    // Multicast settings for the DNS-SD responder.
    void multicast_beitreten(Ipv4Adresse gruppe, Ipv4Adresse schnittstelle);
    // Membership on one interface, given by its index and an address of it.
    // Linux keys it by the index, which tells a re-created interface from
    // the old one even when both have the same address (and lets us leave
    // the old one's entry, which the system would otherwise keep and count
    // against its limit of 20 per socket); Windows takes the address.
    void multicast_beitreten(Ipv4Adresse gruppe, std::uint32_t index, Ipv4Adresse adresse);
    void multicast_verlassen(Ipv4Adresse gruppe, std::uint32_t index, Ipv4Adresse adresse);
    void multicast_schnittstelle_setzen(Ipv4Adresse schnittstelle);
    void multicast_ttl_setzen(int ttl);
    void unicast_ttl_setzen(int ttl);
    void multicast_schleife_setzen(bool ein);
    void empfangspuffer_setzen(int bytes);
    // TCP_NODELAY: small writes go out at once instead of waiting for the
    // peer's acknowledgement of the last one (Nagle).
    void verzoegerung_abschalten();

    // Shuts both directions down, ignoring errors. On Linux this wakes a
    // thread blocked on this socket at once. Winsock promises no such thing
    // (only closing ends a wait there, and closing is the last owner's job),
    // and wine shows it does not happen: so every waiting loop must also
    // have a time limit, after which it sees the stop.
    void beenden() noexcept;
    // Whether beenden() was called on this socket.
    bool beendet() const noexcept { return beendet_; }

private:
    friend class Wartestelle; // waits on the handle beside its own

    std::optional<std::size_t> datagramm_empfangen(std::span<char> puffer, Endpunkt& absender, Empfangsweg* weg);
    explicit Socket(int typ);
    // Waits for readiness within the time limit; false on timeout.
    bool bereit_warten(bool schreiben, std::chrono::steady_clock::time_point frist) const;
    std::chrono::steady_clock::time_point frist_ab_jetzt() const;
    // The loop of every call that reads (accept, recv, recvfrom): waits
    // until the socket is readable and tries once, again while the try
    // gives nothing, until the time limit; nothing when it runs out or
    // beenden() was called. The try returns its result, or nothing for
    // "not now", and throws what ends the call.
    template <class Versuch>
    auto lesend_wiederholen(Versuch versuch) -> decltype(versuch());
    // After a send that failed: returns to try again once the socket can
    // take data (or the call was interrupted); throws the error, or
    // Zeitueberschreitung when the time limit ran out.
    void nach_sendefehler(std::chrono::steady_clock::time_point frist) const;

    std::uintptr_t handle_ = ungueltig;
    std::chrono::milliseconds zeitlimit_{-1};
    std::atomic<bool> beendet_{false}; // set by beenden(), from any thread

    static constexpr std::uintptr_t ungueltig = ~std::uintptr_t{0};
};

} // namespace tarvok
