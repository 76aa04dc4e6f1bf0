#include "discovery/mdns_nachricht.hpp"
#include "mdns_hilfen.hpp"

#include <gtest/gtest.h>

#include <random>

using namespace tarvok;

namespace {

std::optional<MdnsNachricht> lesen(const Bytes& b) { return mdns_nachricht_lesen(b.b); }

// A record of unknown type whose data is a chain of pointers, each to the
// one before, the first to the question's name; an additional record is
// named by the chain's last pointer. Each step is legal on its own.
Bytes zeigerkette(int laenge) {
    Bytes b;
    b.kopf(0, 0x8400, 1, 1, 0, 1).labels({"a"}).u8(0).u16(1).u16(1);
    b.labels({"x"}).u8(0).rr(0xFF00, 1, 120, static_cast<std::uint16_t>(2 * laenge)).zeiger(12);
    for (int i = 1; i < laenge; ++i) {
        b.zeiger(b.pos() - 2);
    }
    return b.zeiger(b.pos() - 2).rr(dns_typ::A, 1, 120, 4).u32(1);
}

} // namespace

TEST(MdnsNachricht, LiestKomprimierteNamenUndLegtRdataAusgeschriebenAb) {
    Bytes b;
    b.kopf(0x1234, 0x8400, 1, 1, 0, 0);
    const std::size_t typ = b.pos();
    b.labels({"_withrottle", "_tcp", "local"}).u8(0).u16(dns_typ::PTR).u16(0x8001); // QU
    b.zeiger(typ).rr(dns_typ::PTR, 0x8001, 4500, 6).labels({"Zug"}).zeiger(typ).roh({0xFF}); // trailing byte
    const auto n = lesen(b);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->id, 0x1234);
    EXPECT_TRUE(n->ist_antwort());
    ASSERT_EQ(n->fragen.size(), 1u);
    EXPECT_EQ(n->fragen[0].name, name_aus_text("_withrottle._tcp.local."));
    EXPECT_TRUE(n->fragen[0].unicast_antwort);
    EXPECT_EQ(n->fragen[0].klasse, DNS_KLASSE_IN);
    ASSERT_EQ(n->antworten.size(), 1u);
    const MdnsEintrag& e = n->antworten[0];
    EXPECT_TRUE(e.cache_leeren);
    EXPECT_EQ(e.klasse, DNS_KLASSE_IN);
    EXPECT_EQ(e.ttl, 4500u);
    EXPECT_EQ(e.rdata, name_als_bytes(name_aus_text("Zug._withrottle._tcp.local")));
}

TEST(MdnsNachricht, SchreiberKomprimiertNurEigentuemernamen) {
    MdnsNachricht n;
    n.flags = 0x8400;
    n.antworten.push_back({name_aus_text("_withrottle._tcp.local"), dns_typ::PTR, DNS_KLASSE_IN, false, 4500,
                           rdata_ptr(name_aus_text("Zug._withrottle._tcp.local"))});
    n.zusaetzlich.push_back(
        {name_aus_text("Zug._withrottle._tcp.local"), dns_typ::TXT, DNS_KLASSE_IN, true, 4500, rdata_txt({})});
    Bytes b;
    b.kopf(0, 0x8400, 0, 1, 0, 1);
    const std::size_t typ = b.pos();
    b.labels({"_withrottle", "_tcp", "local"}).u8(0).rr(dns_typ::PTR, 1, 4500, 28);
    b.labels({"Zug", "_withrottle", "_tcp", "local"}).u8(0);
    b.labels({"Zug"}).zeiger(typ).rr(dns_typ::TXT, 0x8001, 4500, 1).u8(0);
    EXPECT_EQ(mdns_nachricht_schreiben(n), b.b);
}

