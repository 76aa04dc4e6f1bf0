#include "discovery/mdns_ablauf.hpp"
#include "mdns_hilfen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <span>

using namespace std::chrono;
using namespace std::chrono_literals;
using namespace tarvok;

namespace {

using Zeit = MdnsAblauf::Zeit;
const Zeit T0 = Zeit{} + hours(1);

const Endpunkt NACHBAR{"10.77.0.2", 5353};
const Endpunkt WIR{"10.77.0.1", 5353};
// The one interface of most tests: the test LAN with our 10.77.0.1.
constexpr std::uint32_t NETZ = 3;
const std::vector<MdnsNetz> NETZE = {{NETZ, Ipv4Adresse(0x0A4D0001)}};
const char* const INSTANZ = "TARVOK-Selbsttest._withrottle._tcp.local";
const char* const TYP = "_withrottle._tcp.local";
const char* const HOST = "tarvokpc.local";

struct Gesendet {
    Zeit zeit;
    Sendung sendung;
    MdnsNachricht n;
};

MdnsNachricht anfrage(const std::string& name, std::uint16_t typ, bool qu = false) {
    MdnsNachricht n;
    n.fragen.push_back({name_aus_text(name), typ, DNS_KLASSE_IN, qu});
    return n;
}

MdnsEintrag srv(const std::string& instanz, std::uint16_t port, std::uint32_t ttl = 120) {
    return {name_aus_text(instanz), dns_typ::SRV, DNS_KLASSE_IN, true, ttl,
            rdata_srv(0, 0, port, name_aus_text("anderer.local"))};
}

MdnsEintrag ptr(const std::string& ziel, std::uint32_t ttl) {
    return {name_aus_text(TYP), dns_typ::PTR, DNS_KLASSE_IN, false, ttl, rdata_ptr(name_aus_text(ziel))};
}

MdnsNachricht antwort(std::vector<MdnsEintrag> eintraege) {
    MdnsNachricht n;
    n.flags = DNS_FLAG_ANTWORT | DNS_FLAG_AUTORITATIV;
    n.antworten = std::move(eintraege);
    return n;
}

// Types of a section in order, for compact expectations.
std::vector<std::uint16_t> typen(const std::vector<MdnsEintrag>& abschnitt) {
    std::vector<std::uint16_t> t;
    for (const auto& e : abschnitt) {
        t.push_back(e.typ);
    }
    return t;
}

// The responder's thread, without sockets: the clock runs from due time to
// due time, everything sent is recorded, and (if schleife) every multicast
// comes back to us as the system's multicast loop delivers it.
struct AblaufTreiber {
    MdnsAblauf ablauf{withrottle_dienst(), NETZE, T0, 1};
    Zeit jetzt = T0;
    std::vector<Gesendet> gesendet;
    bool schleife = false;

    void abholen() {
        for (auto& s : ablauf.faellige_sendungen(jetzt)) {
            auto n = mdns_nachricht_lesen(s.daten);
            ASSERT_TRUE(n) << "we sent a packet we cannot read ourselves";
            gesendet.push_back({jetzt, s, *n});
            if (schleife && !s.ziel) {
                ablauf.nachricht_empfangen(*n, {WIR, NETZ}, jetzt);
            }
        }
    }

    void bis(Zeit ende) {
        for (int schritt = 0; schritt < 10000; ++schritt) {
            const auto t = ablauf.naechster_termin();
            if (!t || *t > ende) {
                jetzt = ende;
                return;
            }
            jetzt = std::max(jetzt, *t);
            abholen();
        }
        FAIL() << "the responder keeps asking to be called at once";
    }
    void weiter(milliseconds d) { bis(jetzt + d); }

    // Probing and the three announcements are over by T0 + 4 s.
    void veroeffentlichen() {
        bis(T0 + 5s);
        ASSERT_TRUE(ablauf.veroeffentlicht());
        gesendet.clear();
    }

    void empfangen(const MdnsNachricht& n, const Endpunkt& von = NACHBAR) {
        ablauf.nachricht_empfangen(n, {von, NETZ}, jetzt);
        abholen();
    }

    std::vector<Gesendet> antworten() const {
        std::vector<Gesendet> a;
        for (const auto& g : gesendet) {
            if (g.n.ist_antwort()) {
                a.push_back(g);
            }
        }
        return a;
    }
    std::vector<Gesendet> proben() const {
        std::vector<Gesendet> p;
        for (const auto& g : gesendet) {
            if (!g.n.ist_antwort()) {
                p.push_back(g);
            }
        }
        return p;
    }
};

class Ablauf : public testing::Test, protected AblaufTreiber {};

// A responder of its own that has published the service by t (T0 + 5 s).
MdnsAblauf veroeffentlichter_ablauf(Zeit& t) {
    MdnsAblauf a(withrottle_dienst(), NETZE, T0, 1);
    t = T0;
    while (!a.veroeffentlicht() || t < T0 + 5s) {
        t = std::max(t + 1ms, a.naechster_termin().value_or(t + 1s));
        (void)a.faellige_sendungen(t);
    }
    return a;
}

// The records as bytes, placed by hand.
void srv_daten(Bytes& b) { b.u16(0).u16(0).u16(12090).labels({"tarvokpc", "local"}).u8(0); }
void txt_daten(Bytes& b) {
    b.u8(11).text("version=2.0").u8(52).text("description=").text(BESCHREIBUNG);
}
void instanz_daten(Bytes& b) { b.labels({"TARVOK-Selbsttest", "_withrottle", "_tcp", "local"}).u8(0); }
void nsec_daten(Bytes& b) { b.labels({"tarvokpc", "local"}).u8(0).roh({0x00, 0x01, 0x40}); }

} // namespace

TEST_F(Ablauf, DreiProbenIm250msTaktDannDreiAnkuendigungen) {
    bis(T0 + 10s);
    const auto p = proben();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_GE(p[0].zeit, T0);
    EXPECT_LE(p[0].zeit, T0 + 250ms);
    EXPECT_EQ(p[1].zeit - p[0].zeit, 250ms);
    EXPECT_EQ(p[2].zeit - p[1].zeit, 250ms);
    const auto a = antworten();
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].zeit - p[2].zeit, 250ms);
    EXPECT_EQ(a[1].zeit - a[0].zeit, 1s);
    EXPECT_EQ(a[2].zeit - a[1].zeit, 2s);
    for (const auto& g : gesendet) {
        EXPECT_FALSE(g.sendung.ziel); // probes and announcements go to the group
    }
    for (const auto& g : a) {
        EXPECT_EQ(g.n.flags, 0x8400);
        EXPECT_TRUE(g.n.fragen.empty());
        EXPECT_EQ(typen(g.n.antworten), (std::vector<std::uint16_t>{dns_typ::PTR, dns_typ::PTR, dns_typ::SRV,
                                                                     dns_typ::TXT, dns_typ::A, dns_typ::NSEC}));
        EXPECT_TRUE(g.n.zusaetzlich.empty());
    }
    EXPECT_EQ(ablauf.instanz_label(), "TARVOK-Selbsttest");
}

TEST_F(Ablauf, ProbeByteGenau) {
    bis(T0 + 250ms);
    ASSERT_FALSE(gesendet.empty());
    Bytes b;
    b.kopf(0, 0, 1, 0, 2, 0);
    const std::size_t instanz = b.pos();
    instanz_daten(b);
    b.u16(dns_typ::ANY).u16(0x8001); // QU
    b.zeiger(instanz).rr(dns_typ::SRV, 1, 120, 22);
    srv_daten(b);
    b.zeiger(instanz).rr(dns_typ::TXT, 1, 4500, 65);
    txt_daten(b);
    EXPECT_EQ(gesendet[0].sendung.daten, b.b);
}

TEST_F(Ablauf, WaehrendDesProbensWirdNichtsBeantwortet) {
    weiter(300ms);
    empfangen(anfrage(TYP, dns_typ::PTR));
    empfangen(anfrage(INSTANZ, dns_typ::SRV, true));
    empfangen(anfrage(INSTANZ, dns_typ::SRV), {"10.77.0.2", 40000});
    weiter(400ms);
    EXPECT_TRUE(antworten().empty());
    EXPECT_FALSE(ablauf.veroeffentlicht());
}

