#pragma once

#include "platform/netz_fehler.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tarvok {

// An IPv4 address in dotted text and a port.
struct Endpunkt {
    std::string ip;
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

    void adresse_wiederverwenden();
    void broadcast_erlauben();
    void binden(const Endpunkt& adresse);
    void lauschen(int warteschlange);
    // Connecting a datagram socket sends nothing; it only fixes the route.
    void verbinden(const Endpunkt& ziel);
    Endpunkt lokale_adresse() const;

    // Limit for every later wait; negative means no limit.
    void zeitlimit_setzen(std::chrono::milliseconds limit) noexcept { zeitlimit_ = limit; }

    // The receiving calls return nothing when the time limit passed, and
    // also when a wake-up brought nothing (as after beenden()), so callers
    // loop on their stop flag.
    //
    // A new connection and its peer.
    std::optional<std::pair<Socket, Endpunkt>> annehmen();
    // Bytes read into puffer (0: the peer closed).
    std::optional<std::size_t> empfangen(std::span<char> puffer);
    // Sends all of daten within one time limit, or throws Zeitueberschreitung
    // (what went out before the limit stays sent).
    void senden(std::string_view daten);

    // One datagram and its sender.
    std::optional<std::size_t> empfangen_von(std::span<char> puffer, Endpunkt& absender);
    void senden_an(std::string_view daten, const Endpunkt& ziel);

    // Multicast settings for the DNS-SD responder.
    void multicast_beitreten(const std::string& gruppe, const std::string& schnittstelle);
    void multicast_schnittstelle_setzen(const std::string& schnittstelle);
    void multicast_ttl_setzen(int ttl);
    void unicast_ttl_setzen(int ttl);
    void multicast_schleife_setzen(bool ein);
    void empfangspuffer_setzen(int bytes);

    // Shuts both directions down, ignoring errors. Wakes a thread blocked on
    // this socket where the system does so (Linux, Windows); the time limits
    // end the wait everywhere else.
    void beenden() noexcept;

private:
    explicit Socket(int typ);
    // Waits for readiness within the time limit; false on timeout.
    bool bereit_warten(bool schreiben, std::chrono::steady_clock::time_point frist) const;
    std::chrono::steady_clock::time_point frist_ab_jetzt() const;

    std::uintptr_t handle_ = ungueltig;
    std::chrono::milliseconds zeitlimit_{-1};

    static constexpr std::uintptr_t ungueltig = ~std::uintptr_t{0};
};

// Parses dotted IPv4 text as the socket layer writes it (four decimal parts).
std::optional<std::uint32_t> ipv4_aus_text(const std::string& text);
std::string ipv4_als_text(std::uint32_t adresse_host_reihenfolge);

} // namespace tarvok