TEST(MdnsNachricht, NamenVergleichenOhneGrossKlein) {
    EXPECT_TRUE(namen_gleich(name_aus_text("TARVOK-Selbsttest._WiThrottle._TCP.local"),
                             name_aus_text("tarvok-selbsttest._withrottle._tcp.LOCAL.")));
    EXPECT_FALSE(namen_gleich(name_aus_text("a.local"), name_aus_text("a.b.local")));
    EXPECT_TRUE(rdata_gleich(dns_typ::SRV, rdata_srv(0, 0, 1, name_aus_text("PC.local")),
                             rdata_srv(0, 0, 1, name_aus_text("pc.LOCAL"))));
    EXPECT_FALSE(rdata_gleich(dns_typ::SRV, rdata_srv(0, 0, 1, name_aus_text("pc.local")),
                              rdata_srv(0, 0, 2, name_aus_text("pc.local"))));
    // TXT data is compared exactly.
    EXPECT_FALSE(rdata_gleich(dns_typ::TXT, rdata_txt({"a=B"}), rdata_txt({"a=b"})));
}

TEST(MdnsNachricht, NsecBitmapOhneNachfolgendeNullbytes) {
    Bytes b;
    b.labels({"pc", "local"}).u8(0).roh({0x00, 0x01, 0x40});
    EXPECT_EQ(rdata_nsec(name_aus_text("pc.local"), {dns_typ::A}), b.b);
    Bytes c;
    c.labels({"pc", "local"}).u8(0).roh({0x00, 0x04, 0x40, 0x00, 0x00, 0x08});
    EXPECT_EQ(rdata_nsec(name_aus_text("pc.local"), {dns_typ::A, dns_typ::AAAA}), c.b);
}

// Record data the parser takes as it stands, judged by its type: only sound
// data may claim a name.
TEST(MdnsNachricht, RdataWohlgeformt) {
    struct Fall {
        const char* fall;
        std::uint16_t typ;
        std::vector<std::uint8_t> rdata;
        bool gut;
    };
    const auto nsec = [](std::initializer_list<std::uint8_t> karte) {
        Bytes b;
        b.labels({"pc", "local"}).u8(0).roh(karte);
        return b.b;
    };
    const std::vector<Fall> faelle = {
        {"txt zwei eintraege", dns_typ::TXT, {3, 'a', '=', 'b', 1, 'c'}, true},
        {"txt ein leerer eintrag", dns_typ::TXT, {0}, true},
        {"txt ohne daten", dns_typ::TXT, {}, false},
        {"txt laenge ueber das ende", dns_typ::TXT, {5, 'a', 'b'}, false},
        {"txt letzter eintrag zu kurz", dns_typ::TXT, {1, 'a', 4, 'b'}, false},
        {"aaaa 16 bytes", dns_typ::AAAA, std::vector<std::uint8_t>(16, 0xFE), true},
        {"aaaa 4 bytes", dns_typ::AAAA, {10, 0, 0, 1}, false},
        {"nsec ein fenster", dns_typ::NSEC, nsec({0x00, 0x01, 0x40}), true},
        {"nsec zwei fenster", dns_typ::NSEC, nsec({0x00, 0x01, 0x40, 0x01, 0x01, 0x80}), true},
        {"nsec ohne karte", dns_typ::NSEC, nsec({}), true},
        {"nsec karte laenge 0", dns_typ::NSEC, nsec({0x00, 0x00}), false},
        {"nsec karte laenge 33", dns_typ::NSEC, [&] {
             std::vector<std::uint8_t> d = nsec({0x00, 33});
             d.resize(d.size() + 33, 0xFF);
             return d;
         }(),
         false},
        {"nsec karte ueber das ende", dns_typ::NSEC, nsec({0x00, 0x03, 0x40}), false},
        {"nsec fenster ohne laenge", dns_typ::NSEC, nsec({0x00}), false},
        {"unbekannter typ", 0xFF00, {1, 2, 3}, true},
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(rdata_wohlgeformt(f.typ, f.rdata), f.gut) << f.fall;
    }
}

// Every malformed shape is refused as a whole, never half read.
struct Kaputt {
    const char* fall;
    Bytes paket;
};