TEST_F(Ablauf, PtrAntwortByteGenauNach20Bis120ms) {
    veroeffentlichen();
    const Zeit gefragt = jetzt;
    empfangen(anfrage(TYP, dns_typ::PTR));
    weiter(200ms);
    ASSERT_EQ(gesendet.size(), 1u);
    EXPECT_GE(gesendet[0].zeit - gefragt, 20ms);
    EXPECT_LE(gesendet[0].zeit - gefragt, 120ms);
    EXPECT_FALSE(gesendet[0].sendung.ziel);

    Bytes b;
    b.kopf(0, 0x8400, 0, 1, 0, 4);
    const std::size_t typ = b.pos();
    const std::size_t local = typ + 1 + 11 + 1 + 4;
    b.labels({"_withrottle", "_tcp", "local"}).u8(0).rr(dns_typ::PTR, 1, 4500, 42);
    instanz_daten(b);
    const std::size_t instanz = b.pos();
    b.labels({"TARVOK-Selbsttest"}).zeiger(typ).rr(dns_typ::SRV, 0x8001, 120, 22);
    srv_daten(b);
    b.zeiger(instanz).rr(dns_typ::TXT, 0x8001, 4500, 65);
    txt_daten(b);
    const std::size_t host = b.pos();
    b.labels({"tarvokpc"}).zeiger(local).rr(dns_typ::A, 0x8001, 120, 4).roh({10, 77, 0, 1});
    b.zeiger(host).rr(dns_typ::NSEC, 0x8001, 120, 19);
    nsec_daten(b);
    EXPECT_EQ(gesendet[0].sendung.daten, b.b);
}

TEST_F(Ablauf, LegacyAntwortByteGenau) {
    veroeffentlichen();
    MdnsNachricht q = anfrage(INSTANZ, dns_typ::SRV);
    q.id = 0xBEEF;
    q.flags = DNS_FLAG_REKURSION;
    const Endpunkt dig{"10.77.0.2", 40000};
    empfangen(q, dig);
    ASSERT_EQ(gesendet.size(), 1u);
    EXPECT_EQ(gesendet[0].sendung.ziel, dig);

    Bytes b;
    b.kopf(0xBEEF, 0x8500, 1, 1, 0, 2);
    const std::size_t instanz = b.pos();
    const std::size_t local = instanz + 1 + 17 + 1 + 11 + 1 + 4;
    instanz_daten(b);
    b.u16(dns_typ::SRV).u16(1);
    b.zeiger(instanz).rr(dns_typ::SRV, 1, 10, 22);
    srv_daten(b);
    const std::size_t host = b.pos();
    b.labels({"tarvokpc"}).zeiger(local).rr(dns_typ::A, 1, 10, 4).roh({10, 77, 0, 1});
    b.zeiger(host).rr(dns_typ::NSEC, 1, 10, 19);
    nsec_daten(b);
    EXPECT_EQ(gesendet[0].sendung.daten, b.b);
}

TEST_F(Ablauf, GoodbyeByteGenauUndDanachStille) {
    veroeffentlichen();
    const auto goodbye = ablauf.abmelden();
    ASSERT_EQ(goodbye.size(), 1u);
    EXPECT_FALSE(goodbye[0].ziel);

    Bytes b;
    b.kopf(0, 0x8400, 0, 6, 0, 0);
    const std::size_t local = b.pos() + 1 + 9 + 1 + 7 + 1 + 4;
    b.labels({"_services", "_dns-sd", "_udp", "local"}).u8(0).rr(dns_typ::PTR, 1, 0, 24);
    b.labels({"_withrottle", "_tcp", "local"}).u8(0);
    const std::size_t typ = b.pos();
    b.labels({"_withrottle", "_tcp"}).zeiger(local).rr(dns_typ::PTR, 1, 0, 42);
    instanz_daten(b);
    const std::size_t instanz = b.pos();
    b.labels({"TARVOK-Selbsttest"}).zeiger(typ).rr(dns_typ::SRV, 0x8001, 0, 22);
    srv_daten(b);
    b.zeiger(instanz).rr(dns_typ::TXT, 0x8001, 0, 65);
    txt_daten(b);
    const std::size_t host = b.pos();
    b.labels({"tarvokpc"}).zeiger(local).rr(dns_typ::A, 0x8001, 0, 4).roh({10, 77, 0, 1});
    b.zeiger(host).rr(dns_typ::NSEC, 0x8001, 0, 19);
    nsec_daten(b);
    EXPECT_EQ(goodbye[0].daten, b.b);

    EXPECT_FALSE(ablauf.naechster_termin());
    empfangen(anfrage(TYP, dns_typ::PTR));
    empfangen(anfrage(INSTANZ, dns_typ::SRV), {"10.77.0.2", 40000});
    EXPECT_TRUE(gesendet.empty());
    EXPECT_TRUE(ablauf.abmelden().empty());
}

TEST_F(Ablauf, AbmeldenWaehrendDesProbensSendetNichts) {
    weiter(400ms);
    EXPECT_TRUE(ablauf.abmelden().empty());
    gesendet.clear();
    bis(T0 + 10s);
    EXPECT_TRUE(gesendet.empty());
}

// What each question gets, answered at once when only unique records answer.
TEST_F(Ablauf, FragenUndIhreAntworten) {
    struct Fall {
        const char* name;
        std::uint16_t typ;
        std::vector<std::uint16_t> antworten;
        std::vector<std::uint16_t> zusaetze;
        bool sofort;
    };
    using T = std::vector<std::uint16_t>;
    const std::vector<Fall> faelle = {
        {TYP, dns_typ::PTR, T{dns_typ::PTR}, T{dns_typ::SRV, dns_typ::TXT, dns_typ::A, dns_typ::NSEC}, false},
        {"_services._dns-sd._udp.local", dns_typ::PTR, T{dns_typ::PTR}, T{}, false},
        {INSTANZ, dns_typ::SRV, T{dns_typ::SRV}, T{dns_typ::A, dns_typ::NSEC}, true},
        {INSTANZ, dns_typ::TXT, T{dns_typ::TXT}, T{}, true},
        {INSTANZ, dns_typ::ANY, T{dns_typ::SRV, dns_typ::TXT}, T{dns_typ::A, dns_typ::NSEC}, true},
        {"TARVOKPC.LOCAL", dns_typ::A, T{dns_typ::A}, T{dns_typ::NSEC}, true},
        {HOST, dns_typ::ANY, T{dns_typ::A}, T{dns_typ::NSEC}, true},
        {HOST, dns_typ::NSEC, T{dns_typ::NSEC}, T{}, true},
        {INSTANZ, dns_typ::A, T{dns_typ::NSEC}, T{}, true},
        {INSTANZ, dns_typ::NSEC, T{dns_typ::NSEC}, T{}, true},
        {"TARVOK-SELBSTTEST._withrottle._tcp.local", dns_typ::PTR, T{dns_typ::NSEC}, T{}, true},
        {TYP, dns_typ::SRV, T{}, T{}, true},
        // The computer's own mDNS stack may hold AAAA records for the host.
        {HOST, dns_typ::AAAA, T{}, T{}, true},
        {"anderer.local", dns_typ::A, T{}, T{}, true},
        {"_http._tcp.local", dns_typ::PTR, T{}, T{}, true},
    };
    veroeffentlichen();
    for (const auto& f : faelle) {
        gesendet.clear();
        weiter(2s); // past the per-record limit of the last case
        const Zeit gefragt = jetzt;
        empfangen(anfrage(f.name, f.typ));
        weiter(200ms);
        const auto a = antworten();
        if (f.antworten.empty()) {
            EXPECT_TRUE(a.empty()) << f.name << " " << f.typ;
            continue;
        }
        ASSERT_EQ(a.size(), 1u) << f.name << " " << f.typ;
        EXPECT_EQ(typen(a[0].n.antworten), f.antworten) << f.name << " " << f.typ;
        EXPECT_EQ(typen(a[0].n.zusaetzlich), f.zusaetze) << f.name << " " << f.typ;
        EXPECT_EQ(a[0].zeit == gefragt, f.sofort) << f.name << " " << f.typ;
        for (const auto& e : a[0].n.antworten) {
            EXPECT_EQ(e.cache_leeren, e.typ != dns_typ::PTR) << f.name;
        }
    }
}

