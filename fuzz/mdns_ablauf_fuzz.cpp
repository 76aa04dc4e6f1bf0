// The responder's decisions, without sockets: the fuzzer plays the network
// (datagrams from neighbours, from their mDNS port or from a resolver's, to
// the group or to our address), the computer's interfaces and the clock;
// every multicast we send comes back to us, as the system's multicast loop
// delivers it. Checked after every step:
//   - every datagram we send parses, and multicast ones fit 9000 bytes;
//   - responses carry only our own records (name, type and data, the
//     address record with the address of the interface it goes out on),
//     with their TTL, a legacy TTL of at most 10 s, or 0 in the goodbye and
//     in the withdrawal of an interface's old address;
//   - multicast responses have ID 0 and no questions, and go out on one of
//     the current interfaces; unicast goes only to someone who asked;
//   - a response, answers and additional records read as one list, holds
//     each record once, and each after the PTR or SRV that points at its
//     name (a client may take an address only for a host named before);
//   - probes ask for our instance name and propose our records;
//   - no record goes to the group on one interface twice within 250 ms as
//     an answer (probe defence; 1 s otherwise);
//   - our own packets coming back never rename us;
//   - nothing is due at the time just handled (the thread would spin);
//   - after the goodbye nothing is sent.
//
// Input: a sequence of steps, each starting with one byte:
//   b % 8 == 0      the clock moves (b / 8) * 10 ms
//   b % 8 == 1      the clock moves by the next two bytes in ms
//   b % 8 == 2..5   a datagram from sender b % 8 - 2, to our address if
//                   b / 8 is odd, else to the group; two length bytes, then
//                   the datagram
//   b % 8 == 6      the clock moves to the next due time
//   b % 8 == 7      the service is withdrawn if b / 8 == 31, the interfaces
//                   change to set (next byte) % 6 of NETZE if b / 8 == 30,
//                   else as 6

#include "discovery/mdns_ablauf.hpp"
#include "discovery/mdns_eintraege.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <span>
#include <tuple>

using namespace tarvok;
using namespace std::chrono_literals;

namespace {

using Zeit = MdnsAblauf::Zeit;

void pruefen(bool bedingung) {
    if (!bedingung) {
        __builtin_trap();
    }
}

const Endpunkt WIR{"10.77.0.1", MDNS_PORT};
const std::array<Endpunkt, 4> ABSENDER = {{
    {"10.77.0.2", MDNS_PORT},
    {"10.77.0.3", MDNS_PORT},
    {"10.77.0.2", 40000}, // a plain resolver: legacy unicast
    {"127.0.0.1", 53000},
}};

// The interfaces the fuzzer moves between: the test LAN, a new lease on
// it, none, a second one beside it, and the LAN's adapter made anew.
const std::array<std::vector<MdnsNetz>, 6> NETZE = {{
    {{1, Ipv4Adresse(0x0A4D0001)}},
    {{1, Ipv4Adresse(0x0A4D0009)}},
    {},
    {{1, Ipv4Adresse(0x0A4D0001)}, {2, Ipv4Adresse(0xC0A80105)}},
    {{7, Ipv4Adresse(0x0A4D0001)}},
    {{2, Ipv4Adresse(0xC0A80105)}},
}};

// e is a PTR or an SRV that points at name.
bool zeigt_auf(const MdnsEintrag& e, const DnsName& name) {
    std::span<const std::uint8_t> ziel(e.rdata);
    if (e.typ == dns_typ::SRV && ziel.size() > 6) {
        ziel = ziel.subspan(6);
    } else if (e.typ != dns_typ::PTR) {
        return false;
    }
    return rdata_gleich(dns_typ::PTR, ziel, name_als_bytes(name));
}

void reihenfolge_pruefen(const MdnsNachricht& n) {
    std::vector<const MdnsEintrag*> liste;
    for (const auto* abschnitt : {&n.antworten, &n.zusaetzlich}) {
        for (const auto& e : *abschnitt) {
            liste.push_back(&e);
        }
    }
    for (std::size_t i = 0; i < liste.size(); ++i) {
        for (std::size_t j = i + 1; j < liste.size(); ++j) {
            const MdnsEintrag& frueher = *liste[i];
            const MdnsEintrag& spaeter = *liste[j];
            pruefen(!(frueher.typ == spaeter.typ && namen_gleich(frueher.name, spaeter.name) &&
                      rdata_gleich(frueher.typ, frueher.rdata, spaeter.rdata)));
            pruefen(!zeigt_auf(spaeter, frueher.name));
        }
    }
}

bool ist_adresse_von(const std::vector<MdnsNetz>& netze, std::uint32_t schnittstelle, Ipv4Adresse adresse) {
    return std::ranges::any_of(netze, [&](const MdnsNetz& n) {
        return n.schnittstelle == schnittstelle && n.adresse == adresse;
    });
}

const DienstBeschreibung DIENST{
    .typ = "_withrottle._tcp.local.",
    .name = "TARVOK-Selbsttest._withrottle._tcp.local.",
    .server = "tarvokpc.local.",
    .adresse = Ipv4Adresse(0x0A4D0001),
    .port = 12090,
    .eigenschaften = {{"version", "2.0"}, {"description", "TARVOK Selbsttest fuer Bausatzempfaenger"}},
};

struct Lauf {
    MdnsAblauf ablauf;
    DienstNamen namen = dienst_namen(DIENST);
    Zeit jetzt;
    bool abgemeldet = false;
    std::vector<MdnsNetz> netze = NETZE[0];
    // Interface and record -> last multicast as an answer.
    std::map<std::tuple<std::uint32_t, std::uint16_t, std::string>, Zeit> zuletzt;

