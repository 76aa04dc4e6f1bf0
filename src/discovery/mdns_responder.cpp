#include "discovery/mdns_responder.hpp"

#include "discovery/mdns_ablauf.hpp"
#include "platform/socket.hpp"
#include "platform/wartestelle.hpp"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>

namespace tarvok {

using namespace std::chrono_literals;
using Takt = std::chrono::steady_clock;

namespace {

constexpr auto ABMELDEN_WARTEN = 500ms;
constexpr auto SENDE_LIMIT = 100ms;
// After a receive error, which may repeat, before the socket is read
// again. (A legacy querier that has gone since we answered it is none:
// the socket passes over what the system reports of it.)
constexpr auto FEHLER_PAUSE = 100ms;
// Datagrams read in one go before requests and due sendings get their turn.
constexpr int PAKETE_JE_RUNDE = 64;
// Large enough for any datagram; mDNS itself stays below 9000 bytes.
constexpr std::size_t PUFFER = 65536;
// After the interfaces could not be read (no descriptor left, say): the
// system reports the change only once, so they are read again this soon.
constexpr auto NACHLESEN = 1s;

std::uint32_t zufalls_saat() {
    std::random_device quelle;
    return quelle() ^ static_cast<std::uint32_t>(Takt::now().time_since_epoch().count());
}

} // namespace

// The responder's thread and what it owns, and the requests other threads
// leave for it.
struct MdnsResponder::Faden {
    MdnsBeobachter* beobachter = nullptr; // set once, before the thread starts

    // Set up by the constructor and dienst_registrieren before the thread
    // starts, then the thread's alone.
    Socket socket;
    std::unique_ptr<Wartestelle> wartestelle; // its wecken() from any thread
    std::vector<Ipv4Schnittstelle> schnittstellen; // as last read and taken over
    std::map<std::uint32_t, Ipv4Adresse> mitglied; // interface index -> the address joined with
    // While set, the interfaces are read again from then on: the last read
    // failed or was not taken over.
    std::optional<Takt::time_point> nachlesen_ab;
    std::unique_ptr<MdnsAblauf> ablauf;
    NetzGeaendert aenderung_melden; // the owner's, called at every change
    Ipv4Adresse adresse; // the service's; preferred where an interface has it
    // The interface multicast was last sent on, as set on the socket: the
    // system keeps the index it found for the address, so a re-created
    // interface needs setting again even with the same address.
    std::optional<std::pair<std::uint32_t, Ipv4Adresse>> sendet_ueber; // index, address
    std::thread thread;

    std::mutex schliessen_sperre; // one schliessen() at a time joins

    std::mutex sperre; // guards the fields below
    std::condition_variable auftrag_geaendert;
    std::optional<DienstBeschreibung> dienst;
    bool laeuft = false;
    bool ende = false;
    bool abmelden_gewuenscht = false;
    bool abgemeldet = false;
    std::optional<Ipv4Adresse> neue_adresse;