TEST_F(Ablauf, QuGehtPerUnicastSolangeDerMulticastFrischIst) {
    veroeffentlichen();
    empfangen(anfrage(INSTANZ, dns_typ::SRV, true));
    ASSERT_EQ(gesendet.size(), 1u);
    EXPECT_EQ(gesendet[0].sendung.ziel, NACHBAR);
    EXPECT_EQ(gesendet[0].n.id, 0);
    EXPECT_TRUE(gesendet[0].n.fragen.empty());
    EXPECT_TRUE(gesendet[0].n.antworten.at(0).cache_leeren);

    // A quarter of the SRV's 120 s later its neighbours may have lost it:
    // everybody should hear the answer. The PTR (4500 s) is still fresh.
    gesendet.clear();
    weiter(31s);
    empfangen(anfrage(INSTANZ, dns_typ::SRV, true));
    empfangen(anfrage(TYP, dns_typ::PTR, true));
    weiter(200ms);
    ASSERT_EQ(gesendet.size(), 2u);
    EXPECT_FALSE(gesendet[0].sendung.ziel);
    EXPECT_EQ(typen(gesendet[0].n.antworten), std::vector<std::uint16_t>{dns_typ::SRV});
    EXPECT_EQ(gesendet[1].sendung.ziel, NACHBAR);
    EXPECT_EQ(typen(gesendet[1].n.antworten), std::vector<std::uint16_t>{dns_typ::PTR});
}

TEST_F(Ablauf, BekannteAntwortenUnterdrueckenIhrenTeil) {
    struct Fall {
        const char* fall;
        MdnsEintrag bekannt;
        bool beantwortet;
    };
    const std::vector<Fall> faelle = {
        {"volle ttl", ptr(INSTANZ, 4500), false},
        {"halbe ttl", ptr(INSTANZ, 2250), false},
        {"weniger als die haelfte", ptr(INSTANZ, 2249), true},
        {"andere instanz", ptr("Anderer._withrottle._tcp.local", 4500), true},
        {"gross und klein egal", ptr("tarvok-selbsttest._WITHROTTLE._tcp.local", 4500), false},
    };
    veroeffentlichen();
    for (const auto& f : faelle) {
        gesendet.clear();
        weiter(2s);
        MdnsNachricht q = anfrage(TYP, dns_typ::PTR);
        q.antworten.push_back(f.bekannt);
        empfangen(q);
        weiter(200ms);
        EXPECT_EQ(antworten().size(), f.beantwortet ? 1u : 0u) << f.fall;
    }
}

TEST_F(Ablauf, AbgeschnitteneAnfrageWartetAufDieRestlichenBekanntenAntworten) {
    veroeffentlichen();
    MdnsNachricht q = anfrage(TYP, dns_typ::PTR);
    q.flags = DNS_FLAG_ABGESCHNITTEN;
    const Zeit gefragt = jetzt;
    empfangen(q);
    weiter(300ms);
    EXPECT_TRUE(gesendet.empty());
    weiter(300ms);
    ASSERT_EQ(gesendet.size(), 1u);
    EXPECT_GE(gesendet[0].zeit - gefragt, 400ms);
    EXPECT_LE(gesendet[0].zeit - gefragt, 500ms);

    // The rest of the known answers, from the same querier, suppress it.
    gesendet.clear();
    weiter(2s);
    empfangen(q);
    weiter(100ms);
    MdnsNachricht rest;
    rest.antworten.push_back(ptr(INSTANZ, 4500));
    empfangen(rest);
    weiter(1s);
    EXPECT_TRUE(gesendet.empty());
}

TEST_F(Ablauf, EineFlutAbgeschnittenerAnfragenWirdOhneWartenBeantwortet) {
    veroeffentlichen();
    MdnsNachricht q = anfrage(TYP, dns_typ::PTR);
    q.flags = DNS_FLAG_ABGESCHNITTEN;
    for (int i = 0; i < 16; ++i) {
        empfangen(q, {Ipv4Adresse(Ipv4Adresse("10.77.0.10").zahl() + static_cast<std::uint32_t>(i)), 5353});
    }
    weiter(200ms);
    EXPECT_TRUE(gesendet.empty());
    empfangen(q, {"10.77.0.99", 5353});
    weiter(200ms);
    EXPECT_EQ(antworten().size(), 1u);
}

TEST_F(Ablauf, KeinEintragZweimalInDerSelbenSekundeAnDieGruppe) {
    veroeffentlichen();
    empfangen(anfrage(INSTANZ, dns_typ::SRV));
    ASSERT_EQ(gesendet.size(), 1u);
    const Zeit erst = gesendet[0].zeit;
    weiter(300ms);
    empfangen(anfrage(INSTANZ, dns_typ::SRV));
    empfangen(anfrage(HOST, dns_typ::A));
    weiter(2s);
    ASSERT_EQ(gesendet.size(), 2u);
    EXPECT_EQ(gesendet[1].zeit - erst, 1s);
    EXPECT_EQ(typen(gesendet[1].n.antworten), (std::vector<std::uint16_t>{dns_typ::SRV, dns_typ::A}));
    EXPECT_EQ(typen(gesendet[1].n.zusaetzlich), std::vector<std::uint16_t>{dns_typ::NSEC});
}

// A simple client takes an address only from a packet that also names the
// host in an SRV (or from one after it): the additional records go along
// even when they were multicast a moment ago.
TEST_F(Ablauf, AdditionalsGehenImmerMit) {
    struct Fall {
        const char* zuerst;
        std::uint16_t zuerst_typ;
        const char* dann;
        std::uint16_t dann_typ;
        std::vector<std::uint16_t> zusaetze;
    };
    using T = std::vector<std::uint16_t>;
    const std::vector<Fall> faelle = {
        {HOST, dns_typ::A, TYP, dns_typ::PTR, T{dns_typ::SRV, dns_typ::TXT, dns_typ::A, dns_typ::NSEC}},
        {INSTANZ, dns_typ::SRV, TYP, dns_typ::PTR, T{dns_typ::SRV, dns_typ::TXT, dns_typ::A, dns_typ::NSEC}},
        {HOST, dns_typ::A, INSTANZ, dns_typ::SRV, T{dns_typ::A, dns_typ::NSEC}},
    };
    veroeffentlichen();
    for (const auto& f : faelle) {
        weiter(2s);
        gesendet.clear();
        empfangen(anfrage(f.zuerst, f.zuerst_typ));
        weiter(100ms);
        empfangen(anfrage(f.dann, f.dann_typ));
        weiter(200ms);
        const auto a = antworten();
        ASSERT_EQ(a.size(), 2u) << f.dann;
        EXPECT_EQ(typen(a[1].n.zusaetzlich), f.zusaetze) << f.dann;
    }
}

// --- the order of the records ----------------------------------------------

