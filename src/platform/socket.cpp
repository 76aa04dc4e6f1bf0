#include "platform/socket.hpp"

#include "platform/os_socket.hpp"

#include <algorithm>
#include <cstring>

namespace tarvok {

namespace {

os::Handle roh(std::uintptr_t handle) { return static_cast<os::Handle>(handle); }

[[noreturn]] void fehler_werfen() { throw SystemFehler(os::letzter_fehler()); }

void pruefen(int ergebnis) {
    if (ergebnis != 0) {
        fehler_werfen();
    }
}

in_addr in_addr_aus(Ipv4Adresse ip) {
    in_addr a{};
    a.s_addr = htonl(ip.zahl());
    return a;
}

sockaddr_in sockaddr_aus(const Endpunkt& e) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(e.port);
    a.sin_addr = in_addr_aus(e.ip);
    return a;
}

Endpunkt endpunkt_aus(const sockaddr_in& a) {
    return Endpunkt{Ipv4Adresse(ntohl(a.sin_addr.s_addr)), ntohs(a.sin_port)};
}

// After a failed read: an error that only means "not now" is passed over,
// any other thrown.
void voruebergehend_oder_werfen(int code) {
    if (!os::wuerde_blockieren(code) && !os::unterbrochen(code)) {
        throw SystemFehler(code);
    }
}

} // namespace

Socket::Socket(int typ) {
    os::netz_initialisieren();
    const os::Handle h = ::socket(AF_INET, typ, 0);
    if (h == os::ungueltiges_handle) {
        fehler_werfen();
    }
    handle_ = static_cast<std::uintptr_t>(h);
    // Waits go through poll/select with our own limit, so the handle never
    // blocks by itself; that is what makes the limits work for accept on
    // Windows too, where SO_RCVTIMEO does not apply.
    if (os::nicht_blockierend_machen(h) != 0) {
        const int code = os::letzter_fehler();
        os::schliessen(h);
        handle_ = ungueltig;
        throw SystemFehler(code);
    }
}

Socket Socket::tcp() { return Socket(SOCK_STREAM); }
Socket Socket::udp() {
    Socket s(SOCK_DGRAM);
    os::sendefehler_meldungen_abschalten(roh(s.handle_));
    return s;
}

Socket::~Socket() {
    if (offen()) {
        os::schliessen(roh(handle_));
    }
}

Socket::Socket(Socket&& anderer) noexcept
    : handle_(std::exchange(anderer.handle_, ungueltig)), zeitlimit_(anderer.zeitlimit_),
      beendet_(anderer.beendet_.load()) {}

Socket& Socket::operator=(Socket&& anderer) noexcept {
    if (this != &anderer) {
        if (offen()) {
            os::schliessen(roh(handle_));
        }
        handle_ = std::exchange(anderer.handle_, ungueltig);
        zeitlimit_ = anderer.zeitlimit_;
        beendet_ = anderer.beendet_.load();
    }
    return *this;
}

bool Socket::offen() const noexcept { return handle_ != ungueltig; }

void Socket::adresse_wiederverwenden(Portfreigabe freigabe) {
    const bool geteilt = freigabe == Portfreigabe::geteilt;
    pruefen(os::option_setzen(roh(handle_), SOL_SOCKET, geteilt ? SO_REUSEADDR : os::eigener_port_option(), 1));
}

void Socket::broadcast_erlauben() { pruefen(os::option_setzen(roh(handle_), SOL_SOCKET, SO_BROADCAST, 1)); }

