#pragma once

#include "discovery/dienst_beschreibung.hpp"
#include "discovery/mdns_eintraege.hpp"
#include "discovery/mdns_nachricht.hpp"
#include "discovery/mdns_netze.hpp"
#include "model/programmdaten.hpp" // MDNS_PORT
#include "platform/socket.hpp"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace tarvok {

inline constexpr Ipv4Adresse MDNS_GRUPPE = "224.0.0.251";

// One datagram to send: to the querier, or (no ziel) to the mDNS group on
// the interface schnittstelle.
struct Sendung {
    std::vector<std::uint8_t> daten;
    std::optional<Endpunkt> ziel;
    std::uint32_t schnittstelle = 0;

    bool operator==(const Sendung&) const = default;
};

// How a datagram reached us.
struct MdnsHerkunft {
    Endpunkt absender;
    std::uint32_t schnittstelle = 0; // the interface it belongs to
    // Sent to our own address rather than to the group (RFC 6762 5.5).
    bool direkt = false;
};

// What the responder does for one service, RFC 6762 and 6763, without any
// socket: it is told what arrived and when, and says what to send when.
// The caller sends faellige_sendungen() and calls again at
// naechster_termin(). Not thread-safe: one thread drives it.
//
// Life of the service: probing the instance name (three QU probes 250 ms
// apart after a random 0-250 ms wait), then published (announced at once,
// after 1 s and after 3 s; questions answered; the name defended), finally
// withdrawn (goodbye). A conflict while probing renames the instance
// ("Name (2)", ...) and probes again; one after publishing starts probing
// again.
//
// The service lives on every interface it is given (MdnsNetz): probes,
// announcements and the goodbye go to each, a question is answered on the
// interface it came from, and each interface has its own address record
// and its own once-a-second limit. A new interface or address is another
// network, where the name may be taken: the name is probed again and then
// announced (RFC 6762 8, 13).
//
// The host name is the computer's, which its own mDNS stack (Windows,
// Avahi) may publish with the same or further addresses. We therefore
// neither probe nor defend it: we only answer for its A record with our
// address. The instance name is what we own.
class MdnsAblauf {
public:
    using Zeit = std::chrono::steady_clock::time_point;

    // Throws std::invalid_argument for names that do not fit DNS.
    MdnsAblauf(const DienstBeschreibung& dienst, std::vector<MdnsNetz> netze, Zeit jetzt, std::uint32_t zufall_saat);

    // One received datagram; malformed ones are dropped, and so are
    // questions from an interface we do not serve. True if it was a query
    // that asks for our service (fragt_nach_dienst).
    bool paket_empfangen(std::span<const std::uint8_t> daten, const MdnsHerkunft& herkunft, Zeit jetzt);
    void nachricht_empfangen(const MdnsNachricht& nachricht, const MdnsHerkunft& herkunft, Zeit jetzt);

    // The interfaces now, each once. Nothing more is sent on those that
    // are gone; where an interface's address changed (also by way of
    // having none for a while), the old address record gets a goodbye
    // there; a new interface or address starts probing again.
    void netze_setzen(std::vector<MdnsNetz> netze, Zeit jetzt);

    // A query (not a probe, which claims a name rather than looking for
    // one) with a question for our service type or current instance name.
    bool fragt_nach_dienst(const MdnsNachricht& nachricht) const;

    // Everything due at jetzt, in sending order.
    std::vector<Sendung> faellige_sendungen(Zeit jetzt);
    // When faellige_sendungen has something next (possibly already past);
    // nothing once withdrawn.
    std::optional<Zeit> naechster_termin() const;

    // The goodbye (every record with TTL 0) if anything of the service was
    // sent; afterwards nothing is sent or answered any more. It goes at
    // once, whatever was sent just before.
    std::vector<Sendung> abmelden();

    // The instance label currently probed or published.
    const std::string& instanz_label() const { return label_; }
    bool veroeffentlicht() const { return phase_ == Phase::veroeffentlicht; }

private:
    enum class Phase { proben, veroeffentlicht, abgemeldet };

    // A record's multicast state on one interface.
    struct Zustand {
        std::optional<Zeit> zuletzt_multicast;
        std::optional<Zeit> faellig; // planned multicast
    };

    struct Netz {
        MdnsNetz netz;
        std::vector<Zustand> zustand; // per record
    };