namespace {

// What the kit's DNS-SD client (the ESP32's mDNS querier, browsing for the
// service) makes of one response. It reads answers and additional records
// as one list, in order: a PTR of the service type starts a result for the
// instance it names, an SRV gives its instance's result host and port, a
// TXT its entries; an A gives its address to the results whose host an SRV
// before it named, and is dropped otherwise.
struct Fund {
    DnsName instanz;
    std::optional<DnsName> host{};
    std::uint16_t port = 0;
    bool txt = false;
    std::optional<std::vector<std::uint8_t>> adresse{};
};

DnsName name_in_daten(std::span<const std::uint8_t> d) {
    DnsName name;
    while (!d.empty() && d[0] != 0 && d.size() > d[0]) {
        name.emplace_back(d.begin() + 1, d.begin() + 1 + d[0]);
        d = d.subspan(1 + d[0]);
    }
    return name;
}

std::vector<Fund> kit_liest(const MdnsNachricht& n) {
    std::vector<Fund> funde;
    const auto fund = [&](const DnsName& instanz) -> Fund& {
        const auto f = std::ranges::find_if(funde, [&](const Fund& x) { return namen_gleich(x.instanz, instanz); });
        return f != funde.end() ? *f : funde.emplace_back(Fund{instanz});
    };
    std::vector<MdnsEintrag> liste = n.antworten;
    liste.insert(liste.end(), n.zusaetzlich.begin(), n.zusaetzlich.end());
    for (const auto& e : liste) {
        if (e.typ == dns_typ::PTR && namen_gleich(e.name, name_aus_text(TYP))) {
            fund(name_in_daten(e.rdata));
        } else if (e.typ == dns_typ::SRV && e.rdata.size() > 6) {
            Fund& f = fund(e.name);
            f.port = static_cast<std::uint16_t>(e.rdata[4] << 8 | e.rdata[5]);
            f.host = name_in_daten(std::span(e.rdata).subspan(6));
        } else if (e.typ == dns_typ::TXT) {
            fund(e.name).txt = true;
        } else if (e.typ == dns_typ::A) {
            for (Fund& f : funde) {
                if (f.host && namen_gleich(*f.host, e.name) && !f.adresse) {
                    f.adresse = e.rdata;
                }
            }
        }
    }
    return funde;
}

} // namespace

// Every response, by whatever way it goes, lets the kit find the service
// with its address: each SRV comes before the A of its host, each PTR
// before the records of its instance, and each record once. For an mDNS
// querier an A that a PTR answer's SRV names goes behind it among the
// additional records; a resolver keeps it in the answer section, behind
// the SRV moved there.
TEST(MdnsReihenfolge, DasKitFindetDenDienstMitAdresseInJederAntwort) {
    using T = std::vector<std::uint16_t>;
    const Endpunkt dig{"10.77.0.2", 40000};
    const auto zwei_fragen = [](bool qu) {
        MdnsNachricht q = anfrage(TYP, dns_typ::PTR, qu);
        q.fragen.push_back({name_aus_text(HOST), dns_typ::A, DNS_KLASSE_IN, qu});
        return q;
    };
    const auto gefragt = [](const MdnsNachricht& q, const Endpunkt& von = NACHBAR) {
        return [q, von](AblaufTreiber& t) {
            t.veroeffentlichen();
            t.empfangen(q, von);
            t.weiter(200ms);
            EXPECT_EQ(t.gesendet.size(), 1u); // one response, with everything
        };
    };
    struct Fall {
        const char* fall;
        // Leaves the response to read as the last packet sent.
        std::function<void(AblaufTreiber&)> ausloesen;
        std::optional<Endpunkt> ziel;
        T antworten;
        T zusaetze;
        bool gefunden; // else the kit makes no result of it at all
        bool txt;
    };
    const T ptr_zusaetze{dns_typ::SRV, dns_typ::TXT, dns_typ::A, dns_typ::NSEC};
    const T alle{dns_typ::PTR, dns_typ::PTR, dns_typ::SRV, dns_typ::TXT, dns_typ::A, dns_typ::NSEC};
    const std::vector<Fall> faelle = {
        {"ptr", gefragt(anfrage(TYP, dns_typ::PTR)), std::nullopt, T{dns_typ::PTR}, ptr_zusaetze, true, true},
        {"srv", gefragt(anfrage(INSTANZ, dns_typ::SRV)), std::nullopt, T{dns_typ::SRV},
         T{dns_typ::A, dns_typ::NSEC}, true, false},
        {"any", gefragt(anfrage(INSTANZ, dns_typ::ANY)), std::nullopt, T{dns_typ::SRV, dns_typ::TXT},
         T{dns_typ::A, dns_typ::NSEC}, true, true},
        // An address alone is no service: the kit asks for it otherwise.
        {"a", gefragt(anfrage(HOST, dns_typ::A)), std::nullopt, T{dns_typ::A}, T{dns_typ::NSEC}, false, false},
        {"qu ptr", gefragt(anfrage(TYP, dns_typ::PTR, true)), NACHBAR, T{dns_typ::PTR}, ptr_zusaetze, true, true},
        {"qu srv", gefragt(anfrage(INSTANZ, dns_typ::SRV, true)), NACHBAR, T{dns_typ::SRV},
         T{dns_typ::A, dns_typ::NSEC}, true, false},
        {"legacy ptr", gefragt(anfrage(TYP, dns_typ::PTR), dig), dig, T{dns_typ::PTR}, ptr_zusaetze, true, true},
        {"legacy srv", gefragt(anfrage(INSTANZ, dns_typ::SRV), dig), dig, T{dns_typ::SRV},
         T{dns_typ::A, dns_typ::NSEC}, true, false},
        {"ptr und a", gefragt(zwei_fragen(false)), std::nullopt, T{dns_typ::PTR}, ptr_zusaetze, true, true},
        {"qu ptr und a", gefragt(zwei_fragen(true)), NACHBAR, T{dns_typ::PTR}, ptr_zusaetze, true, true},
        {"legacy ptr und a", gefragt(zwei_fragen(false), dig), dig, T{dns_typ::PTR, dns_typ::SRV, dns_typ::A},
         T{dns_typ::TXT, dns_typ::NSEC}, true, true},
        {"zurueckgehaltene a-antwort mit der naechsten ptr-antwort",
         [](AblaufTreiber& t) {
             t.veroeffentlichen();
             t.empfangen(anfrage(TYP, dns_typ::PTR));
             t.weiter(120ms);
             ASSERT_EQ(t.gesendet.size(), 1u);
             const Zeit erste = t.gesendet[0].zeit;
             // Within a second of the PTR answer, which brought the A: the
             // A answer waits for that second to pass, and the PTR answer
             // to a query meanwhile waits with it.
             t.empfangen(anfrage(HOST, dns_typ::A));
             t.weiter(400ms);
             t.empfangen(anfrage(TYP, dns_typ::PTR));
             t.weiter(1s);
             ASSERT_EQ(t.gesendet.size(), 2u);
             EXPECT_EQ(t.gesendet[1].zeit, erste + 1s);
         },
         std::nullopt, T{dns_typ::PTR}, ptr_zusaetze, true, true},
        {"ankuendigung", [](AblaufTreiber& t) { t.bis(T0 + 1500ms); }, std::nullopt, alle, T{}, true, true},
        {"verteidigung gegen eine probe",
         [](AblaufTreiber& t) {
             t.veroeffentlichen();
             t.weiter(2s);
             MdnsNachricht probe = anfrage(INSTANZ, dns_typ::ANY);
             probe.autoritaet.push_back(srv(INSTANZ, 80));
             t.empfangen(probe);
         },
         std::nullopt, T{dns_typ::SRV, dns_typ::TXT}, T{dns_typ::A, dns_typ::NSEC}, true, true},
        {"goodbye",
         [](AblaufTreiber& t) {
             t.veroeffentlichen();
             for (const auto& s : t.ablauf.abmelden()) {
                 t.gesendet.push_back({t.jetzt, s, mdns_nachricht_lesen(s.daten).value()});
             }
         },
         std::nullopt, alle, T{}, true, true},
    };
    for (const auto& f : faelle) {
        AblaufTreiber t;
        f.ausloesen(t);
        ASSERT_FALSE(t.gesendet.empty()) << f.fall;
        const Gesendet& g = t.gesendet.back();
        ASSERT_TRUE(g.n.ist_antwort()) << f.fall;
        EXPECT_EQ(g.sendung.ziel, f.ziel) << f.fall;
        EXPECT_EQ(typen(g.n.antworten), f.antworten) << f.fall;
        EXPECT_EQ(typen(g.n.zusaetzlich), f.zusaetze) << f.fall;
        const auto funde = kit_liest(g.n);
        if (!f.gefunden) {
            EXPECT_TRUE(funde.empty()) << f.fall;
            continue;
        }
        ASSERT_EQ(funde.size(), 1u) << f.fall;
        EXPECT_EQ(funde[0].instanz, name_aus_text(INSTANZ)) << f.fall;
        EXPECT_EQ(funde[0].host, name_aus_text(HOST)) << f.fall;
        EXPECT_EQ(funde[0].port, 12090) << f.fall;
        EXPECT_EQ(funde[0].adresse, rdata_a(Ipv4Adresse(0x0A4D0001))) << f.fall << ": the kit has no address";
        EXPECT_EQ(funde[0].txt, f.txt) << f.fall;
    }
}