    explicit Lauf(Zeit start) : ablauf(DIENST, NETZE[0], start, 7), jetzt(start) {}

    // Our records under the current instance name.
    std::vector<VeroeffentlichterEintrag> eigene;
    std::string eigene_label;

    // Ours, the address record of any address it ever had; a withdrawn
    // address (see antwort_pruefen) is checked by its TTL.
    const MdnsEintrag* eigener(const MdnsEintrag& e) const {
        for (const auto& v : eigene) {
            const bool adresse = e.typ == dns_typ::A && v.eintrag.typ == dns_typ::A && e.rdata.size() == 4;
            if (v.eintrag.typ == e.typ && namen_gleich(v.eintrag.name, e.name) &&
                (adresse || rdata_gleich(e.typ, v.eintrag.rdata, e.rdata))) {
                return &v.eintrag;
            }
        }
        return nullptr;
    }

    static Ipv4Adresse als_adresse(const std::vector<std::uint8_t>& r) {
        return Ipv4Adresse(static_cast<std::uint32_t>(r[0]) << 24 | static_cast<std::uint32_t>(r[1]) << 16 |
                           static_cast<std::uint32_t>(r[2]) << 8 | r[3]);
    }

    void antwort_pruefen(const MdnsNachricht& n, const Sendung& s, bool goodbye) {
        const bool legacy = s.ziel && s.ziel->port != MDNS_PORT;
        // A legacy reply echoes the resolver's RD bit.
        pruefen((n.flags & ~DNS_FLAG_REKURSION) == (DNS_FLAG_ANTWORT | DNS_FLAG_AUTORITATIV));
        pruefen(legacy || n.flags == (DNS_FLAG_ANTWORT | DNS_FLAG_AUTORITATIV));
        if (!s.ziel) {
            pruefen(n.id == 0 && n.fragen.empty());
            pruefen(s.daten.size() <= 9000);
        }
        pruefen(n.autoritaet.empty());
        reihenfolge_pruefen(n);
        for (const auto* abschnitt : {&n.antworten, &n.zusaetzlich}) {
            for (const auto& e : *abschnitt) {
                const MdnsEintrag* unserer = eigener(e);
                pruefen(unserer != nullptr);
                pruefen(e.klasse == DNS_KLASSE_IN);
                const bool aktuelle_adresse =
                    e.typ != dns_typ::A || ist_adresse_von(netze, s.schnittstelle, als_adresse(e.rdata));
                if (goodbye || !aktuelle_adresse) {
                    pruefen(e.ttl == 0 && (goodbye || s.ziel == std::nullopt));
                } else if (legacy) {
                    pruefen(e.ttl <= 10 && !e.cache_leeren);
                } else {
                    pruefen(e.ttl == unserer->ttl && e.cache_leeren == unserer->cache_leeren);
                }
                if (!s.ziel && !goodbye && aktuelle_adresse && abschnitt == &n.antworten) {
                    const auto schluessel = std::tuple{s.schnittstelle, e.typ, name_als_text(e.name)};
                    if (const auto z = zuletzt.find(schluessel); z != zuletzt.end()) {
                        pruefen(jetzt - z->second >= 250ms);
                    }
                    zuletzt[schluessel] = jetzt;
                }
            }
        }
    }