void Socket::binden(const Endpunkt& adresse) {
    const sockaddr_in a = sockaddr_aus(adresse);
    if (::bind(roh(handle_), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
        return;
    }
    const int code = os::letzter_fehler();
    switch (os::bindefehler(roh(handle_), code, adresse.port)) {
    case os::Bindefehler::belegt: throw AdresseBelegt(code);
    case os::Bindefehler::gesperrt: throw PortGesperrt(code);
    case os::Bindefehler::anderer: break;
    }
    throw SystemFehler(code);
}

void Socket::lauschen(int warteschlange) { pruefen(::listen(roh(handle_), warteschlange)); }

void Socket::verbinden(const Endpunkt& ziel) {
    const sockaddr_in a = sockaddr_aus(ziel);
    if (::connect(roh(handle_), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
        return;
    }
    const int code = os::letzter_fehler();
    if (!os::wuerde_blockieren(code)) {
        throw SystemFehler(code);
    }
    if (!bereit_warten(true, frist_ab_jetzt())) {
        throw Zeitueberschreitung();
    }
    if (const int ergebnis = os::ausstehender_fehler(roh(handle_)); ergebnis != 0) {
        throw SystemFehler(ergebnis);
    }
}

Endpunkt Socket::lokale_adresse() const {
    sockaddr_in a{};
    os::Laenge laenge = sizeof a;
    pruefen(::getsockname(roh(handle_), reinterpret_cast<sockaddr*>(&a), &laenge));
    return endpunkt_aus(a);
}

std::chrono::steady_clock::time_point Socket::frist_ab_jetzt() const {
    return zeitlimit_.count() < 0 ? std::chrono::steady_clock::time_point::max()
                                  : std::chrono::steady_clock::now() + zeitlimit_;
}

bool Socket::bereit_warten(bool schreiben, std::chrono::steady_clock::time_point frist) const {
    for (;;) {
        int millisekunden = -1;
        if (frist != std::chrono::steady_clock::time_point::max()) {
            const auto rest = std::chrono::ceil<std::chrono::milliseconds>(frist - std::chrono::steady_clock::now());
            millisekunden = static_cast<int>(std::max<std::chrono::milliseconds::rep>(rest.count(), 0));
        }
        const int ergebnis = os::warten(roh(handle_), schreiben, millisekunden);
        if (ergebnis > 0) {
            return true;
        }
        if (ergebnis == 0) {
            return false;
        }
        if (!os::unterbrochen(os::letzter_fehler())) {
            fehler_werfen();
        }
    }
}

template <class Versuch>
auto Socket::lesend_wiederholen(Versuch versuch) -> decltype(versuch()) {
    const auto frist = frist_ab_jetzt();
    // Each round looks at the stop first: a shut-down datagram socket on
    // Linux reports itself readable for ever while every read would block.
    while (!beendet_) {
        try {
            if (!bereit_warten(false, frist)) {
                return std::nullopt;
            }
            if (auto ergebnis = versuch()) {
                return ergebnis;
            }
        } catch (const SystemFehler&) {
            if (beendet_) {
                return std::nullopt; // what a socket shut down under the call reports
            }
            throw;
        }
        if (std::chrono::steady_clock::now() >= frist) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::pair<Socket, Endpunkt>> Socket::annehmen() {
    return lesend_wiederholen([this]() -> std::optional<std::pair<Socket, Endpunkt>> {
        sockaddr_in a{};
        os::Laenge laenge = sizeof a;
        const os::Handle h = ::accept(roh(handle_), reinterpret_cast<sockaddr*>(&a), &laenge);
        if (h == os::ungueltiges_handle) {
            const int code = os::letzter_fehler();
            if (os::ressourcen_knapp(code)) {
                throw Ueberlastung(code);
            }
            // A peer that gave up between the wake-up and accept() must not
            // end the accept loop: the server would take no throttle after it.
            if (!os::annahme_verpasst(code)) {
                voruebergehend_oder_werfen(code);
            }
            return std::nullopt;
        }
        Socket neu;
        neu.handle_ = static_cast<std::uintptr_t>(h);
        // The accepted socket inherits non-blocking mode on Windows but not
        // on Linux; set it for both. Should that fail, only this connection
        // is lost (neu closes it), never the listener.
        if (os::nicht_blockierend_machen(h) != 0) {
            return std::nullopt;
        }
        return std::pair{std::move(neu), endpunkt_aus(a)};
    });
}

std::optional<std::size_t> Socket::empfangen(std::span<char> puffer) {
    return lesend_wiederholen([&]() -> std::optional<std::size_t> {
        const auto n = ::recv(roh(handle_), puffer.data(), static_cast<int>(puffer.size()), 0);
        if (n < 0) {
            voruebergehend_oder_werfen(os::letzter_fehler());
            return std::nullopt;
        }
        return static_cast<std::size_t>(n);
    });
}

void Socket::nach_sendefehler(std::chrono::steady_clock::time_point frist) const {
    const int code = os::letzter_fehler();
    if (os::unterbrochen(code)) {
        return;
    }
    if (!os::wuerde_blockieren(code)) {
        throw SystemFehler(code);
    }
    if (!bereit_warten(true, frist)) {
        throw Zeitueberschreitung();
    }
}

void Socket::senden(std::string_view daten) {
    const auto frist = frist_ab_jetzt();
    while (!daten.empty()) {
        const auto n = ::send(roh(handle_), daten.data(), static_cast<int>(daten.size()), os::sende_flags());
        if (n >= 0) {
            daten.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        nach_sendefehler(frist);
    }
}

std::optional<std::size_t> Socket::empfangen_von(std::span<char> puffer, Endpunkt& absender) {
    return datagramm_empfangen(puffer, absender, nullptr);
}

std::optional<std::size_t> Socket::empfangen_von(std::span<char> puffer, Endpunkt& absender, Empfangsweg& weg) {
    return datagramm_empfangen(puffer, absender, &weg);
}

std::optional<std::size_t> Socket::datagramm_empfangen(std::span<char> puffer, Endpunkt& absender,
                                                        Empfangsweg* weg) {
    return lesend_wiederholen([&]() -> std::optional<std::size_t> {
        sockaddr_in a{};
        std::uint32_t ziel = 0;
        const auto n = os::datagramm_empfangen(roh(handle_), puffer.data(), static_cast<int>(puffer.size()), a,
                                               weg != nullptr ? &ziel : nullptr,
                                               weg != nullptr ? &weg->schnittstelle : nullptr);
        if (n < 0) {
            // A peer that has gone since we sent to it fails nothing here.
            if (const int code = os::letzter_fehler(); !os::frueherer_sendefehler(code)) {
                voruebergehend_oder_werfen(code);
            }
            return std::nullopt;
        }
        if (weg != nullptr) {
            weg->ziel = Ipv4Adresse(ziel);
        }
        absender = endpunkt_aus(a);
        return static_cast<std::size_t>(n);
    });
}

void Socket::senden_an(std::string_view daten, const Endpunkt& ziel) {
    const sockaddr_in a = sockaddr_aus(ziel);
    const auto frist = frist_ab_jetzt();
    for (;;) {
        const auto n = ::sendto(roh(handle_), daten.data(), static_cast<int>(daten.size()), os::sende_flags(),
                                reinterpret_cast<const sockaddr*>(&a), sizeof a);
        if (n >= 0) {
            return;
        }
        nach_sendefehler(frist);
    }
}

void Socket::multicast_beitreten(Ipv4Adresse gruppe, Ipv4Adresse schnittstelle) {
    ip_mreq m{};
    m.imr_multiaddr = in_addr_aus(gruppe);
    m.imr_interface = in_addr_aus(schnittstelle);
    pruefen(::setsockopt(roh(handle_), IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&m), sizeof m));
}

void Socket::multicast_beitreten(Ipv4Adresse gruppe, std::uint32_t index, Ipv4Adresse adresse) {
    pruefen(os::mitgliedschaft_aendern(roh(handle_), true, in_addr_aus(gruppe), index, in_addr_aus(adresse)));
}

void Socket::multicast_verlassen(Ipv4Adresse gruppe, std::uint32_t index, Ipv4Adresse adresse) {
    pruefen(os::mitgliedschaft_aendern(roh(handle_), false, in_addr_aus(gruppe), index, in_addr_aus(adresse)));
}

void Socket::empfangsweg_melden() { pruefen(os::option_setzen(roh(handle_), IPPROTO_IP, IP_PKTINFO, 1)); }

void Socket::multicast_schnittstelle_setzen(Ipv4Adresse schnittstelle) {
    const in_addr a = in_addr_aus(schnittstelle);
    pruefen(::setsockopt(roh(handle_), IPPROTO_IP, IP_MULTICAST_IF, reinterpret_cast<const char*>(&a), sizeof a));
}

void Socket::multicast_ttl_setzen(int ttl) { pruefen(os::option_setzen(roh(handle_), IPPROTO_IP, IP_MULTICAST_TTL, ttl)); }

void Socket::unicast_ttl_setzen(int ttl) { pruefen(os::option_setzen(roh(handle_), IPPROTO_IP, IP_TTL, ttl)); }

void Socket::multicast_schleife_setzen(bool ein) {
    pruefen(os::option_setzen(roh(handle_), IPPROTO_IP, IP_MULTICAST_LOOP, ein ? 1 : 0));
}

void Socket::empfangspuffer_setzen(int bytes) { pruefen(os::option_setzen(roh(handle_), SOL_SOCKET, SO_RCVBUF, bytes)); }

void Socket::verzoegerung_abschalten() { pruefen(os::option_setzen(roh(handle_), IPPROTO_TCP, TCP_NODELAY, 1)); }

void Socket::beenden() noexcept {
    beendet_ = true;
    if (offen()) {
#ifdef _WIN32
        ::shutdown(roh(handle_), SD_BOTH);
#else
        ::shutdown(roh(handle_), SHUT_RDWR);
#endif
    }
}

} // namespace tarvok