// RFC 6762 5.5: a question sent to our own address, not to the group, gets
// its answer the same way, at once, whatever its QU bit says.
TEST_F(Ablauf, DirektGeschickteFrageBekommtIhreAntwortPerUnicast) {
    veroeffentlichen();
    for (const auto& [name, typ] : {std::pair{TYP, dns_typ::PTR}, std::pair{INSTANZ, dns_typ::SRV}}) {
        gesendet.clear();
        weiter(2s);
        ablauf.nachricht_empfangen(anfrage(name, typ), {NACHBAR, NETZ, true}, jetzt);
        abholen();
        ASSERT_EQ(gesendet.size(), 1u) << name;
        EXPECT_EQ(gesendet[0].sendung.ziel, NACHBAR) << name;
        EXPECT_EQ(gesendet[0].n.id, 0) << name;
        EXPECT_EQ(typen(gesendet[0].n.antworten), std::vector<std::uint16_t>{typ}) << name;
    }
}

// RFC 6762 6.1: a question for a type the instance does not have gets an
// NSEC naming the two it has, so the asker need not ask again.
TEST_F(Ablauf, NegativeAntwortFuerDieInstanz) {
    veroeffentlichen();
    empfangen(anfrage(INSTANZ, dns_typ::AAAA, true));
    ASSERT_EQ(gesendet.size(), 1u);
    ASSERT_EQ(gesendet[0].n.antworten.size(), 1u);
    const MdnsEintrag& nsec = gesendet[0].n.antworten[0];
    EXPECT_EQ(nsec.name, name_aus_text(INSTANZ));
    EXPECT_EQ(nsec.typ, dns_typ::NSEC);
    EXPECT_TRUE(nsec.cache_leeren);
    EXPECT_EQ(nsec.ttl, 120u);
    Bytes b;
    instanz_daten(b);
    b.roh({0x00, 0x05, 0x00, 0x00, 0x80, 0x00, 0x40}); // TXT (16) and SRV (33)
    EXPECT_EQ(nsec.rdata, b.b);
    EXPECT_TRUE(gesendet[0].n.zusaetzlich.empty());
}

TEST_F(Ablauf, EigenePaketeAusDerSchleifeSindKeinKonflikt) {
    schleife = true;
    bis(T0 + 10s);
    EXPECT_TRUE(ablauf.veroeffentlicht());
    EXPECT_EQ(ablauf.instanz_label(), "TARVOK-Selbsttest");
    EXPECT_EQ(proben().size(), 3u);
    EXPECT_EQ(antworten().size(), 3u); // the announcements, no "defence" against ourselves

    // A copy that comes back late, over a second interface, changes nothing.
    const auto frueher = gesendet;
    gesendet.clear();
    for (const auto& g : frueher) {
        empfangen(g.n, WIR);
    }
    weiter(2s);
    EXPECT_TRUE(gesendet.empty());
    EXPECT_TRUE(ablauf.veroeffentlicht());
}

TEST_F(Ablauf, KonfliktBeimProbenWaehltDenNaechstenNamen) {
    weiter(300ms); // the first probe is out
    empfangen(antwort({srv(INSTANZ, 80)}));
    EXPECT_EQ(ablauf.instanz_label(), "TARVOK-Selbsttest (2)");
    weiter(300ms);
    gesendet.clear();
    empfangen(antwort({srv("TARVOK-Selbsttest (2)._withrottle._tcp.local", 80)}));
    EXPECT_EQ(ablauf.instanz_label(), "TARVOK-Selbsttest (3)");
    bis(jetzt + 5s);
    const auto p = proben();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].n.fragen.at(0).name, name_aus_text("TARVOK-Selbsttest (3)._withrottle._tcp.local"));
    ASSERT_FALSE(antworten().empty());
    EXPECT_EQ(antworten()[0].n.antworten.at(1).rdata,
              rdata_ptr(name_aus_text("TARVOK-Selbsttest (3)._withrottle._tcp.local")));
}

TEST_F(Ablauf, WasKeinKonfliktIst) {
    struct Fall {
        const char* fall;
        MdnsNachricht nachricht;
        Endpunkt von;
    };
    MdnsNachricht anderer_host =
        antwort({{name_aus_text(HOST), dns_typ::A, 1, true, 120, rdata_a(Ipv4Adresse(0x0A4D0063))}});
    MdnsNachricht goodbye = antwort({srv(INSTANZ, 80, 0)});
    MdnsNachricht fehlercode = antwort({srv(INSTANZ, 80)});
    fehlercode.flags |= 3;
    MdnsNachricht anderer_name = antwort({srv("Anderer._withrottle._tcp.local", 80)});
    const std::vector<Fall> faelle = {
        {"adresse des rechners von anderswo", anderer_host, NACHBAR},
        {"goodbye", goodbye, NACHBAR},
        {"antwort nicht von port 5353", antwort({srv(INSTANZ, 80)}), {"10.77.0.2", 40000}},
        {"rcode gesetzt", fehlercode, NACHBAR},
        {"anderer name", anderer_name, NACHBAR},
    };
    for (const auto& f : faelle) {
        MdnsAblauf a(withrottle_dienst(), NETZE, T0, 1);
        (void)a.faellige_sendungen(T0 + 250ms); // first probe
        a.nachricht_empfangen(f.nachricht, {f.von, NETZ}, T0 + 300ms);
        EXPECT_EQ(a.instanz_label(), "TARVOK-Selbsttest") << f.fall;
    }
}

// Which queries count as a search for our service: the operator is told
// how many reached the station.
TEST_F(Ablauf, FragtNachDienstNurBeiAnfragenNachTypOderInstanz) {
    struct Fall {
        const char* fall;
        MdnsNachricht nachricht;
        bool fuer_uns;
    };
    MdnsNachricht zwei_fragen = anfrage("_http._tcp.local", dns_typ::PTR);
    zwei_fragen.fragen.push_back({name_aus_text(TYP), dns_typ::PTR, DNS_KLASSE_IN, true});
    MdnsNachricht probe = anfrage(INSTANZ, dns_typ::ANY, true);
    probe.autoritaet.push_back(srv(INSTANZ, 80));
    MdnsNachricht aktualisierung = anfrage(TYP, dns_typ::PTR);
    aktualisierung.flags = 5 << 11; // opcode UPDATE
    const std::vector<Fall> faelle = {
        {"ptr nach dem typ", anfrage(TYP, dns_typ::PTR), true},
        {"srv der instanz per qu", anfrage(INSTANZ, dns_typ::SRV, true), true},
        {"any der instanz, andere schreibung", anfrage("tarvok-selbsttest._WITHROTTLE._tcp.local", dns_typ::ANY), true},
        {"eine von zwei fragen", zwei_fragen, true},
        {"anderer dienst", anfrage("_http._tcp.local", dns_typ::PTR), false},
        {"dienstliste", anfrage("_services._dns-sd._udp.local", dns_typ::PTR), false},
        {"nur der rechner", anfrage(HOST, dns_typ::A), false},
        {"antwort mit unserem namen", antwort({srv(INSTANZ, 12090)}), false},
        {"probe unseres namens", probe, false},
        {"anderer opcode", aktualisierung, false},
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(ablauf.fragt_nach_dienst(f.nachricht), f.fuer_uns) << f.fall;
    }
    // The datagram's answer is the same, and parsed from bytes.
    EXPECT_TRUE(ablauf.paket_empfangen(mdns_nachricht_schreiben(anfrage(TYP, dns_typ::PTR)), {NACHBAR, NETZ}, jetzt));
    EXPECT_FALSE(ablauf.paket_empfangen(std::vector<std::uint8_t>{1, 2, 3}, {NACHBAR, NETZ}, jetzt));

    // After a rename the new name is ours, the old one another's.
    weiter(300ms);
    empfangen(antwort({srv(INSTANZ, 80)}));
    ASSERT_EQ(ablauf.instanz_label(), "TARVOK-Selbsttest (2)");
    EXPECT_TRUE(ablauf.fragt_nach_dienst(anfrage("TARVOK-Selbsttest (2)._withrottle._tcp.local", dns_typ::SRV)));
    EXPECT_FALSE(ablauf.fragt_nach_dienst(anfrage(INSTANZ, dns_typ::SRV)));
}

