#include "discovery/mdns_ablauf.hpp"

#include <algorithm>
#include <array>
#include <iterator>

namespace tarvok {

using namespace std::chrono_literals;

namespace {

constexpr int PROBEN = 3;
constexpr auto PROBEN_ABSTAND = 250ms;
constexpr auto VERLOREN_WARTEN = 1s;   // after losing a simultaneous probe
constexpr auto KONFLIKT_FENSTER = 10s; // 15 conflicts in here slow probing down
constexpr std::size_t KONFLIKTE_BREMSE = 15;
constexpr auto GEBREMST_WARTEN = 5s;
// The announcements once the name is ours: at once, then with the gap
// doubling from one second (RFC 6762 8.3).
constexpr std::array ANKUENDIGUNGEN{0s, 1s, 3s};
constexpr auto MULTICAST_ABSTAND = 1s;    // per record
constexpr auto PROBE_ANTWORT_ABSTAND = 250ms;
// QU is honoured while our last multicast of a record is younger than its
// TTL divided by this (RFC 6762 5.4).
constexpr int QU_FRISCH_TTL_TEILER = 4;
// A known answer suppresses ours while it has at least our TTL divided by
// this left (RFC 6762 7.1).
constexpr std::uint32_t BEKANNT_TTL_TEILER = 2;
constexpr std::uint32_t LEGACY_TTL = 10;
// A flood of truncated queries must not grow without bound.
constexpr std::size_t MAX_AUFGESCHOBEN = 16;
constexpr std::size_t MAX_FRAGEN = 64;
constexpr std::size_t MAX_BEKANNTE = 512;

// A random wait of von to bis, as RFC 6762 asks for where several hosts
// would otherwise act in step.
struct Zufallswarten {
    std::chrono::milliseconds von;
    std::chrono::milliseconds bis;
};
// Before the first probe of a name (8.1).
constexpr Zufallswarten PROBEN_VORLAUF{0ms, 250ms};
// A shared answer, which other responders may be about to send too (6).
constexpr Zufallswarten GETEILTE_ANTWORT_WARTEN{20ms, 120ms};
// A truncated query, for the packets with the rest of its known answers
// (7.2).
constexpr Zufallswarten ABGESCHNITTEN_WARTEN{400ms, 500ms};

std::chrono::milliseconds zufaellig(std::mt19937& zufall, const Zufallswarten& warten) {
    return std::chrono::milliseconds(std::uniform_int_distribution<int>(static_cast<int>(warten.von.count()),
                                                                        static_cast<int>(warten.bis.count()))(zufall));
}

bool enthaelt(const std::vector<std::size_t>& liste, std::size_t wert) {
    return std::ranges::find(liste, wert) != liste.end();
}

void einfuegen(std::vector<std::size_t>& liste, std::size_t wert) {
    if (!enthaelt(liste, wert)) {
        liste.push_back(wert);
    }
}

template <class T>
void begrenzt_anhaengen(std::vector<T>& ziel, const std::vector<T>& neu, std::size_t grenze) {
    for (const auto& x : neu) {
        if (ziel.size() >= grenze) {
            return;
        }
        ziel.push_back(x);
    }
}

// The order RFC 6762 8.2 compares proposed records in.
int eintrag_vergleichen(const MdnsEintrag& a, const MdnsEintrag& b) {
    if (a.klasse != b.klasse) {
        return a.klasse < b.klasse ? -1 : 1;
    }
    if (a.typ != b.typ) {
        return a.typ < b.typ ? -1 : 1;
    }
    const auto r = std::lexicographical_compare_three_way(a.rdata.begin(), a.rdata.end(), b.rdata.begin(),
                                                          b.rdata.end());
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

} // namespace

MdnsAblauf::MdnsAblauf(const DienstBeschreibung& dienst, std::vector<MdnsNetz> netze, Zeit jetzt,
                       std::uint32_t zufall_saat)
    : dienst_(dienst), namen_(dienst_namen(dienst)), label_(namen_.instanz), zufall_(zufall_saat) {
    eintraege_ = dienst_eintraege(dienst_, namen_, label_);
    for (const MdnsNetz& n : netze) {
        netze_.push_back({n, std::vector<Zustand>(E_ANZAHL)});
    }
    proben_beginnen(jetzt + zufaellig(zufall_, PROBEN_VORLAUF));
}

void MdnsAblauf::proben_beginnen(Zeit ab) {
    phase_ = Phase::proben;
    proben_gesendet_ = 0;
    naechster_schritt_ = ab;
    ankuendigungen_.clear();
    aufgeschoben_.clear();
    for (auto& n : netze_) {
        for (auto& z : n.zustand) {
            z.faellig.reset();
        }
    }
    bekannt_gemacht_ = false;
}

void MdnsAblauf::netze_setzen(std::vector<MdnsNetz> netze, Zeit jetzt) {
    const bool zu_verabschieden = bekannt_gemacht_ && phase_ != Phase::abgemeldet;
    for (const Netz& n : netze_) {
        if (zu_verabschieden && std::ranges::none_of(netze, [&](const MdnsNetz& x) {
                return x.schnittstelle == n.netz.schnittstelle;
            })) {
            verschwunden_[n.netz.schnittstelle] = n.netz.adresse;
        }
    }
    std::vector<Netz> neu;
    bool anderes_netz = false;
    for (const MdnsNetz& n : netze) {
        Netz* bisher = netz(n.schnittstelle);
        if (bisher != nullptr && bisher->netz == n) {
            neu.push_back(std::move(*bisher));
            continue;
        }
        // The interface had another address before, now or before it lost
        // its last one (an address is often removed before the next is
        // added): caches on its link hold the old address, no longer ours.
        std::optional<Ipv4Adresse> alt;
        if (bisher != nullptr) {
            alt = bisher->netz.adresse;
        } else if (const auto v = verschwunden_.find(n.schnittstelle); v != verschwunden_.end()) {
            alt = v->second;
        }
        verschwunden_.erase(n.schnittstelle);
        if (zu_verabschieden && alt && *alt != n.adresse) {
            const Netz frueher{{n.schnittstelle, *alt}, {}};
            ausgang_.push_back({mdns_nachricht_schreiben(goodbye({E_A}, frueher)), std::nullopt, n.schnittstelle});
        }
        neu.push_back({n, std::vector<Zustand>(E_ANZAHL)});
        anderes_netz = true;
    }
    netze_ = std::move(neu);
    std::erase_if(aufgeschoben_, [this](const Aufgeschoben& a) { return netz(a.herkunft.schnittstelle) == nullptr; });
    if (anderes_netz && phase_ != Phase::abgemeldet) {
        // The name stays ours where it was announced: the goodbye at the
        // end is still owed.
        const bool bekannt = bekannt_gemacht_;
        proben_beginnen(jetzt + zufaellig(zufall_, PROBEN_VORLAUF));
        bekannt_gemacht_ = bekannt;
    }
}

MdnsAblauf::Netz* MdnsAblauf::netz(std::uint32_t schnittstelle) {
    const auto n = std::ranges::find(netze_, schnittstelle, [](const Netz& x) { return x.netz.schnittstelle; });
    return n == netze_.end() ? nullptr : &*n;
}

MdnsEintrag MdnsAblauf::eintrag(std::size_t i, const Netz& netz) const {
    MdnsEintrag e = eintraege_[i].eintrag;
    if (i == E_A) {
        e.rdata = rdata_a(netz.netz.adresse);
    }
    return e;
}

bool MdnsAblauf::paket_empfangen(std::span<const std::uint8_t> daten, const MdnsHerkunft& herkunft, Zeit jetzt) {
    const auto n = mdns_nachricht_lesen(daten);
    if (!n) {
        return false;
    }
    // Asked before handling it: a conflict in it may rename the instance.
    const bool fuer_uns = fragt_nach_dienst(*n);
    nachricht_empfangen(*n, herkunft, jetzt);
    return fuer_uns;
}

bool MdnsAblauf::fragt_nach_dienst(const MdnsNachricht& n) const {
    if (n.ist_antwort() || n.opcode() != 0 || !n.autoritaet.empty()) {
        return false;
    }
    const DnsName instanz = instanz_name(namen_, label_);
    return std::ranges::any_of(n.fragen, [&](const MdnsFrage& f) {
        return namen_gleich(f.name, namen_.typ) || namen_gleich(f.name, instanz);
    });
}

void MdnsAblauf::nachricht_empfangen(const MdnsNachricht& n, const MdnsHerkunft& herkunft, Zeit jetzt) {
    if (phase_ == Phase::abgemeldet || n.opcode() != 0 || n.rcode() != 0) {
        return;
    }
    if (n.ist_antwort()) {
        // Responses from any other port are not mDNS (RFC 6762 6).
        if (herkunft.absender.port == MDNS_PORT) {
            antwort_empfangen(n, jetzt);
        }
        return;
    }
    anfrage_empfangen(n, herkunft, jetzt);
}

void MdnsAblauf::anfrage_empfangen(const MdnsNachricht& n, const MdnsHerkunft& herkunft, Zeit jetzt) {
    if (netz(herkunft.schnittstelle) == nullptr) {
        return;
    }
    if (phase_ == Phase::proben) {
        gleichzeitige_probe_pruefen(n, jetzt);
        return;
    }
    if (herkunft.absender.port != MDNS_PORT) {
        legacy_beantworten(herkunft, n);
        return;
    }
    const auto probe = probe_vergleichen(n);
    if (probe == 0) {
        return; // our own probe come back, or a claim of exactly our data
    }
    for (auto& a : aufgeschoben_) {
        if (a.herkunft.absender == herkunft.absender) {
            begrenzt_anhaengen(a.fragen, n.fragen, MAX_FRAGEN);
            begrenzt_anhaengen(a.bekannte, n.antworten, MAX_BEKANNTE);
            if (n.abgeschnitten()) {
                a.bis = std::max(a.bis, jetzt + zufaellig(zufall_, ABGESCHNITTEN_WARTEN));
            }
            return;
        }
    }
    // Under a flood of truncated queries the rest is answered without
    // waiting for more known answers: a few extra records, nobody ignored.
    if (n.abgeschnitten() && aufgeschoben_.size() < MAX_AUFGESCHOBEN) {
        Aufgeschoben a{herkunft, {}, {}, jetzt + zufaellig(zufall_, ABGESCHNITTEN_WARTEN)};
        begrenzt_anhaengen(a.fragen, n.fragen, MAX_FRAGEN);
        begrenzt_anhaengen(a.bekannte, n.antworten, MAX_BEKANNTE);
        aufgeschoben_.push_back(std::move(a));
        return;
    }
    beantworten(herkunft, n, probe ? Anlass::probe : Anlass::anfrage, jetzt);
}

void MdnsAblauf::beantworten(const MdnsHerkunft& herkunft, const MdnsNachricht& n, Anlass anlass, Zeit jetzt) {
    Netz& nz = *netz(herkunft.schnittstelle);
    std::vector<std::size_t> unicast;
    std::vector<std::size_t> multicast;
    bool geteilt = false;
    for (const auto& frage : n.fragen) {
        const auto gefunden = treffer(frage, n.antworten, nz);
        // QU is honoured only while the querier's neighbours have the
        // records fresh from us (RFC 6762 5.4); otherwise all should hear
        // it. A question sent to our own address gets its answer back the
        // same way (5.5): its sender may not even listen to the group.
        const bool per_unicast =
            herkunft.direkt || (frage.unicast_antwort && std::ranges::all_of(gefunden, [&](std::size_t i) {
                                    const auto& z = nz.zustand[i].zuletzt_multicast;
                                    return z && jetzt - *z < std::chrono::seconds(eintraege_[i].eintrag.ttl) /
                                                                 QU_FRISCH_TTL_TEILER;
                                }));
        for (const std::size_t i : gefunden) {
            einfuegen(per_unicast ? unicast : multicast, i);
            geteilt = geteilt || (!per_unicast && !eintraege_[i].eintrag.cache_leeren);
        }
    }
    if (!unicast.empty()) {
        ausgang_.push_back({mdns_nachricht_schreiben(antwort_nachricht(abschnitte(std::move(unicast), Leser::mdns), nz)),
                            herkunft.absender, nz.netz.schnittstelle});
        bekannt_gemacht_ = true;
    }
    // Unique answers go at once; shared ones wait so that several responders
    // do not collide.
    const auto verzoegerung =
        (geteilt && anlass == Anlass::anfrage) ? zufaellig(zufall_, GETEILTE_ANTWORT_WARTEN) : 0ms;
    const auto abstand = anlass == Anlass::probe ? PROBE_ANTWORT_ABSTAND : MULTICAST_ABSTAND;
    for (const std::size_t i : multicast) {
        multicast_planen(nz, i, jetzt + verzoegerung, abstand);
    }
}

void MdnsAblauf::legacy_beantworten(const MdnsHerkunft& herkunft, const MdnsNachricht& n) {
    const Netz& nz = *netz(herkunft.schnittstelle);
    std::vector<std::size_t> antworten;
    for (const auto& frage : n.fragen) {
        for (const std::size_t i : treffer(frage, n.antworten, nz)) {
            einfuegen(antworten, i);
        }
    }
    if (antworten.empty()) {
        return;
    }
    // A plain DNS resolver: ID and questions echoed, short TTLs, and no
    // cache-flush bit, which it would read as part of the class (RFC 6762 6.7).
    MdnsNachricht r = antwort_nachricht(abschnitte(std::move(antworten), Leser::resolver), nz);
    r.id = n.id;
    r.flags = static_cast<std::uint16_t>(r.flags | (n.flags & DNS_FLAG_REKURSION));
    r.fragen = n.fragen;
    for (auto* abschnitt : {&r.antworten, &r.zusaetzlich}) {
        for (auto& e : *abschnitt) {
            e.ttl = std::min(e.ttl, LEGACY_TTL);
            e.cache_leeren = false;
        }
    }
    ausgang_.push_back({mdns_nachricht_schreiben(r), herkunft.absender, nz.netz.schnittstelle});
    bekannt_gemacht_ = true;
}

std::vector<std::size_t> MdnsAblauf::treffer(const MdnsFrage& frage, const std::vector<MdnsEintrag>& bekannte,
                                             const Netz& netz) const {
    std::vector<std::size_t> gefunden;
    if (frage.klasse != DNS_KLASSE_IN && frage.klasse != DNS_KLASSE_ANY) {
        return gefunden;
    }
    for (std::size_t i = 0; i < eintraege_.size(); ++i) {
        const VeroeffentlichterEintrag& v = eintraege_[i];
        if (!namen_gleich(frage.name, v.eintrag.name)) {
            continue;
        }
        // An NSEC goes along as an additional record, and is an answer when
        // asked for by its type; the instance's also when the question asks
        // for a type the instance does not have.
        const bool fehlt = frage.typ != dns_typ::ANY && std::ranges::none_of(eintraege_, [&](const auto& w) {
                               return w.eintrag.typ == frage.typ && namen_gleich(w.eintrag.name, frage.name);
                           });
        const bool typ_passt = frage.typ == dns_typ::ANY ? v.eintrag.typ != dns_typ::NSEC
                                                         : frage.typ == v.eintrag.typ || (v.verneint && fehlt);
        if (!typ_passt) {
            continue;
        }
        // Known-answer suppression (RFC 6762 7.1): the querier has it with
        // at least half its lifetime left.
        const MdnsEintrag e = eintrag(i, netz);
        const bool bekannt = std::ranges::any_of(bekannte, [&](const MdnsEintrag& k) {
            return k.typ == e.typ && k.klasse == e.klasse && k.ttl >= e.ttl / BEKANNT_TTL_TEILER &&
                   namen_gleich(k.name, e.name) && rdata_gleich(e.typ, k.rdata, e.rdata);
        });
        if (!bekannt) {
            gefunden.push_back(i);
        }
    }
    return gefunden;
}

std::vector<std::size_t> MdnsAblauf::zusaetze(const std::vector<std::size_t>& antworten) const {
    std::vector<std::size_t> ergebnis;
    for (const std::size_t i : antworten) {
        for (const std::size_t z : eintraege_[i].zusaetze) {
            if (!enthaelt(antworten, z)) {
                einfuegen(ergebnis, z);
            }
        }
    }
    return ergebnis;
}

MdnsAblauf::Abschnitte MdnsAblauf::abschnitte(std::vector<std::size_t> antworten, Leser leser) const {
    std::ranges::sort(antworten);
    Abschnitte a{antworten, zusaetze(antworten)};
    const auto genannt = [this](std::size_t von, std::size_t i) { return enthaelt(eintraege_[von].nennt, i); };
    if (leser == Leser::mdns) {
        // An mDNS querier does not care which section an answer comes in
        // (RFC 6762 6), and RFC 6763 12.1 has the A among a PTR answer's
        // additional records anyway: there it goes, behind the SRV, and the
        // answer section keeps to records that answer a question.
        for (const std::size_t i : antworten) {
            if (std::ranges::any_of(a.zusaetzlich, [&](std::size_t z) { return genannt(z, i); })) {
                std::erase(a.antworten, i);
                a.zusaetzlich.push_back(i);
            }
        }
    } else {
        // The resolver's answers stay where it looks for them, and what
        // points at them moves ahead. From the last number back, so that a
        // record moved up has its own turn.
        for (std::size_t i = eintraege_.size(); i-- > 0;) {
            if (!enthaelt(a.antworten, i)) {
                continue;
            }
            const auto vor = std::stable_partition(a.zusaetzlich.begin(), a.zusaetzlich.end(),
                                                   [&](std::size_t z) { return !genannt(z, i); });
            a.antworten.insert(a.antworten.end(), vor, a.zusaetzlich.end());
            a.zusaetzlich.erase(vor, a.zusaetzlich.end());
        }
    }
    std::ranges::sort(a.antworten);
    std::ranges::sort(a.zusaetzlich);
    return a;
}

MdnsNachricht MdnsAblauf::antwort_nachricht(const Abschnitte& abschnitte, const Netz& netz) const {
    MdnsNachricht r;
    r.flags = DNS_FLAG_ANTWORT | DNS_FLAG_AUTORITATIV;
    for (const std::size_t i : abschnitte.antworten) {
        r.antworten.push_back(eintrag(i, netz));
    }
    for (const std::size_t i : abschnitte.zusaetzlich) {
        r.zusaetzlich.push_back(eintrag(i, netz));
    }
    return r;
}

MdnsNachricht MdnsAblauf::goodbye(const std::vector<std::size_t>& eintraege, const Netz& netz) const {
    MdnsNachricht r = antwort_nachricht({eintraege, {}}, netz);
    for (auto& e : r.antworten) {
        e.ttl = 0;
    }
    return r;
}

void MdnsAblauf::antwort_empfangen(const MdnsNachricht& n, Zeit jetzt) {
    for (const auto* abschnitt : {&n.antworten, &n.autoritaet, &n.zusaetzlich}) {
        if (std::ranges::any_of(*abschnitt, [this](const MdnsEintrag& e) { return ist_konflikt(e); })) {
            konflikt(jetzt);
            return;
        }
    }
}

bool MdnsAblauf::ist_konflikt(const MdnsEintrag& e) const {
    // A goodbye releases a name and never conflicts; a record equal to ours
    // is our own packet come back (or a cache repeating us); malformed data
    // claims nothing.
    if (e.ttl == 0 || e.klasse != DNS_KLASSE_IN || !namen_gleich(e.name, instanz_name(namen_, label_)) ||
        !rdata_wohlgeformt(e.typ, e.rdata) || ist_eigener_eintrag(e)) {
        return false;
    }
    if (phase_ == Phase::proben) {
        // Probing asks for every type (ANY), so any answer with the name
        // holds it (RFC 6762 8.1); but one that comes before our first
        // probe answers an older question, perhaps our own from before.
        return proben_gesendet_ > 0;
    }
    // Published, only a unique record of ours with other data is a
    // conflict (RFC 6762 9); records of types we do not have take nothing.
    return std::ranges::any_of(eintraege_, [&](const VeroeffentlichterEintrag& v) {
        return v.eintrag.cache_leeren && v.eintrag.typ == e.typ && namen_gleich(v.eintrag.name, e.name);
    });
}

bool MdnsAblauf::ist_eigener_eintrag(const MdnsEintrag& e) const {
    return std::ranges::any_of(eintraege_, [&](const VeroeffentlichterEintrag& v) {
        return v.eintrag.typ == e.typ && namen_gleich(v.eintrag.name, e.name) &&
               rdata_gleich(e.typ, v.eintrag.rdata, e.rdata);
    });
}

std::optional<int> MdnsAblauf::probe_vergleichen(const MdnsNachricht& n) const {
    const DnsName instanz = instanz_name(namen_, label_);
    if (std::ranges::none_of(n.fragen, [&](const MdnsFrage& f) { return namen_gleich(f.name, instanz); })) {
        return std::nullopt;
    }
    std::vector<MdnsEintrag> fremd;
    for (const auto& e : n.autoritaet) {
        if (namen_gleich(e.name, instanz) && rdata_wohlgeformt(e.typ, e.rdata)) {
            fremd.push_back(e);
        }
    }
    if (fremd.empty()) {
        return std::nullopt;
    }
    std::vector<MdnsEintrag> eigen{eintraege_[E_SRV].eintrag, eintraege_[E_TXT].eintrag};
    const auto kleiner = [](const MdnsEintrag& a, const MdnsEintrag& b) { return eintrag_vergleichen(a, b) < 0; };
    std::ranges::sort(fremd, kleiner);
    std::ranges::sort(eigen, kleiner);
    for (std::size_t i = 0; i < std::min(fremd.size(), eigen.size()); ++i) {
        if (const int v = eintrag_vergleichen(eigen[i], fremd[i]); v != 0) {
            return v;
        }
    }
    return eigen.size() == fremd.size() ? 0 : eigen.size() < fremd.size() ? -1 : 1;
}

void MdnsAblauf::gleichzeitige_probe_pruefen(const MdnsNachricht& n, Zeit jetzt) {
    // Two hosts probing for the same name at once: the lexicographically
    // later data wins; the loser waits a second and probes again
    // (RFC 6762 8.2), and then meets the winner's announcement.
    if (const auto v = probe_vergleichen(n); v && *v < 0) {
        proben_beginnen(jetzt + VERLOREN_WARTEN);
    }
}

void MdnsAblauf::konflikt(Zeit jetzt) {
    konflikte_.push_back(jetzt);
    while (jetzt - konflikte_.front() > KONFLIKT_FENSTER) {
        konflikte_.pop_front();
    }
    if (phase_ == Phase::proben) {
        // While probing, the name is someone else's: take the next one. Once
        // published, a conflict means probing again (RFC 6762 9), which then
        // meets the other holder's answer if the claim stands.
        ++umbenennungen_;
        label_ = ersatz_label(namen_.instanz, umbenennungen_ + 1);
        eintraege_ = dienst_eintraege(dienst_, namen_, label_);
        for (auto& n : netze_) {
            for (const std::size_t i : {E_INSTANZ_PTR, E_SRV, E_TXT, E_INSTANZ_NSEC}) {
                n.zustand[i] = {};
            }
        }
    }
    const bool gebremst = konflikte_.size() >= KONFLIKTE_BREMSE;
    proben_beginnen(jetzt +
                    (gebremst ? std::chrono::milliseconds(GEBREMST_WARTEN) : zufaellig(zufall_, PROBEN_VORLAUF)));
}

void MdnsAblauf::multicast_planen(Netz& netz, std::size_t i, Zeit frueheste, std::chrono::milliseconds abstand) {
    Zustand& z = netz.zustand[i];
    Zeit termin = frueheste;
    if (z.zuletzt_multicast) {
        termin = std::max(termin, *z.zuletzt_multicast + abstand);
    }
    z.faellig = z.faellig ? std::min(*z.faellig, termin) : termin;
}

std::vector<Sendung> MdnsAblauf::faellige_sendungen(Zeit jetzt) {
    std::vector<Sendung> aus = std::move(ausgang_);
    ausgang_.clear();
    if (phase_ == Phase::proben && jetzt >= naechster_schritt_) {
        if (proben_gesendet_ < PROBEN) {
            probe_senden(aus);
            ++proben_gesendet_;
            naechster_schritt_ = jetzt + PROBEN_ABSTAND;
        } else {
            // Nobody objected within 250 ms of the last probe: the name is ours.
            phase_ = Phase::veroeffentlicht;
            ankuendigungen_.clear();
            for (const auto nach : ANKUENDIGUNGEN) {
                ankuendigungen_.push_back(jetzt + nach);
            }
        }
    }
    if (phase_ != Phase::veroeffentlicht) {
        return aus;
    }
    for (auto a = aufgeschoben_.begin(); a != aufgeschoben_.end();) {
        if (a->bis <= jetzt) {
            MdnsNachricht gesammelt;
            gesammelt.fragen = std::move(a->fragen);
            gesammelt.antworten = std::move(a->bekannte);
            const MdnsHerkunft herkunft = a->herkunft;
            a = aufgeschoben_.erase(a);
            beantworten(herkunft, gesammelt, Anlass::nachgeholt, jetzt);
        } else {
            ++a;
        }
    }
    while (!ankuendigungen_.empty() && ankuendigungen_.front() <= jetzt) {
        ankuendigungen_.pop_front();
        for (auto& n : netze_) {
            for (std::size_t i = 0; i < eintraege_.size(); ++i) {
                if (eintraege_[i].angekuendigt) {
                    multicast_planen(n, i, jetzt, MULTICAST_ABSTAND);
                }
            }
        }
    }
    multicast_senden(aus, jetzt);
    std::ranges::move(ausgang_, std::back_inserter(aus));
    ausgang_.clear();
    return aus;
}

void MdnsAblauf::probe_senden(std::vector<Sendung>& aus) {
    // QU, so that a defender can answer at once by unicast (RFC 6762 8.1);
    // the proposed records in the authority section for tie-breaking.
    MdnsNachricht p;
    p.fragen.push_back({instanz_name(namen_, label_), dns_typ::ANY, DNS_KLASSE_IN, true});
    for (const std::size_t i : {E_SRV, E_TXT}) {
        MdnsEintrag e = eintraege_[i].eintrag;
        e.cache_leeren = false;
        p.autoritaet.push_back(std::move(e));
    }
    const auto bytes = mdns_nachricht_schreiben(p);
    for (const auto& n : netze_) {
        aus.push_back({bytes, std::nullopt, n.netz.schnittstelle});
    }
}

void MdnsAblauf::multicast_senden(std::vector<Sendung>& aus, Zeit jetzt) {
    for (auto& n : netze_) {
        std::vector<std::size_t> antworten;
        for (std::size_t i = 0; i < n.zustand.size(); ++i) {
            if (n.zustand[i].faellig && *n.zustand[i].faellig <= jetzt) {
                antworten.push_back(i);
                n.zustand[i].faellig.reset();
            }
        }
        if (antworten.empty()) {
            continue;
        }
        // The additional records always go along, even one multicast a
        // moment ago: a simple client takes an address only from a packet
        // that also names the host in an SRV, or from one after it.
        const Abschnitte a = abschnitte(std::move(antworten), Leser::mdns);
        aus.push_back({mdns_nachricht_schreiben(antwort_nachricht(a, n)), std::nullopt, n.netz.schnittstelle});
        for (const auto* abschnitt : {&a.antworten, &a.zusaetzlich}) {
            for (const std::size_t i : *abschnitt) {
                n.zustand[i].zuletzt_multicast = jetzt;
            }
        }
        bekannt_gemacht_ = true;
    }
}

std::optional<MdnsAblauf::Zeit> MdnsAblauf::naechster_termin() const {
    if (phase_ == Phase::abgemeldet) {
        return std::nullopt;
    }
    if (!ausgang_.empty()) {
        return Zeit::min();
    }
    if (phase_ == Phase::proben) {
        return naechster_schritt_;
    }
    std::optional<Zeit> termin;
    const auto frueher = [&](Zeit t) { termin = termin ? std::min(*termin, t) : t; };
    if (!ankuendigungen_.empty()) {
        frueher(ankuendigungen_.front());
    }
    for (const auto& n : netze_) {
        for (const auto& z : n.zustand) {
            if (z.faellig) {
                frueher(*z.faellig);
            }
        }
    }
    for (const auto& a : aufgeschoben_) {
        frueher(a.bis);
    }
    return termin;
}

std::vector<Sendung> MdnsAblauf::abmelden() {
    const bool senden = phase_ != Phase::abgemeldet && bekannt_gemacht_;
    phase_ = Phase::abgemeldet;
    ausgang_.clear();
    aufgeschoben_.clear();
    if (!senden) {
        return {};
    }
    std::vector<std::size_t> alle;
    for (std::size_t i = 0; i < eintraege_.size(); ++i) {
        if (eintraege_[i].angekuendigt) {
            alle.push_back(i);
        }
    }
    std::vector<Sendung> aus;
    for (const auto& n : netze_) {
        aus.push_back({mdns_nachricht_schreiben(goodbye(alle, n)), std::nullopt, n.netz.schnittstelle});
    }
    return aus;
}

} // namespace tarvok
