#include "discovery/mdns_responder.hpp"

#include "discovery/mdns_ablauf.hpp"
#include "platform/schnittstellen.hpp"
#include "platform/socket.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

namespace tarvok {

using namespace std::chrono_literals;
using Takt = std::chrono::steady_clock;

namespace {

// The longest the thread sleeps without looking at its requests; the
// socket wait cannot be woken by anything but data or the shutdown.
constexpr auto LAENGSTE_WARTE = 100ms;
constexpr auto ABMELDEN_WARTEN = 500ms;
constexpr auto SENDE_LIMIT = 100ms;
// Large enough for any datagram; mDNS itself stays below 9000 bytes.
constexpr std::size_t PUFFER = 65536;

std::uint32_t zufalls_saat() {
    std::random_device quelle;
    return quelle() ^ static_cast<std::uint32_t>(Takt::now().time_since_epoch().count());
}

} // namespace

struct MdnsResponder::Innen {
    MdnsBeobachter* beobachter = nullptr; // set once, before the thread starts

    // Used by the constructor and dienst_registrieren before the thread
    // starts, then by the thread alone; schliessen() may call beenden().
    Socket socket;
    std::vector<Ipv4Schnittstelle> netze; // read-only after construction
    std::unique_ptr<MdnsAblauf> ablauf;   // the thread's once it runs
    std::thread thread;

    std::mutex schliessen_sperre; // one schliessen() at a time joins

    std::mutex sperre; // guards the fields below
    std::condition_variable wecker;
    std::optional<DienstBeschreibung> dienst;
    bool laeuft = false;
    bool ende = false;
    bool abmelden_gewuenscht = false;
    bool abgemeldet = false;