std::vector<Kaputt> kaputte_pakete() {
    std::vector<Kaputt> f;
    const auto frage = [](Bytes b) { return b.kopf(0, 0, 1, 0, 0, 0); };
    f.push_back({"kopf zu kurz", Bytes().roh({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})});
    f.push_back({"frage fehlt", frage(Bytes())});
    f.push_back({"riesige anzahlen", Bytes().kopf(0, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF).labels({"a"}).u8(0).u32(1)});
    f.push_back({"frage ohne typ", frage(Bytes()).labels({"a"}).u8(0).u8(0)});
    f.push_back({"name ohne ende", frage(Bytes()).labels({"a", "b"})});
    f.push_back({"label ueber das ende", frage(Bytes()).u8(20).text("kurz")});
    // Complete if the length byte were read as a plain length: 64 and 128.
    f.push_back({"label mit 64 bytes", frage(Bytes()).u8(0x40).text(std::string(64, 'a')).u8(0).u32(0x00010001)});
    f.push_back({"label typ 0x80", frage(Bytes()).u8(0x80).text(std::string(128, 'a')).u8(0).u32(0x00010001)});
    f.push_back({"zeiger auf sich selbst", frage(Bytes()).zeiger(12).u32(0x00010001)});
    f.push_back({"zeiger vorwaerts", frage(Bytes()).zeiger(16).u32(0x00010001).labels({"a"}).u8(0)});
    f.push_back({"zeiger aus dem paket", frage(Bytes()).zeiger(0x3FFF).u32(0x00010001)});
    f.push_back({"zeiger abgeschnitten", frage(Bytes()).u8(0xC0)});
    f.push_back({"zeiger in den kopf", frage(Bytes()).zeiger(2).u32(0x00010001)});
    // Label "a" at 12, then a pointer back to it: every turn adds two bytes
    // until the name passes 255 bytes.
    f.push_back({"schleife ueber ein label", frage(Bytes()).labels({"a"}).zeiger(12).u32(0x00010001)});
    {
        Bytes b = frage(Bytes());
        for (int i = 0; i < 5; ++i) {
            b.labels({std::string(60, 'x')});
        }
        f.push_back({"name ueber 255 bytes", b.u8(0).u32(0x00010001)});
    }
    f.push_back({"zeigerkette", zeigerkette(200)});
    const auto antwort = [](Bytes b) { return b.kopf(0, 0x8400, 0, 1, 0, 0).labels({"a"}).u8(0); };
    f.push_back({"eintrag ohne laenge", antwort(Bytes()).u16(1).u16(1).u32(120)});
    f.push_back({"rdata ueber das ende", antwort(Bytes()).rr(dns_typ::TXT, 1, 120, 10).roh({3, 'a', 'b'})});
    f.push_back({"a mit drei bytes", antwort(Bytes()).rr(dns_typ::A, 1, 120, 3).roh({10, 0, 0})});
    f.push_back({"a mit fuenf bytes", antwort(Bytes()).rr(dns_typ::A, 1, 120, 5).roh({10, 0, 0, 1, 2})});
    f.push_back({"ptr laenger als rdata", antwort(Bytes()).rr(dns_typ::PTR, 1, 120, 2).labels({"abc"}).u8(0)});
    f.push_back({"ptr kuerzer als rdata", antwort(Bytes()).rr(dns_typ::PTR, 1, 120, 4).labels({"a"}).u8(0).u8(0)});
    f.push_back({"srv ohne ziel", antwort(Bytes()).rr(dns_typ::SRV, 1, 120, 4).u32(0)});
    f.push_back({"srv ziel ueber rdata", antwort(Bytes()).rr(dns_typ::SRV, 1, 120, 7).u16(0).u16(0).u16(1).labels({"pc"}).u8(0)});
    f.push_back({"nsec name ueber rdata", antwort(Bytes()).rr(dns_typ::NSEC, 1, 120, 2).labels({"pc"}).u8(0)});
    f.push_back({"zweiter eintrag fehlt",
                 Bytes().kopf(0, 0x8400, 0, 2, 0, 0).labels({"a"}).u8(0).rr(dns_typ::A, 1, 120, 4).u32(1)});
    f.push_back({"zusatz abgeschnitten",
                 Bytes().kopf(0, 0x8400, 0, 0, 0, 1).labels({"a"}).u8(0).rr(dns_typ::A, 1, 120, 4).u16(1)});
    return f;
}