// What counts as someone else holding our name. While we probe (asking for
// every type), any record with the name; once published, only one of our
// unique types with other data (RFC 6762 8.1, 9). Malformed data never
// counts, nor anything before our first probe: it answers an older question.
TEST_F(Ablauf, NurEchteKonflikteZaehlen) {
    enum class Phase { vor_der_ersten_probe, beim_proben, veroeffentlicht };
    struct Fall {
        const char* fall;
        Phase phase;
        MdnsEintrag eintrag;
        bool konflikt;
    };
    const auto mit = [](std::uint16_t typ, std::vector<std::uint8_t> rdata) {
        return MdnsEintrag{name_aus_text(INSTANZ), typ, DNS_KLASSE_IN, true, 120, std::move(rdata)};
    };
    const MdnsEintrag fremde_txt = mit(dns_typ::TXT, rdata_txt({"version=1.0"}));
    const MdnsEintrag kaputte_txt = mit(dns_typ::TXT, {9, 'v', 'e', 'r'});
    const MdnsEintrag leere_txt = mit(dns_typ::TXT, {});
    const MdnsEintrag unbekannt = mit(0xFF00, {1, 2, 3});
    const MdnsEintrag a_der_instanz = mit(dns_typ::A, rdata_a(Ipv4Adresse(0x0A4D0063)));
    const MdnsEintrag fremde_nsec = mit(dns_typ::NSEC, rdata_nsec(name_aus_text(INSTANZ), {dns_typ::A}));
    const std::vector<Fall> faelle = {
        {"srv mit anderen daten", Phase::veroeffentlicht, srv(INSTANZ, 80), true},
        {"txt mit anderen daten", Phase::veroeffentlicht, fremde_txt, true},
        {"nsec mit anderen typen", Phase::veroeffentlicht, fremde_nsec, true},
        {"unbekannter typ", Phase::veroeffentlicht, unbekannt, false},
        {"a fuer den instanznamen", Phase::veroeffentlicht, a_der_instanz, false},
        {"txt laenge ueber das ende", Phase::veroeffentlicht, kaputte_txt, false},
        {"txt ohne daten", Phase::veroeffentlicht, leere_txt, false},
        {"beim proben: unbekannter typ", Phase::beim_proben, unbekannt, true},
        {"beim proben: a fuer den instanznamen", Phase::beim_proben, a_der_instanz, true},
        {"beim proben: kaputte txt", Phase::beim_proben, kaputte_txt, false},
        {"vor der ersten probe", Phase::vor_der_ersten_probe, srv(INSTANZ, 80), false},
    };
    for (const auto& f : faelle) {
        MdnsAblauf a(withrottle_dienst(), NETZE, T0, 1);
        Zeit t = T0;
        if (f.phase == Phase::beim_proben) {
            t = T0 + 250ms;
            (void)a.faellige_sendungen(t); // first probe
        } else if (f.phase == Phase::veroeffentlicht) {
            a = veroeffentlichter_ablauf(t);
        }
        // A few in a row: each alone must be enough, or none of them.
        for (int i = 0; i < 3; ++i) {
            a.nachricht_empfangen(antwort({f.eintrag}), {NACHBAR, NETZ}, t + 10ms);
        }
        if (f.phase == Phase::beim_proben) {
            EXPECT_EQ(a.instanz_label() != "TARVOK-Selbsttest", f.konflikt) << f.fall;
        } else {
            EXPECT_EQ(a.instanz_label(), "TARVOK-Selbsttest") << f.fall;
            EXPECT_EQ(a.veroeffentlicht(), f.phase == Phase::veroeffentlicht && !f.konflikt) << f.fall;
        }
    }
}

TEST_F(Ablauf, KonfliktNachDerVeroeffentlichungProbtNeuUndWeichtDannAus) {
    veroeffentlichen();
    empfangen(antwort({srv(INSTANZ, 80)}));
    EXPECT_FALSE(ablauf.veroeffentlicht());
    EXPECT_EQ(ablauf.instanz_label(), "TARVOK-Selbsttest");
    empfangen(anfrage(INSTANZ, dns_typ::SRV));
    weiter(250ms);
    ASSERT_FALSE(proben().empty());
    EXPECT_EQ(proben()[0].n.fragen.at(0).name, name_aus_text(INSTANZ));
    EXPECT_TRUE(antworten().empty());
    // The other holder defends its claim against our probe.
    empfangen(antwort({srv(INSTANZ, 80)}));
    EXPECT_EQ(ablauf.instanz_label(), "TARVOK-Selbsttest (2)");
    // No goodbye for the old name: the shared PTR now belongs to the other.
    EXPECT_TRUE(antworten().empty());
}

TEST_F(Ablauf, VeroeffentlichterNameWirdGegenFremdeProbenVerteidigt) {
    veroeffentlichen();
    weiter(2s);
    MdnsNachricht probe = anfrage(INSTANZ, dns_typ::ANY);
    probe.autoritaet.push_back(srv(INSTANZ, 80));
    empfangen(probe);
    ASSERT_EQ(gesendet.size(), 1u);
    EXPECT_FALSE(gesendet[0].sendung.ziel);
    EXPECT_EQ(typen(gesendet[0].n.antworten), (std::vector<std::uint16_t>{dns_typ::SRV, dns_typ::TXT}));
    // A repeated probe 250 ms later is answered again, not a second later.
    weiter(250ms);
    empfangen(probe);
    ASSERT_EQ(gesendet.size(), 2u);
    EXPECT_EQ(gesendet[1].zeit - gesendet[0].zeit, 250ms);
    EXPECT_EQ(ablauf.instanz_label(), "TARVOK-Selbsttest");
}

TEST_F(Ablauf, GleichzeitigeProbeEntscheidetDieGroessereDatenmenge) {
    struct Fall {
        const char* fall;
        std::vector<MdnsEintrag> ihre;
        bool wir_warten;
    };
    auto unsere_srv = [] {
        MdnsEintrag e = srv(INSTANZ, 12090);
        e.rdata = rdata_srv(0, 0, 12090, name_aus_text(HOST));
        e.cache_leeren = false;
        return e;
    };
    const auto unsere_txt = MdnsEintrag{name_aus_text(INSTANZ), dns_typ::TXT, 1, false, 4500,
                                        rdata_txt({"version=2.0", std::string("description=") + BESCHREIBUNG})};
    MdnsEintrag spaetere_txt = unsere_txt;
    spaetere_txt.rdata = rdata_txt({std::string(20, 'z')}); // the length byte 20 decides
    MdnsEintrag fruehere_txt = unsere_txt;
    fruehere_txt.rdata = rdata_txt({"a"});
    const std::vector<Fall> faelle = {
        // Sorted by class, type, data: our TXT (16) before our SRV (33).
        {"ihre txt spaeter", {unsere_srv(), spaetere_txt}, true},
        {"ihre txt frueher", {unsere_srv(), fruehere_txt}, false},
        {"nur ein srv: ihr erster eintrag spaeter", {unsere_srv()}, true},
        {"gleich: unsere eigene probe", {unsere_txt, unsere_srv()}, false},
        {"wie unsere und ein spaeterer mehr", {unsere_txt, unsere_srv(), srv(INSTANZ, 65535)}, true},
    };
    for (const auto& f : faelle) {
        MdnsAblauf a(withrottle_dienst(), NETZE, T0, 1);
        (void)a.faellige_sendungen(T0 + 250ms); // first probe
        MdnsNachricht probe = anfrage(INSTANZ, dns_typ::ANY, true);
        probe.autoritaet = f.ihre;
        a.nachricht_empfangen(probe, {NACHBAR, NETZ}, T0 + 300ms);
        // The loser probes again from the start after a second.
        const auto naechste = a.naechster_termin();
        ASSERT_TRUE(naechste) << f.fall;
        EXPECT_EQ(*naechste == T0 + 1300ms, f.wir_warten) << f.fall;
        EXPECT_EQ(a.instanz_label(), "TARVOK-Selbsttest") << f.fall;
    }
}