    // A truncated query waits for the rest of its known answers.
    struct Aufgeschoben {
        MdnsHerkunft herkunft;
        std::vector<MdnsFrage> fragen;
        std::vector<MdnsEintrag> bekannte;
        Zeit bis;
    };

    void anfrage_empfangen(const MdnsNachricht& n, const MdnsHerkunft& herkunft, Zeit jetzt);
    void antwort_empfangen(const MdnsNachricht& n, Zeit jetzt);
    // Why we answer: a query waits 20-120 ms for shared answers, a probe is
    // answered at once and may be answered every 250 ms, a truncated query
    // has already waited 400-500 ms for its known answers.
    enum class Anlass { anfrage, probe, nachgeholt };
    void beantworten(const MdnsHerkunft& herkunft, const MdnsNachricht& n, Anlass anlass, Zeit jetzt);
    void legacy_beantworten(const MdnsHerkunft& herkunft, const MdnsNachricht& n);
    void gleichzeitige_probe_pruefen(const MdnsNachricht& n, Zeit jetzt);

    Netz* netz(std::uint32_t schnittstelle);
    // Record i as it is published on netz: its own address record.
    MdnsEintrag eintrag(std::size_t i, const Netz& netz) const;
    std::vector<std::size_t> treffer(const MdnsFrage& frage, const std::vector<MdnsEintrag>& bekannte,
                                     const Netz& netz) const;
    // The records of one response by section, each record once and each
    // section in the order of the records' numbers.
    struct Abschnitte {
        std::vector<std::size_t> antworten;
        std::vector<std::size_t> zusaetzlich;
    };
    // Who reads the response: an mDNS querier takes records from every
    // section alike (RFC 6762 6); a plain resolver, asking by legacy
    // unicast, looks for its answers in the answer section.
    enum class Leser { mdns, resolver };
    // The answers with their additional records, every record after the
    // one that points at its name, the two sections read as one list. An
    // answer that an additional record points at (an A, while a PTR answer
    // brings the SRV naming the host) goes behind it among the additional
    // records for an mDNS querier; for a resolver it stays an answer, and
    // the record pointing at it moves ahead of it into the answer section.
    Abschnitte abschnitte(std::vector<std::size_t> antworten, Leser leser) const;
    std::vector<std::size_t> zusaetze(const std::vector<std::size_t>& antworten) const;
    MdnsNachricht antwort_nachricht(const Abschnitte& abschnitte, const Netz& netz) const;
    MdnsNachricht goodbye(const std::vector<std::size_t>& eintraege, const Netz& netz) const;
    // Our proposed records among authority records: -1 ours sort first,
    // 0 equal, 1 theirs sort first; nothing if the query does not probe
    // our instance name.
    std::optional<int> probe_vergleichen(const MdnsNachricht& n) const;
    bool ist_eigener_eintrag(const MdnsEintrag& e) const;
    // A record of another host's that claims our instance name.
    bool ist_konflikt(const MdnsEintrag& e) const;

    void konflikt(Zeit jetzt);
    void proben_beginnen(Zeit ab);
    void probe_senden(std::vector<Sendung>& aus);
    void multicast_planen(Netz& netz, std::size_t nummer, Zeit frueheste, std::chrono::milliseconds abstand);
    void multicast_senden(std::vector<Sendung>& aus, Zeit jetzt);

    DienstBeschreibung dienst_;
    DienstNamen namen_;
    std::string label_;
    int umbenennungen_ = 0;
    std::vector<VeroeffentlichterEintrag> eintraege_;
    std::vector<Netz> netze_;
    // Interfaces that lost their last address while our address record
    // was out there, with that address: if one comes back with another,
    // the old one gets its goodbye then.
    std::map<std::uint32_t, Ipv4Adresse> verschwunden_;

    Phase phase_ = Phase::proben;
    int proben_gesendet_ = 0;
    Zeit naechster_schritt_; // next probe, or the end of probing
    std::deque<Zeit> ankuendigungen_;
    std::deque<Zeit> konflikte_; // the last ten seconds
    std::vector<Aufgeschoben> aufgeschoben_;
    std::vector<Sendung> ausgang_; // unicast replies, sent at the next call
    bool bekannt_gemacht_ = false; // something of the current name left us

    std::mt19937 zufall_;
};

} // namespace tarvok