    void laufen();
    void empfangen(std::span<const std::uint8_t> daten, const Endpunkt& absender);
    void senden(const std::vector<Sendung>& sendungen);
    bool vom_link(const Endpunkt& absender) const;
    std::chrono::milliseconds wartezeit(Takt::time_point jetzt) const;
};

MdnsResponder::MdnsResponder(MdnsBeobachter* beobachter) : innen_(std::make_unique<Innen>()) {
    innen_->beobachter = beobachter;
    Socket& s = innen_->socket = Socket::udp();
    s.adresse_wiederverwenden(Socket::Portfreigabe::geteilt);
    s.binden({"0.0.0.0", MDNS_PORT});
    s.multicast_ttl_setzen(255);
    s.unicast_ttl_setzen(255);
    // Browsers on this computer hear us through the loop.
    s.multicast_schleife_setzen(true);
    innen_->netze = ipv4_multicast_schnittstellen();
    std::vector<std::string> beigetreten;
    for (const auto& netz : innen_->netze) {
        try {
            s.multicast_beitreten(MDNS_GRUPPE, ipv4_als_text(netz.adresse));
            beigetreten.push_back(ipv4_als_text(netz.adresse));
        } catch (const NetzFehler&) {
            // A second address of an interface already joined, or one that
            // went away meanwhile: the others still serve.
        }
    }
    if (beigetreten.empty()) {
        s.multicast_beitreten(MDNS_GRUPPE, "0.0.0.0"); // the system's choice
    }
    if (beobachter != nullptr) {
        beobachter->schnittstellen_gewaehlt(beigetreten);
    }
}

MdnsResponder::~MdnsResponder() { schliessen(); }

void MdnsResponder::dienst_registrieren(const DienstBeschreibung& dienst) {
    Innen& i = *innen_;
    const std::lock_guard lock(i.sperre);
    if (i.ende || i.dienst) {
        throw std::logic_error("MdnsResponder: only one service, and only before schliessen()");
    }
    auto ablauf = std::make_unique<MdnsAblauf>(dienst, Takt::now(), zufalls_saat());
    i.socket.multicast_schnittstelle_setzen(ipv4_als_text(dienst.adresse));
    i.ablauf = std::move(ablauf);
    i.dienst = dienst;
    if (i.beobachter != nullptr) {
        i.beobachter->dienstname_gewaehlt(i.ablauf->instanz_label());
    }
    // The thread waits for our lock before it looks at anything.
    i.thread = std::thread([&i] { i.laufen(); });
    i.laeuft = true;
}

void MdnsResponder::dienst_zurueckziehen(const DienstBeschreibung& dienst) noexcept {
    Innen& i = *innen_;
    try {
        std::unique_lock lock(i.sperre);
        if (!i.laeuft || i.dienst != dienst) {
            return;
        }
        i.abmelden_gewuenscht = true;
        i.wecker.wait_for(lock, ABMELDEN_WARTEN, [&i] { return i.abgemeldet || !i.laeuft; });
    } catch (...) {
        // Withdrawing never fails; the records then expire by their TTL.
    }
}

void MdnsResponder::schliessen() noexcept {
    Innen& i = *innen_;
    try {
        const std::lock_guard einer(i.schliessen_sperre);
        {
            const std::lock_guard lock(i.sperre);
            i.ende = true;
        }
        i.wecker.notify_all();
        i.socket.beenden();
        if (i.thread.joinable()) {
            i.thread.join();
        }
    } catch (...) {
        // Closing never fails.
    }
}

void MdnsResponder::Innen::laufen() {
    std::vector<char> puffer(PUFFER);
    for (;;) {
        bool jetzt_abmelden = false;
        {
            const std::lock_guard lock(sperre);
            if (ende) {
                break;
            }
            jetzt_abmelden = abmelden_gewuenscht && !abgemeldet;
        }
        if (jetzt_abmelden) {
            senden(ablauf->abmelden());
            {
                const std::lock_guard lock(sperre);
                abgemeldet = true;
            }
            wecker.notify_all();
        }
        senden(ablauf->faellige_sendungen(Takt::now()));
        socket.zeitlimit_setzen(wartezeit(Takt::now()));
        Endpunkt absender;
        std::optional<std::size_t> laenge;
        try {
            laenge = socket.empfangen_von(puffer, absender);
        } catch (const NetzFehler&) {
            // Windows reports an unreachable legacy querier here; that and
            // any other error only costs a pause, never the responder.
            std::unique_lock lock(sperre);
            wecker.wait_for(lock, LAENGSTE_WARTE, [this] { return ende; });
            continue;
        }
        if (laenge && vom_link(absender)) {
            empfangen({reinterpret_cast<const std::uint8_t*>(puffer.data()), *laenge}, absender);
        }
    }
    {
        const std::lock_guard lock(sperre);
        laeuft = false;
    }
    wecker.notify_all();
}

void MdnsResponder::Innen::empfangen(std::span<const std::uint8_t> daten, const Endpunkt& absender) {
    const std::string label_vorher = ablauf->instanz_label();
    const bool fuer_uns = ablauf->paket_empfangen(daten, absender, Takt::now());
    if (beobachter == nullptr) {
        return;
    }
    if (fuer_uns) {
        beobachter->dnssd_anfrage(absender.ip);
    }
    if (ablauf->instanz_label() != label_vorher) {
        beobachter->dienstname_gewaehlt(ablauf->instanz_label());
    }
}

std::chrono::milliseconds MdnsResponder::Innen::wartezeit(Takt::time_point jetzt) const {
    const auto termin = ablauf->naechster_termin();
    if (!termin) {
        return LAENGSTE_WARTE;
    }
    if (*termin <= jetzt) {
        return 0ms;
    }
    return std::min(std::chrono::ceil<std::chrono::milliseconds>(*termin - jetzt),
                    std::chrono::milliseconds(LAENGSTE_WARTE));
}

void MdnsResponder::Innen::senden(const std::vector<Sendung>& sendungen) {
    socket.zeitlimit_setzen(SENDE_LIMIT);
    for (const auto& s : sendungen) {
        try {
            socket.senden_an({reinterpret_cast<const char*>(s.daten.data()), s.daten.size()},
                             s.ziel.value_or(Endpunkt{MDNS_GRUPPE, MDNS_PORT}));
        } catch (const NetzFehler&) {
            continue; // a lost datagram; mDNS repeats what matters
        }
        // The header's flags start at byte 2; probes are queries.
        if (beobachter != nullptr && s.daten.size() > 2 && (s.daten[2] & (DNS_FLAG_ANTWORT >> 8)) != 0) {
            beobachter->dnssd_antwort();
        }
    }
}

// RFC 6762 11: only queries from our own links are answered, so nobody
// from afar can make us send unicast replies to arbitrary addresses.
bool MdnsResponder::Innen::vom_link(const Endpunkt& absender) const {
    const auto adresse = ipv4_aus_text(absender.ip);
    if (!adresse) {
        return false;
    }
    if ((*adresse >> 24) == 127 || netze.empty()) {
        return true;
    }
    return im_lokalen_netz(netze, *adresse);
}

} // namespace tarvok