TEST_F(Ablauf, FuenfzehnKonflikteInZehnSekundenBremsenAufFuenfSekunden) {
    for (int i = 1; i <= 15; ++i) {
        bis(*ablauf.naechster_termin()); // the first probe of the current name
        empfangen(antwort({srv(ablauf.instanz_label() + "._withrottle._tcp.local", 80)}));
        const auto bis_zur_probe = *ablauf.naechster_termin() - jetzt;
        if (i < 15) {
            EXPECT_LE(bis_zur_probe, 250ms) << i;
        } else {
            EXPECT_EQ(bis_zur_probe, 5s);
        }
    }
    EXPECT_EQ(ablauf.instanz_label(), "TARVOK-Selbsttest (16)");
}

TEST_F(Ablauf, FremdeOpcodesWerdenNichtBeantwortet) {
    veroeffentlichen();
    MdnsNachricht q = anfrage(INSTANZ, dns_typ::SRV);
    q.flags = 5 << 11; // UPDATE
    empfangen(q);
    EXPECT_TRUE(gesendet.empty());
}

// Mangled copies of real traffic, valid or not, never stop the responder
// from answering afterwards (under whatever name it then holds).
TEST_F(Ablauf, VerstuemmeltePaketeHaltenDenResponderNichtAuf) {
    veroeffentlichen();
    MdnsNachricht q = anfrage(TYP, dns_typ::PTR);
    q.antworten.push_back(ptr(INSTANZ, 4500));
    MdnsNachricht probe = anfrage(INSTANZ, dns_typ::ANY, true);
    probe.autoritaet.push_back(srv(INSTANZ, 80));
    const std::vector<std::vector<std::uint8_t>> vorlagen = {
        mdns_nachricht_schreiben(q), mdns_nachricht_schreiben(probe),
        mdns_nachricht_schreiben(antwort({srv(INSTANZ, 80), ptr(INSTANZ, 4500)}))};
    std::mt19937 zufall(99);
    for (int runde = 0; runde < 5000; ++runde) {
        auto p = vorlagen[static_cast<std::size_t>(runde) % vorlagen.size()];
        for (int i = 0; i < 3; ++i) {
            p[zufall() % p.size()] = static_cast<std::uint8_t>(zufall());
        }
        p.resize(zufall() % (p.size() + 1));
        const Endpunkt von{"10.77.0.2", static_cast<std::uint16_t>(runde % 2 == 0 ? 5353 : 40000)};
        ablauf.paket_empfangen(p, {von, NETZ}, jetzt);
        abholen();
        jetzt += 1ms;
    }
    weiter(30s);
    gesendet.clear();
    empfangen(anfrage(ablauf.instanz_label() + "._withrottle._tcp.local", dns_typ::SRV));
    EXPECT_EQ(antworten().size(), 1u);
}

// --- the computer's interfaces -------------------------------------------

// A second interface, to a home network 192.168.1.0/24 where we are .5.
constexpr std::uint32_t NETZ2 = 5;
const Endpunkt NACHBAR2{"192.168.1.7", 5353};

std::vector<std::uint8_t> a_rdata(const MdnsNachricht& n) {
    for (const auto& e : n.antworten) {
        if (e.typ == dns_typ::A) {
            return e.rdata;
        }
    }
    return {};
}

TEST_F(Ablauf, AufJederSchnittstelleMitIhrerAdresse) {
    ablauf.netze_setzen({{NETZ, Ipv4Adresse(0x0A4D0001)}, {NETZ2, Ipv4Adresse(0xC0A80105)}}, jetzt);
    bis(T0 + 10s);
    for (const std::uint32_t netz : {NETZ, NETZ2}) {
        int proben_hier = 0;
        int ankuendigungen_hier = 0;
        for (const auto& g : gesendet) {
            if (g.sendung.schnittstelle != netz) {
                continue;
            }
            EXPECT_FALSE(g.sendung.ziel);
            proben_hier += g.n.ist_antwort() ? 0 : 1;
            if (g.n.ist_antwort()) {
                ++ankuendigungen_hier;
                EXPECT_EQ(a_rdata(g.n), rdata_a(netz == NETZ ? Ipv4Adresse(0x0A4D0001) : Ipv4Adresse(0xC0A80105)))
                    << netz;
            }
        }
        EXPECT_EQ(proben_hier, 3) << netz;
        EXPECT_EQ(ankuendigungen_hier, 3) << netz;
    }

    // Each question on its own interface, each with its own once-a-second
    // limit: the same record is due on both at once.
    gesendet.clear();
    ablauf.nachricht_empfangen(anfrage(HOST, dns_typ::A), {NACHBAR2, NETZ2}, jetzt);
    abholen();
    weiter(100ms);
    empfangen(anfrage(HOST, dns_typ::A));
    ASSERT_EQ(gesendet.size(), 2u);
    EXPECT_EQ(gesendet[0].sendung.schnittstelle, NETZ2);
    EXPECT_EQ(a_rdata(gesendet[0].n), rdata_a(Ipv4Adresse(0xC0A80105)));
    EXPECT_EQ(gesendet[1].sendung.schnittstelle, NETZ);
    EXPECT_EQ(a_rdata(gesendet[1].n), rdata_a(Ipv4Adresse(0x0A4D0001)));

    // Legacy and QU replies carry the address of the querier's interface.
    gesendet.clear();
    ablauf.nachricht_empfangen(anfrage(HOST, dns_typ::A), {{"192.168.1.7", 40000}, NETZ2}, jetzt);
    abholen();
    ASSERT_EQ(gesendet.size(), 1u);
    EXPECT_EQ(a_rdata(gesendet[0].n), rdata_a(Ipv4Adresse(0xC0A80105)));
}

// A new lease, or another network on the same adapter: the old address
// record is withdrawn there, the name probed again, the new address
// announced; the name is still ours to say goodbye for at the end.
TEST_F(Ablauf, NeueAdresseVerabschiedetDieAlteUndProbtNeu) {
    veroeffentlichen();
    ablauf.netze_setzen({{NETZ, Ipv4Adresse(0x0A4F0007)}}, jetzt);
    EXPECT_FALSE(ablauf.veroeffentlicht());
    bis(jetzt + 5s);
    ASSERT_GE(gesendet.size(), 7u);
    const MdnsNachricht& goodbye = gesendet[0].n;
    EXPECT_EQ(gesendet[0].sendung.schnittstelle, NETZ);
    ASSERT_EQ(goodbye.antworten.size(), 1u);
    EXPECT_EQ(goodbye.antworten[0].typ, dns_typ::A);
    EXPECT_EQ(goodbye.antworten[0].ttl, 0u);
    EXPECT_EQ(goodbye.antworten[0].rdata, rdata_a(Ipv4Adresse(0x0A4D0001)));
    EXPECT_EQ(proben().size(), 3u);
    const auto a = antworten();
    ASSERT_EQ(a.size(), 4u); // the goodbye and three announcements
    EXPECT_EQ(a[1].n.antworten.size(), 6u);
    EXPECT_EQ(a_rdata(a[1].n), rdata_a(Ipv4Adresse(0x0A4F0007)));
    EXPECT_EQ(ablauf.instanz_label(), "TARVOK-Selbsttest");

    // Withdrawn during the next probing, the goodbye still goes.
    ablauf.netze_setzen({{NETZ, Ipv4Adresse(0x0A4F0008)}}, jetzt);
    (void)ablauf.faellige_sendungen(jetzt);
    const auto ende = ablauf.abmelden();
    ASSERT_EQ(ende.size(), 1u);
    EXPECT_EQ(a_rdata(*mdns_nachricht_lesen(ende[0].daten)), rdata_a(Ipv4Adresse(0x0A4F0008)));
}