TEST(MdnsNachricht, KaputtePaketeWerdenVerworfen) {
    for (const auto& [fall, paket] : kaputte_pakete()) {
        EXPECT_FALSE(mdns_nachricht_lesen(paket.b)) << fall;
    }
}

TEST(MdnsNachricht, GrenzfaelleDieGueltigSind) {
    EXPECT_TRUE(lesen(Bytes().kopf(7, 0, 0, 0, 0, 0)));
    // 63-byte label, and a name of exactly 255 bytes in wire form.
    Bytes b = Bytes().kopf(0, 0, 1, 0, 0, 0);
    b.labels({std::string(63, 'a'), std::string(63, 'b'), std::string(63, 'c'), std::string(61, 'd')}).u8(0);
    const auto n = lesen(b.u16(1).u16(1));
    ASSERT_TRUE(n);
    EXPECT_EQ(name_als_bytes(n->fragen[0].name).size(), 255u);
    // A pointer chain as long as a name of 127 labels may need.
    const auto m = lesen(zeigerkette(100));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->zusaetzlich.at(0).name, name_aus_text("a"));
}

// Whatever the parser accepts, it holds completely: writing it and reading
// it back gives the same message. Mutated real packets reach deep into the
// record code; random bytes test the header paths.
TEST(MdnsNachricht, VerstuemmelteBytesStuerzenNichtAbUndLesenSichZurueck) {
    MdnsNachricht vorlage;
    vorlage.flags = 0x8400;
    vorlage.fragen.push_back({name_aus_text("_withrottle._tcp.local"), dns_typ::PTR, DNS_KLASSE_IN, true});
    vorlage.antworten.push_back({name_aus_text("_withrottle._tcp.local"), dns_typ::PTR, 1, false, 4500,
                                 rdata_ptr(name_aus_text("Zug._withrottle._tcp.local"))});
    vorlage.zusaetzlich.push_back({name_aus_text("Zug._withrottle._tcp.local"), dns_typ::SRV, 1, true, 120,
                                   rdata_srv(0, 0, 12090, name_aus_text("pc.local"))});
    vorlage.zusaetzlich.push_back({name_aus_text("pc.local"), dns_typ::NSEC, 1, true, 120,
                                   rdata_nsec(name_aus_text("pc.local"), {dns_typ::A})});
    const auto original = mdns_nachricht_schreiben(vorlage);
    std::mt19937 zufall(4711);
    int gelesen = 0;
    for (int runde = 0; runde < 20000; ++runde) {
        std::vector<std::uint8_t> p = original;
        if (runde % 4 == 3) {
            p.resize(std::uniform_int_distribution<std::size_t>(0, 300)(zufall));
            for (auto& x : p) {
                x = static_cast<std::uint8_t>(zufall());
            }
        } else {
            const int aenderungen = std::uniform_int_distribution<int>(1, 4)(zufall);
            for (int i = 0; i < aenderungen; ++i) {
                p[zufall() % p.size()] = static_cast<std::uint8_t>(zufall());
            }
            if (runde % 3 == 0) {
                p.resize(zufall() % (p.size() + 1));
            }
        }
        const auto n = mdns_nachricht_lesen(p);
        if (!n) {
            continue;
        }
        ++gelesen;
        const auto wieder = mdns_nachricht_lesen(mdns_nachricht_schreiben(*n));
        ASSERT_TRUE(wieder) << "runde " << runde;
        ASSERT_EQ(*wieder, *n) << "runde " << runde;
    }
    EXPECT_GT(gelesen, 1000); // the mutations did reach the record code
}