    void laufen() noexcept;
    // One pass of the thread's loop; false once it is to end.
    bool runde(std::vector<char>& puffer, bool& netz_geaendert);
    void auftraege_erledigen(bool& beenden);
    void schnittstellen_lesen();
    // The interfaces (neu) or the service's address (neue_adresse) changed.
    void netze_uebernehmen(std::vector<Ipv4Schnittstelle> neu, Ipv4Adresse neue_adresse);
    void mitgliedschaften_abgleichen(const std::vector<MdnsNetz>& netze);
    // Whether the socket failed; handles at most PAKETE_JE_RUNDE datagrams.
    bool pakete_lesen(std::vector<char>& puffer);
    void empfangen(std::span<const std::uint8_t> daten, const MdnsHerkunft& herkunft);
    std::optional<MdnsHerkunft> herkunft(const Endpunkt& absender, const Socket::Empfangsweg& weg) const;
    void senden(const std::vector<Sendung>& sendungen);
    std::optional<std::chrono::milliseconds> wartezeit(Takt::time_point jetzt) const;
};

MdnsResponder::MdnsResponder(MdnsBeobachter* beobachter) : faden_(std::make_unique<Faden>()) {
    Faden& f = *faden_;
    f.beobachter = beobachter;
    Socket& s = f.socket = Socket::udp();
    s.adresse_wiederverwenden(Socket::Portfreigabe::geteilt);
    s.binden({"0.0.0.0", MDNS_PORT});
    s.multicast_ttl_setzen(255);
    s.unicast_ttl_setzen(255);
    // Browsers on this computer hear us through the loop.
    s.multicast_schleife_setzen(true);
    s.empfangsweg_melden();
    // Before the interfaces are read, so no change after it goes unnoticed.
    f.wartestelle = std::make_unique<Wartestelle>(s);
    f.schnittstellen = ipv4_schnittstellen(Schnittstellenwahl::multicast);
    f.mitgliedschaften_abgleichen(mdns_netze(f.schnittstellen, f.adresse));
}

MdnsResponder::~MdnsResponder() { schliessen(); }

void MdnsResponder::dienst_registrieren(const DienstBeschreibung& dienst, NetzGeaendert netz_geaendert) {
    Faden& f = *faden_;
    const std::lock_guard lock(f.sperre);
    if (f.ende || f.dienst) {
        throw std::logic_error("MdnsResponder: only one service, and only before schliessen()");
    }
    // Refused by the system unless the address is one of ours.
    f.socket.multicast_schnittstelle_setzen(dienst.adresse);
    const auto netze = mdns_netze(f.schnittstellen, dienst.adresse);
    f.ablauf = std::make_unique<MdnsAblauf>(dienst, netze, Takt::now(), zufalls_saat());
    f.adresse = dienst.adresse;
    f.aenderung_melden = std::move(netz_geaendert);
    f.dienst = dienst;
    // Where an interface has the service's address besides its first, the
    // membership and the window's line go by the advertised one.
    f.mitgliedschaften_abgleichen(netze);
    if (f.beobachter != nullptr) {
        f.beobachter->dienstname_gewaehlt(f.ablauf->instanz_label());
    }
    // The thread waits for our lock before it looks at anything.
    f.thread = std::thread([&f] { f.laufen(); });
    f.laeuft = true;
}

void MdnsResponder::dienst_zurueckziehen(const DienstBeschreibung& dienst) noexcept {
    Faden& f = *faden_;
    try {
        std::unique_lock lock(f.sperre);
        if (!f.laeuft || f.dienst != dienst) {
            return;
        }
        f.abmelden_gewuenscht = true;
        f.wartestelle->wecken();
        f.auftrag_geaendert.wait_for(lock, ABMELDEN_WARTEN, [&f] { return f.abgemeldet || !f.laeuft; });
    } catch (...) {
        // Withdrawing never fails; the records then expire by their TTL.
    }
}

void MdnsResponder::adresse_setzen(Ipv4Adresse adresse) noexcept {
    Faden& f = *faden_;
    try {
        const std::lock_guard lock(f.sperre);
        if (!f.laeuft) {
            return;
        }
        f.neue_adresse = adresse;
        f.wartestelle->wecken();
    } catch (...) {
        // A lock that cannot be had: the service stays at its address.
    }
}

void MdnsResponder::schliessen() noexcept {
    Faden& f = *faden_;
    try {
        const std::lock_guard einer(f.schliessen_sperre);
        {
            const std::lock_guard lock(f.sperre);
            f.ende = true;
        }
        f.auftrag_geaendert.notify_all();
        if (f.wartestelle) {
            f.wartestelle->wecken();
        }
        if (f.thread.joinable()) {
            f.thread.join();
        }
    } catch (...) {
        // Closing never fails.
    }
}

void MdnsResponder::Faden::laufen() noexcept {
    std::vector<char> puffer;
    bool netz_geaendert = false;
    bool gestoert = false;
    for (;;) {
        // A round that throws (no memory, a callback that throws) is
        // dropped: the service must not vanish while the program runs on.
        // The next round starts after a pause, so a fault that repeats does
        // not spin; what the round left undone mDNS repeats anyway.
        try {
            if (gestoert) {
                gestoert = false;
                std::unique_lock lock(sperre);
                auftrag_geaendert.wait_for(lock, FEHLER_PAUSE, [this] { return ende; });
            }
            puffer.resize(PUFFER);
            if (!runde(puffer, netz_geaendert)) {
                break;
            }
        } catch (...) {
            gestoert = true;
        }
    }
    try {
        const std::lock_guard lock(sperre);
        laeuft = false;
    } catch (...) {
        // A mutex that cannot be locked; dienst_zurueckziehen then waits out its limit.
    }
    auftrag_geaendert.notify_all();
}

bool MdnsResponder::Faden::runde(std::vector<char>& puffer, bool& netz_geaendert) {
    bool beenden = false;
    auftraege_erledigen(beenden);
    if (beenden) {
        return false;
    }
    if (netz_geaendert || (nachlesen_ab && *nachlesen_ab <= Takt::now())) {
        netz_geaendert = false;
        schnittstellen_lesen();
    }
    senden(ablauf->faellige_sendungen(Takt::now()));
    if (pakete_lesen(puffer)) {
        std::unique_lock lock(sperre);
        auftrag_geaendert.wait_for(lock, FEHLER_PAUSE, [this] { return ende; });
    }
    // What the datagrams asked for goes out in the next round at once.
    auto limit = wartezeit(Takt::now());
    if (nachlesen_ab) {
        const auto bis_dahin =
            std::max(std::chrono::ceil<std::chrono::milliseconds>(*nachlesen_ab - Takt::now()), 0ms);
        limit = limit ? std::min(*limit, bis_dahin) : bis_dahin;
    }
    netz_geaendert = wartestelle->warten(limit);
    return true;
}

void MdnsResponder::Faden::auftraege_erledigen(bool& beenden) {
    bool jetzt_abmelden = false;
    std::optional<Ipv4Adresse> adresse_neu;
    {
        const std::lock_guard lock(sperre);
        beenden = ende;
        jetzt_abmelden = abmelden_gewuenscht && !abgemeldet;
        adresse_neu = neue_adresse;
    }
    if (beenden) {
        return;
    }
    if (adresse_neu) {
        if (*adresse_neu != adresse) {
            netze_uebernehmen(schnittstellen, *adresse_neu);
        }
        // Only now: should the round fail, the next one takes it again.
        const std::lock_guard lock(sperre);
        if (neue_adresse == adresse_neu) {
            neue_adresse.reset();
        }
    }
    if (!jetzt_abmelden) {
        return;
    }
    senden(ablauf->abmelden());
    {
        const std::lock_guard lock(sperre);
        abgemeldet = true;
    }
    auftrag_geaendert.notify_all();
}

// The list is taken over only once everything that follows from it is
// done; until then it is read again, since the system does not report the
// same change twice.
void MdnsResponder::Faden::schnittstellen_lesen() {
    nachlesen_ab = Takt::now() + NACHLESEN;
    if (aenderung_melden) {
        aenderung_melden();
    }
    std::vector<Ipv4Schnittstelle> neu;
    try {
        neu = ipv4_schnittstellen(Schnittstellenwahl::multicast);
    } catch (const SystemFehler&) {
        return;
    }
    if (neu != schnittstellen) {
        netze_uebernehmen(std::move(neu), adresse);
    }
    nachlesen_ab.reset();
}

void MdnsResponder::Faden::netze_uebernehmen(std::vector<Ipv4Schnittstelle> neu, Ipv4Adresse neue_adresse) {
    const auto netze = mdns_netze(neu, neue_adresse);
    mitgliedschaften_abgleichen(netze);
    ablauf->netze_setzen(netze, Takt::now());
    schnittstellen = std::move(neu);
    adresse = neue_adresse;
}

// A member on exactly the interfaces of the list, with the address the
// list gives each: the system drops a membership with its interface, so
// one that comes back (under a new index, or the old one) is joined again,
// and Windows keeps a membership by the address it was made with, so an
// interface whose address changed is left and joined anew.
void MdnsResponder::Faden::mitgliedschaften_abgleichen(const std::vector<MdnsNetz>& netze) {
    std::map<std::uint32_t, Ipv4Adresse> gewuenscht;
    for (const MdnsNetz& n : netze) {
        gewuenscht.emplace(n.schnittstelle, n.adresse);
    }
    for (auto m = mitglied.begin(); m != mitglied.end();) {
        const auto g = gewuenscht.find(m->first);
        if (g != gewuenscht.end() && g->second == m->second) {
            ++m;
            continue;
        }
        try {
            socket.multicast_verlassen(MDNS_GRUPPE, m->first, m->second);
        } catch (const SystemFehler&) {
            // Gone with its interface.
        }
        m = mitglied.erase(m);
    }
    for (const auto& [index, adresse] : gewuenscht) {
        if (mitglied.contains(index)) {
            continue;
        }
        try {
            socket.multicast_beitreten(MDNS_GRUPPE, index, adresse);
            mitglied.emplace(index, adresse);
        } catch (const SystemFehler&) {
            // Gone again meanwhile, or refused: tried again at the next change.
        }
    }
    if (beobachter != nullptr) {
        std::vector<Ipv4Adresse> adressen;
        for (const MdnsNetz& n : netze) {
            if (const auto m = mitglied.find(n.schnittstelle); m != mitglied.end() && m->second == n.adresse) {
                adressen.push_back(n.adresse);
            }
        }
        beobachter->schnittstellen_gewaehlt(adressen);
    }
}

bool MdnsResponder::Faden::pakete_lesen(std::vector<char>& puffer) {
    socket.zeitlimit_setzen(0ms);
    for (int i = 0; i < PAKETE_JE_RUNDE; ++i) {
        Endpunkt absender;
        Socket::Empfangsweg weg;
        std::optional<std::size_t> laenge;
        try {
            laenge = socket.empfangen_von(puffer, absender, weg);
        } catch (const SystemFehler&) {
            return true;
        }
        if (!laenge) {
            return false;
        }
        if (const auto h = herkunft(absender, weg)) {
            empfangen({reinterpret_cast<const std::uint8_t*>(puffer.data()), *laenge}, *h);
        }
    }
    return false;
}

void MdnsResponder::Faden::empfangen(std::span<const std::uint8_t> daten, const MdnsHerkunft& herkunft) {
    const std::string label_vorher = ablauf->instanz_label();
    const bool fuer_uns = ablauf->paket_empfangen(daten, herkunft, Takt::now());
    if (beobachter == nullptr) {
        return;
    }
    if (fuer_uns) {
        beobachter->dnssd_anfrage(herkunft.absender.ip);
    }
    if (ablauf->instanz_label() != label_vorher) {
        beobachter->dienstname_gewaehlt(ablauf->instanz_label());
    }
}

// The interface a datagram belongs to, and whether it came to the group.
// RFC 6762 11 (and 5.5 for a query sent to our address): only datagrams
// from a sender on the link they came in on count, so nobody from afar can
// make us send unicast replies to arbitrary addresses. Datagrams from this
// computer's own programs come over loopback and count for the interface of
// the service's address.
std::optional<MdnsHerkunft> MdnsResponder::Faden::herkunft(const Endpunkt& absender,
                                                            const Socket::Empfangsweg& weg) const {
    const Ipv4Adresse von = absender.ip;
    const Ipv4Schnittstelle* passend = nullptr;
    if (von.ist_loopback()) {
        const auto eigene = std::ranges::find(schnittstellen, adresse, &Ipv4Schnittstelle::adresse);
        passend = eigene != schnittstellen.end() ? &*eigene : schnittstellen.empty() ? nullptr : &schnittstellen[0];
    } else {
        // The arrival interface where the system names one of ours; a
        // datagram to one of our own addresses arrives over loopback, and
        // then the sender's subnet tells.
        const bool bekannt =
            std::ranges::any_of(schnittstellen, [&](const auto& s) { return s.index == weg.schnittstelle; });
        for (const Ipv4Schnittstelle& s : schnittstellen) {
            if ((!bekannt || s.index == weg.schnittstelle) && im_netz(s, von)) {
                passend = &s;
                break;
            }
        }
    }
    if (passend == nullptr) {
        return std::nullopt;
    }
    const bool direkt = von.ist_loopback() || (weg.ziel != Ipv4Adresse() && weg.ziel != MDNS_GRUPPE);
    return MdnsHerkunft{absender, passend->index, direkt};
}

std::optional<std::chrono::milliseconds> MdnsResponder::Faden::wartezeit(Takt::time_point jetzt) const {
    const auto termin = ablauf->naechster_termin();
    if (!termin) {
        return std::nullopt;
    }
    if (*termin <= jetzt) {
        return 0ms;
    }
    return std::chrono::ceil<std::chrono::milliseconds>(*termin - jetzt);
}

void MdnsResponder::Faden::senden(const std::vector<Sendung>& sendungen) {
    socket.zeitlimit_setzen(SENDE_LIMIT);
    for (const auto& s : sendungen) {
        try {
            if (!s.ziel) {
                const auto ueber = std::ranges::find(schnittstellen, s.schnittstelle, &Ipv4Schnittstelle::index);
                if (ueber == schnittstellen.end()) {
                    continue; // gone meanwhile
                }
                const std::pair wahl{ueber->index, ueber->adresse};
                if (sendet_ueber != wahl) {
                    socket.multicast_schnittstelle_setzen(ueber->adresse);
                    sendet_ueber = wahl;
                }
            }
            socket.senden_an({reinterpret_cast<const char*>(s.daten.data()), s.daten.size()},
                             s.ziel.value_or(Endpunkt{MDNS_GRUPPE, MDNS_PORT}));
        } catch (const SystemFehler&) {
            continue; // a lost datagram; mDNS repeats what matters
        }
        // The header's flags start at byte 2; probes are queries.
        if (beobachter != nullptr && s.daten.size() > 2 && (s.daten[2] & (DNS_FLAG_ANTWORT >> 8)) != 0) {
            beobachter->dnssd_antwort();
        }
    }
}

} // namespace tarvok