// The goodbye for an interface's old address also when the address went
// before the next came, as DHCP clients often do it; none when the same
// address comes back, or another interface.
TEST(MdnsAblaufNetze, GoodbyeFuerDieAlteAdresseAuchUeberEineLuecke) {
    struct Fall {
        const char* fall;
        std::vector<std::vector<MdnsNetz>> schritte;
        bool goodbye;
    };
    const std::vector<Fall> faelle = {
        {"direkt", {{{NETZ, Ipv4Adresse(0x0A4D0009)}}}, true},
        {"ueber keine adresse", {{}, {{NETZ, Ipv4Adresse(0x0A4D0009)}}}, true},
        {"gleiche adresse zurueck", {{}, {{NETZ, Ipv4Adresse(0x0A4D0001)}}}, false},
        {"andere schnittstelle", {{}, {{9, Ipv4Adresse(0x0A4D0009)}}}, false},
    };
    for (const auto& f : faelle) {
        Zeit t;
        MdnsAblauf a = veroeffentlichter_ablauf(t);
        std::vector<Sendung> gesendet;
        for (const auto& netze : f.schritte) {
            t += 100ms;
            a.netze_setzen(netze, t);
            std::ranges::move(a.faellige_sendungen(t), std::back_inserter(gesendet));
        }
        const auto ist_goodbye = [](const Sendung& s) {
            const auto n = mdns_nachricht_lesen(s.daten);
            return n && n->ist_antwort() && n->antworten.size() == 1 && n->antworten[0].ttl == 0 &&
                   n->antworten[0].rdata == rdata_a(Ipv4Adresse(0x0A4D0001)) && s.schnittstelle == NETZ && !s.ziel;
        };
        EXPECT_EQ(std::ranges::count_if(gesendet, ist_goodbye), f.goodbye ? 1 : 0) << f.fall;
    }
}

// The adapter goes away and comes back (a driver reset, sleep and resume):
// while it is away nothing is sent and nothing from it answered; back, it
// is a new interface to the system, and the service is probed and
// announced there. Nothing is owed to the one that went.
TEST_F(Ablauf, WiederkehrendeSchnittstelleWirdNeuAngekuendigt) {
    veroeffentlichen();
    ablauf.netze_setzen({}, jetzt);
    EXPECT_TRUE(ablauf.veroeffentlicht());
    empfangen(anfrage(TYP, dns_typ::PTR));
    weiter(2s);
    EXPECT_TRUE(gesendet.empty());

    constexpr std::uint32_t WIEDER = 9;
    ablauf.netze_setzen({{WIEDER, Ipv4Adresse(0x0A4D0001)}}, jetzt);
    bis(jetzt + 5s);
    EXPECT_EQ(proben().size(), 3u);
    EXPECT_EQ(antworten().size(), 3u);
    for (const auto& g : gesendet) {
        EXPECT_EQ(g.sendung.schnittstelle, WIEDER);
    }
}

// Another network may have its own station under our name: the probe after
// the move finds it, and ours takes the next name.
TEST_F(Ablauf, ImNeuenNetzIstDerNameVergeben) {
    veroeffentlichen();
    ablauf.netze_setzen({{NETZ2, Ipv4Adresse(0xC0A80105)}}, jetzt);
    weiter(300ms);
    ASSERT_EQ(proben().size(), 1u);
    ablauf.nachricht_empfangen(antwort({srv(INSTANZ, 80)}), {NACHBAR2, NETZ2}, jetzt);
    EXPECT_EQ(ablauf.instanz_label(), "TARVOK-Selbsttest (2)");
    bis(jetzt + 5s);
    ASSERT_FALSE(antworten().empty());
    EXPECT_EQ(antworten().back().n.antworten.at(1).rdata,
              rdata_ptr(name_aus_text("TARVOK-Selbsttest (2)._withrottle._tcp.local")));
}

TEST(MdnsNetze, EineJeSchnittstelleMitDerBevorzugtenAdresse) {
    struct Fall {
        const char* fall;
        std::vector<Ipv4Schnittstelle> schnittstellen;
        Ipv4Adresse bevorzugt;
        std::vector<MdnsNetz> netze;
    };
    const Ipv4Schnittstelle wlan{"wlan", 3, Ipv4Adresse(0x0A4D0001), 0xFFFFFF00};
    const Ipv4Schnittstelle wlan_zweite{"wlan", 3, Ipv4Adresse(0x0A4D0009), 0xFFFFFF00};
    const Ipv4Schnittstelle lan{"lan", 5, Ipv4Adresse(0xC0A80105), 0xFFFFFF00};
    const std::vector<Fall> faelle = {
        {"keine", {}, Ipv4Adresse(0x0A4D0001), {}},
        {"eine", {wlan}, Ipv4Adresse(0x0A4D0001), {{3, Ipv4Adresse(0x0A4D0001)}}},
        {"bevorzugte als zweite adresse", {wlan, wlan_zweite}, Ipv4Adresse(0x0A4D0009),
         {{3, Ipv4Adresse(0x0A4D0009)}}},
        {"bevorzugte fehlt: die erste", {wlan_zweite, wlan}, Ipv4Adresse(0x0A4E0001),
         {{3, Ipv4Adresse(0x0A4D0009)}}},
        {"zwei schnittstellen", {lan, wlan_zweite, wlan}, Ipv4Adresse(0x0A4D0001),
         {{5, Ipv4Adresse(0xC0A80105)}, {3, Ipv4Adresse(0x0A4D0001)}}},
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(mdns_netze(f.schnittstellen, f.bevorzugt), f.netze) << f.fall;
    }
}

TEST(MdnsEintraege, ErsatzNamenBleibenInEinemLabel) {
    EXPECT_EQ(ersatz_label("TARVOK-Selbsttest", 2), "TARVOK-Selbsttest (2)");
    const std::string lang(62, 'x');
    EXPECT_EQ(ersatz_label(lang, 12), std::string(58, 'x') + " (12)");
    // Shortening never cuts a character in half: "ä" is two bytes.
    std::string umlaute;
    for (int i = 0; i < 31; ++i) {
        umlaute += "\xC3\xA4";
    }
    EXPECT_EQ(ersatz_label(umlaute, 2), umlaute.substr(0, 58) + " (2)");
    EXPECT_EQ(ersatz_label("x" + umlaute, 2), "x" + umlaute.substr(0, 58) + " (2)");
}

TEST(MdnsEintraege, UngeeigneteNamenWerdenAbgelehnt) {
    const auto mit = [](auto aendern) {
        DienstBeschreibung d = withrottle_dienst();
        aendern(d);
        return d;
    };
    const std::vector<DienstBeschreibung> faelle = {
        mit([](DienstBeschreibung& d) { d.name = "TARVOK-Selbsttest._http._tcp.local."; }),
        mit([](DienstBeschreibung& d) { d.name = std::string(64, 'x') + "._withrottle._tcp.local."; }),
        mit([](DienstBeschreibung& d) { d.server = std::string(64, 'h') + ".local."; }),
        mit([](DienstBeschreibung& d) { d.server = "tarvokpc.example.com."; }),
        mit([](DienstBeschreibung& d) { d.eigenschaften.push_back({"lang", std::string(300, 'x')}); }),
    };
    for (const auto& d : faelle) {
        EXPECT_THROW(MdnsAblauf(d, NETZE, T0, 1), std::invalid_argument) << d.name << " " << d.server;
    }
    DienstBeschreibung punkte = withrottle_dienst();
    punkte.server = "pc.firma.local.";
    EXPECT_NO_THROW(MdnsAblauf(punkte, NETZE, T0, 1));
}