    void probe_pruefen(const MdnsNachricht& n, const Sendung& s) {
        pruefen(!s.ziel);
        pruefen(n.fragen.size() == 1);
        pruefen(n.fragen[0].typ == dns_typ::ANY && n.fragen[0].unicast_antwort);
        pruefen(namen_gleich(n.fragen[0].name, instanz_name(namen, ablauf.instanz_label())));
        pruefen(!n.autoritaet.empty());
        for (const auto& e : n.autoritaet) {
            pruefen(eigener(e) != nullptr);
        }
    }

    void senden_pruefen(const std::vector<Sendung>& sendungen, bool goodbye = false) {
        pruefen(!abgemeldet || sendungen.empty());
        if (sendungen.empty()) {
            return;
        }
        if (eigene_label != ablauf.instanz_label()) {
            eigene_label = ablauf.instanz_label();
            eigene = dienst_eintraege(DIENST, namen, eigene_label);
        }
        for (const auto& s : sendungen) {
            const auto n = mdns_nachricht_lesen(s.daten);
            pruefen(n.has_value());
            if (s.ziel) {
                pruefen(std::find(ABSENDER.begin(), ABSENDER.end(), *s.ziel) != ABSENDER.end());
            } else {
                pruefen(std::ranges::any_of(netze,
                                            [&](const MdnsNetz& x) { return x.schnittstelle == s.schnittstelle; }));
            }
            if (n->ist_antwort()) {
                antwort_pruefen(*n, s, goodbye);
            } else {
                probe_pruefen(*n, s);
            }
        }
        // Our multicast comes back through the loop; it is never a conflict.
        for (const auto& s : sendungen) {
            if (!s.ziel && !goodbye) {
                const std::string label = ablauf.instanz_label();
                ablauf.paket_empfangen(s.daten, {WIR, s.schnittstelle}, jetzt);
                pruefen(ablauf.instanz_label() == label);
            }
        }
    }

    void abholen() {
        senden_pruefen(ablauf.faellige_sendungen(jetzt));
        if (const auto termin = ablauf.naechster_termin()) {
            pruefen(*termin > jetzt);
        }
    }

    void zum_naechsten_termin() {
        if (const auto termin = ablauf.naechster_termin()) {
            jetzt = std::max(jetzt, *termin);
        }
        abholen();
    }

    void netze_setzen(std::size_t nummer) {
        netze = NETZE[nummer % NETZE.size()];
        ablauf.netze_setzen(netze, jetzt);
        abholen();
    }

    // A datagram from a neighbour, on the first current interface.
    void empfangen(std::span<const std::uint8_t> datagramm, const Endpunkt& von, bool direkt) {
        const std::uint32_t schnittstelle = netze.empty() ? 1 : netze.front().schnittstelle;
        ablauf.paket_empfangen(datagramm, {von, schnittstelle, direkt}, jetzt);
        abholen();
    }

    void abmelden() {
        if (abgemeldet) {
            return;
        }
        const auto goodbye = ablauf.abmelden();
        senden_pruefen(goodbye, true);
        abgemeldet = true;
        pruefen(!ablauf.naechster_termin());
    }
};

std::uint16_t zwei_bytes(std::span<const std::uint8_t>& rest) {
    std::uint16_t w = 0;
    for (int i = 0; i < 2 && !rest.empty(); ++i) {
        w = static_cast<std::uint16_t>((w << 8) | rest.front());
        rest = rest.subspan(1);
    }
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    Lauf lauf(Zeit{} + std::chrono::hours(1));
    std::span<const std::uint8_t> rest(daten, groesse);
    while (!rest.empty()) {
        const std::uint8_t b = rest.front();
        rest = rest.subspan(1);
        switch (b % 8) {
        case 0:
            lauf.jetzt += std::chrono::milliseconds((b / 8) * 10);
            lauf.abholen();
            break;
        case 1:
            lauf.jetzt += std::chrono::milliseconds(zwei_bytes(rest));
            lauf.abholen();
            break;
        case 2:
        case 3:
        case 4:
        case 5: {
            const std::size_t laenge = std::min<std::size_t>(zwei_bytes(rest), rest.size());
            lauf.empfangen(rest.first(laenge), ABSENDER[b % 8 - 2], (b / 8) % 2 == 1);
            rest = rest.subspan(laenge);
            break;
        }
        default:
            if (b == 7 + 8 * 31) {
                lauf.abmelden();
            } else if (b == 7 + 8 * 30 && !rest.empty()) {
                const std::uint8_t nummer = rest.front();
                rest = rest.subspan(1);
                lauf.netze_setzen(nummer);
            } else {
                lauf.zum_naechsten_termin();
            }
        }
    }
    return 0;
}
