// The whole server under hostile load from the LAN, each time while a bound
// kit passes its whole test: its items must still tick, the other loads
// must not take memory without bound, and every part must still answer
// afterwards. All counts and waits are bounded; sanitizer builds and the
// Windows lane (wine) use smaller counts, as every byte and every thread
// costs them many times more.

#include "bausatz.hpp"
#include "discovery/mdns_ablauf.hpp"
#include "discovery/mdns_nachricht.hpp"
#include "hilfen/ereignisse.hpp"
#include "hilfen/netz_namensraum.hpp"
#include "hilfen/prozess_speicher.hpp"
#include "hilfen/throttle_client.hpp"
#include "server/selbsttest_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>

#ifndef _WIN32
#  include <sys/resource.h>
#endif

using namespace std::chrono;
using namespace std::chrono_literals;
using namespace tarvok;

namespace {

#ifdef _WIN32
constexpr bool UNTER_WINE = true;
#else
constexpr bool UNTER_WINE = false;
#endif
constexpr bool KLEIN = UNTER_SANITIZER || UNTER_WINE;

constexpr std::size_t MIB = 1024 * 1024;

std::string_view als_text(const std::vector<std::uint8_t>& b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

MdnsNachricht anfrage(const std::string& name, std::uint16_t typ, bool qu) {
    MdnsNachricht n;
    n.fragen.push_back({name_aus_text(name), typ, DNS_KLASSE_IN, qu});
    return n;
}

// The real server, started for the test LAN: TCP listener, announcement
// listener, DNS-SD responder.
class Belastung : public testing::Test {
protected:
    EreignisQueue queue;
    std::unique_ptr<TARVOKSelbsttestServer> server =
        std::make_unique<TARVOKSelbsttestServer>(queue, ServerOptionen{.server_ip = testnetz::PC_IP});

    void SetUp() override {
        server->starten();
        const auto e = alle_ereignisse(queue);
        ASSERT_EQ(arten(e), std::vector<std::string>{ereignisart::SERVER_BEREIT});
    }

    void bestanden(const BausatzErgebnis& ergebnis) {
        EXPECT_TRUE(ergebnis.gebunden);
        EXPECT_EQ(ergebnis.gehakt, BAUSATZ_TAKTE) << ergebnis.fehler;
        EXPECT_TRUE(ergebnis.erfolgreich) << ergebnis.fehler;
        if (!ergebnis.takte.empty()) {
            const auto laengster = *std::max_element(ergebnis.takte.begin(), ergebnis.takte.end());
            std::printf("  kit: %d lines ticked their item, slowest %lld us from line to event\n", ergebnis.gehakt,
                        static_cast<long long>(laengster.count()));
        }
    }

    // The responder still answers: a plain resolver's query gets its reply.
    bool responder_antwortet() {
        Socket resolver = Socket::udp();
        resolver.binden({testnetz::KIT_IP, 0});
        MdnsNachricht legacy = anfrage("_withrottle._tcp.local", dns_typ::PTR, false);
        legacy.id = 0x1234;
        std::array<char, 9000> puffer;
        for (int versuch = 0; versuch < 5; ++versuch) {
            resolver.senden_an(als_text(mdns_nachricht_schreiben(legacy)), {testnetz::PC_IP, MDNS_PORT});
            resolver.zeitlimit_setzen(500ms);
            Endpunkt von;
            while (const auto n = resolver.empfangen_von(puffer, von)) {
                const auto m = mdns_nachricht_lesen({reinterpret_cast<const std::uint8_t*>(puffer.data()), *n});
                if (m && m->ist_antwort() && m->id == 0x1234 && !m->antworten.empty()) {
                    return true;
                }
            }
        }
        return false;
    }
};

TEST_F(Belastung, EinGigabyteOhneZeilenendeBleibtImPufferlimit) {
    // wine moves every byte through its own server process: far slower.
    const std::size_t umfang = (UNTER_WINE ? 32 : UNTER_SANITIZER ? 128 : 1024) * MIB;
    ThrottleClient flut;
    flut.socket().zeitlimit_setzen(10s);
    const std::size_t vorher = residenter_speicher();
    SpeicherSpitze spitze;
    std::string fehler;
    std::thread sender([&] {
        try {
            const std::string block(MIB, 'x');
            for (std::size_t gesendet = 0; gesendet < umfang; gesendet += block.size()) {
                flut.senden(block);
            }
            flut.senden("\nMTAL3<;>qV\n");
        } catch (const std::exception& e) {
            fehler = e.what();
        }
    });
    const auto ergebnis = bausatz_test_durchlaufen(queue);
    sender.join();
    // The greeting, then the answer to the line after the flood: the
    // connection lived through it and its framing is back in step.
    const auto zeilen = flut.zeilen_lesen(8, 10s);
    const std::size_t hoechstens = spitze.beenden();

    bestanden(ergebnis);
    EXPECT_EQ(fehler, "");
    ASSERT_EQ(zeilen.size(), 8u);
    EXPECT_EQ(zeilen.back(), "MTAL3<;>V0");
    std::printf("  %zu MiB without a line end: resident memory %zu -> at most %zu KiB\n", umfang / MIB,
                vorher / 1024, hoechstens / 1024);
    if (SPEICHER_MESSBAR && vorher > 0) {
        // The buffer holds 64 KiB; the rest is room for the allocator.
        EXPECT_LT(hoechstens - vorher, 32 * MIB);
    }
}

TEST_F(Belastung, ZweitausendGehalteneVerbindungen) {
    const int anzahl = KLEIN ? 300 : 2000;
#ifndef _WIN32
    // Each connection takes a descriptor here and one in the server.
    rlimit grenze{};
    ::getrlimit(RLIMIT_NOFILE, &grenze);
    const rlim_t noetig = static_cast<rlim_t>(2 * anzahl + 200);
    if (grenze.rlim_cur < noetig) {
        grenze.rlim_cur = std::min(noetig, grenze.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &grenze);
    }
    ASSERT_GE(grenze.rlim_cur, noetig) << "the hard descriptor limit is too low for this test";
#endif
    const std::size_t vorher = residenter_speicher();
    std::vector<std::unique_ptr<ThrottleClient>> verbindungen(static_cast<std::size_t>(anzahl));
    std::atomic<int> begruesst{0};
    std::vector<std::thread> oeffner;
    constexpr int OEFFNER = 8;
    for (int t = 0; t < OEFFNER; ++t) {
        oeffner.emplace_back([&, t] {
            for (int i = t; i < anzahl; i += OEFFNER) {
                try {
                    auto c = std::make_unique<ThrottleClient>();
                    if (c->zeilen_lesen(7, 10s).size() == 7) {
                        ++begruesst;
                    }
                    verbindungen[static_cast<std::size_t>(i)] = std::move(c);
                } catch (const SystemFehler&) {
                }
            }
        });
    }
    for (auto& t : oeffner) {
        t.join();
    }
    EXPECT_EQ(begruesst, anzahl);
    const std::size_t offen = residenter_speicher();

    bestanden(bausatz_test_durchlaufen(queue));

    // The first, a middle and the last one are still served.
    for (const int i : {0, anzahl / 2, anzahl - 1}) {
        auto& c = verbindungen[static_cast<std::size_t>(i)];
        ASSERT_TRUE(c);
        c->senden("MTAL3<;>qV\n");
        EXPECT_EQ(c->zeilen_lesen(1), std::vector<std::string>{"MTAL3<;>V0"}) << i;
    }
    if (vorher > 0 && offen > vorher) {
        // Client and server side in one process: an upper bound for the
        // server's share (bench/ measures it alone).
        std::printf("  %d connections: %zu KiB resident more, %zu bytes per connection (both ends)\n", anzahl,
                    (offen - vorher) / 1024, (offen - vorher) / static_cast<std::size_t>(anzahl));
    }
}

TEST_F(Belastung, EinThrottleDerNieLiestHaeltNiemandenAuf) {
    ThrottleClient stau;
    stau.socket().zeitlimit_setzen(200ms);
    std::atomic<bool> ende{false};
    std::thread sender([&] {
        // Long loco names make each confirmation about 128 KiB: the
        // server's send buffer and ours fill within a few lines.
        std::string anfragen;
        for (int i = 0; i < 20; ++i) {
            anfragen += "MT+L" + std::to_string(i) + std::string(4000, 'x') + "<;>\nM0A*<;>X\n";
        }
        while (!ende) {
            try {
                stau.senden(anfragen);
            } catch (const Zeitueberschreitung&) {
            } catch (const SystemFehler&) {
                return; // the server may end a connection whose backlog overflows
            }
        }
    });
    std::this_thread::sleep_for(300ms); // its buffers are full by now
    const auto ergebnis = bausatz_test_durchlaufen(queue);
    ende = true;
    sender.join();
    bestanden(ergebnis);
}

// Junk of every kind: random bytes of random length, text that almost is
// an announcement, mDNS-shaped packets with random contents, and (once the
// kit is bound) real announcements of other devices.
class Muell {
public:
    explicit Muell(std::uint32_t saat) : zufall_(saat) {}

    std::string naechster(bool ankuendigungen) {
        const int art = wuerfeln(0, 7);
        if (art == 0 && ankuendigungen) {
            char mac[18];
            std::snprintf(mac, sizeof mac, "02:00:00:%02X:%02X:%02X", wuerfeln(0, 255), wuerfeln(0, 255),
                          wuerfeln(0, 255));
            return std::string("TARVOK ") + mac;
        }
        if (art == 1) {
            return "TARVOK 00:1A:2B:3C:4D" + bytes(wuerfeln(0, 8)); // one pair short, or a word after it
        }
        if (art == 2) {
            // A DNS header with large counts, then random bytes.
            std::string kopf = {0, 0, static_cast<char>(wuerfeln(0, 1) ? 0x84 : 0), 0};
            kopf += bytes(8) + bytes(wuerfeln(0, 600));
            return kopf;
        }
        return bytes(wuerfeln(0, 1400));
    }

private:
    int wuerfeln(int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(zufall_); }
    std::string bytes(int n) {
        std::string s(static_cast<std::size_t>(n), '\0');
        for (auto& c : s) {
            c = static_cast<char>(wuerfeln(0, 255));
        }
        return s;
    }

    std::mt19937 zufall_;
};

TEST_F(Belastung, HunderttausendMuelldatagrammeJeAnschluss) {
    const int anzahl = KLEIN ? 20000 : 100000;
    struct Fall {
        const char* name;
        std::uint16_t port;
        std::uint16_t absender_port; // 0: any
    };
    for (const Fall fall : {Fall{"announcements", UDP_PORT, 0}, Fall{"mDNS", MDNS_PORT, 0},
                            Fall{"mDNS from 5353", MDNS_PORT, MDNS_PORT}}) {
        SCOPED_TRACE(fall.name);
        server->test_zuruecksetzen();
        alle_ereignisse(queue);
        std::atomic<bool> gebunden{false};
        std::thread flut([&] {
            Socket s = Socket::udp();
            if (fall.absender_port != 0) {
                s.adresse_wiederverwenden(Socket::Portfreigabe::geteilt);
            }
            s.binden({"127.0.0.1", fall.absender_port});
            s.zeitlimit_setzen(100ms);
            Muell muell(static_cast<std::uint32_t>(fall.port + fall.absender_port));
            for (int i = 0; i < anzahl; ++i) {
                try {
                    s.senden_an(muell.naechster(gebunden), {testnetz::PC_IP, fall.port});
                } catch (const SystemFehler&) {
                    // a full socket buffer: the flood goes on
                }
            }
        });
        const auto beginn = steady_clock::now();
        const auto ergebnis = bausatz_test_durchlaufen(queue, [&] { gebunden = true; });
        flut.join();
        // The listener still works off what is queued, announcements of
        // other devices among it, which would bind before the next kit.
        std::this_thread::sleep_for(300ms);
        bestanden(ergebnis);
        EXPECT_TRUE(responder_antwortet());

        // What the server saw reaches the window once a second, not once a
        // datagram: the reports the kit passed over and those queued since.
        int berichte = ergebnis.beobachtungen;
        std::optional<Beobachtungen> zuletzt;
        while (auto e = queue.holen_ohne_warten()) {
            if (e->beobachtungen) {
                ++berichte;
                zuletzt = *e->beobachtungen;
            }
        }
        const auto sekunden = duration_cast<seconds>(steady_clock::now() - beginn).count();
        std::printf("  %d reports of what the server saw in about %lld s\n", berichte,
                    static_cast<long long>(sekunden));
        EXPECT_LE(berichte, sekunden + 2);
        if (fall.port == UDP_PORT) {
            const auto datagramme = [](const Beobachtungen& b) {
                return b.seit_start.ohne_mac + b.seit_start.ohne_produktwort + b.seit_start.anmeldungen;
            };
            if (!zuletzt || datagramme(*zuletzt) == 0) {
                zuletzt = beobachtungen_abwarten(queue, [&](const Beobachtungen& b) { return datagramme(b) > 0; });
            }
            ASSERT_TRUE(zuletzt);
            // Each counted once: the flood (what the system did not drop)
            // and the kit's own announcements, every 250 ms until bound.
            EXPECT_GT(datagramme(*zuletzt), 0u);
            EXPECT_LE(datagramme(*zuletzt), static_cast<std::uint64_t>(anzahl) + 20);
        }
    }
    // The announcement listener still binds the next device.
    server->test_zuruecksetzen();
    alle_ereignisse(queue);
    bestanden(bausatz_test_durchlaufen(queue));
}

// Queries as fast as the test can send them: QM and QU to the group from a
// neighbour's port 5353, legacy queries from a resolver. The responder
// answers the resolvers, keeps to one multicast per record and second, and
// the kit is served meanwhile.
TEST_F(Belastung, MdnsAnfragenMitHoherRate) {
    Socket gruppe = Socket::udp();
    gruppe.adresse_wiederverwenden(Socket::Portfreigabe::geteilt);
#ifdef _WIN32
    // Winsock cannot bind a group address; a socket bound to the kit's
    // address hears the group there (as under wine) and takes no unicast
    // meant for the responder.
    gruppe.binden({testnetz::KIT_IP, MDNS_PORT});
#else
    gruppe.binden({MDNS_GRUPPE, MDNS_PORT}); // so that it never takes unicast meant for the responder
#endif
    gruppe.multicast_beitreten(MDNS_GRUPPE, testnetz::KIT_IP);
    gruppe.empfangspuffer_setzen(4 * 1024 * 1024);
    std::atomic<bool> ende{false};
    std::atomic<bool> flut_laeuft{false};
    std::atomic<int> multicast_antworten{0};
    std::atomic<bool> angekuendigt{false};
    std::thread hoerer([&] {
        std::array<char, 9000> puffer;
        gruppe.zeitlimit_setzen(50ms);
        while (!ende) {
            Endpunkt von;
            const auto n = gruppe.empfangen_von(puffer, von);
            if (!n) {
                continue;
            }
            const auto m = mdns_nachricht_lesen({reinterpret_cast<const std::uint8_t*>(puffer.data()), *n});
            if (m && m->ist_antwort() && von.port == MDNS_PORT) {
                angekuendigt = true;
                multicast_antworten += flut_laeuft ? 1 : 0;
            }
        }
    });
    const auto bis_angekuendigt = steady_clock::now() + 3s;
    while (!angekuendigt && steady_clock::now() < bis_angekuendigt) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(angekuendigt);

    const auto dauer = 2s;
    std::atomic<int> gesendet{0};
    std::atomic<int> legacy_antworten{0};
    flut_laeuft = true;
    std::thread flut([&] {
        Socket nachbar = Socket::udp();
        nachbar.adresse_wiederverwenden(Socket::Portfreigabe::geteilt);
        nachbar.binden({testnetz::KIT_IP, MDNS_PORT});
        nachbar.multicast_schnittstelle_setzen(testnetz::KIT_IP);
        nachbar.zeitlimit_setzen(100ms);
        Socket resolver = Socket::udp();
        resolver.binden({testnetz::KIT_IP, 0});
        resolver.zeitlimit_setzen(0ms);
        const auto qm = mdns_nachricht_schreiben(anfrage("_withrottle._tcp.local", dns_typ::PTR, false));
        const auto qu =
            mdns_nachricht_schreiben(anfrage("TARVOK-Selbsttest._withrottle._tcp.local", dns_typ::SRV, true));
        const auto legacy = mdns_nachricht_schreiben(anfrage("_withrottle._tcp.local", dns_typ::PTR, false));
        const Endpunkt ziel{MDNS_GRUPPE, MDNS_PORT};
        std::array<char, 9000> puffer;
        const auto ende_flut = steady_clock::now() + dauer;
        while (steady_clock::now() < ende_flut) {
            try {
                nachbar.senden_an(als_text(qm), ziel);
                nachbar.senden_an(als_text(qu), ziel);
                resolver.senden_an(als_text(legacy), {testnetz::PC_IP, MDNS_PORT});
                gesendet += 3;
                Endpunkt von;
                while (resolver.empfangen_von(puffer, von)) {
                    ++legacy_antworten;
                }
            } catch (const SystemFehler&) {
            }
            // QU replies come to the neighbour's own socket; nobody needs them.
            Endpunkt von;
            nachbar.zeitlimit_setzen(0ms);
            while (true) {
                try {
                    if (!nachbar.empfangen_von(puffer, von)) {
                        break;
                    }
                } catch (const SystemFehler&) {
                    break;
                }
            }
        }
    });
    const auto ergebnis = bausatz_test_durchlaufen(queue);
    flut.join();
    flut_laeuft = false;
    std::this_thread::sleep_for(200ms);
    ende = true;
    hoerer.join();

    bestanden(ergebnis);
    std::printf("  %d queries in %lld ms: %d legacy replies, %d multicast responses\n", gesendet.load(),
                static_cast<long long>(duration_cast<milliseconds>(dauer).count()), legacy_antworten.load(),
                multicast_antworten.load());
    EXPECT_GT(legacy_antworten, 0);
    // Six records, each at most once a second to the group, for the flood's
    // two seconds and what was due as it began, and the two announcements
    // still to come. A responder that answered every query would send
    // thousands.
    EXPECT_LE(multicast_antworten, 6 * 3 + 2);
    EXPECT_TRUE(responder_antwortet());
}

} // namespace

// The stop while everything is busy: 200 connections with traffic, the
// announcement port flooded, and the responder still probing its name
// (the stop comes within its first 750 ms). stoppen() returns at once and
// the destructor, which joins every thread, within 1.5 s. Under wine the
// stop has to wait for the one-second limits (shutting a socket down wakes
// nothing there), so the bound there is that of the plain stop test.
TEST(StoppUnterLast, ZweihundertVerbindungenVerkehrUndProbenEndenBinnenAnderthalbSekunden) {
    constexpr int ANZAHL = 200;
    constexpr int SENDER = 4;
    EreignisQueue queue;
    auto server = std::make_unique<TARVOKSelbsttestServer>(queue, ServerOptionen{.server_ip = testnetz::PC_IP});
    const auto start = steady_clock::now();
    server->starten();
    ASSERT_EQ(arten(alle_ereignisse(queue)), std::vector<std::string>{ereignisart::SERVER_BEREIT});

    std::vector<std::unique_ptr<ThrottleClient>> verbindungen;
    for (int i = 0; i < ANZAHL; ++i) {
        verbindungen.push_back(
            std::make_unique<ThrottleClient>(i % 10 == 0 ? Ipv4Adresse(testnetz::KIT_IP) : Ipv4Adresse(),
                                             i % 10 == 0 ? Ipv4Adresse(testnetz::PC_IP) : Ipv4Adresse("127.0.0.1")));
        // Reading the greeting paces the connects to what the accept loop
        // takes: with its backlog of 5 a faster burst has connections
        // dropped by the kernel, retried by TCP only after a second.
        ASSERT_EQ(verbindungen.back()->zeilen_lesen(7).size(), 7u);
        verbindungen.back()->socket().zeitlimit_setzen(100ms);
    }
    std::atomic<bool> ende{false};
    std::vector<std::thread> verkehr;
    for (int t = 0; t < SENDER; ++t) {
        // Each thread owns every SENDER-th connection: queries whose answers
        // nobody reads, acquisitions, action lines.
        verkehr.emplace_back([&, t] {
            while (!ende) {
                for (int i = t; i < ANZAHL && !ende; i += SENDER) {
                    try {
                        verbindungen[static_cast<std::size_t>(i)]->senden("MTAL3<;>qV\nM0+S3<;>S3\nM0A*<;>X\n");
                    } catch (const SystemFehler&) {
                    }
                }
            }
        });
    }
    verkehr.emplace_back([&] {
        Socket s = Socket::udp();
        s.binden({"127.0.0.1", 0});
        s.zeitlimit_setzen(0ms);
        Muell muell(5);
        while (!ende) {
            try {
                s.senden_an(muell.naechster(true), {testnetz::PC_IP, UDP_PORT});
            } catch (const SystemFehler&) {
            }
        }
    });
    std::this_thread::sleep_for(200ms);
    const auto bis_jetzt = steady_clock::now() - start;

    const auto beginn = steady_clock::now();
    server->stoppen();
    const auto gestoppt = steady_clock::now() - beginn;
    server.reset();
    const auto beendet = steady_clock::now() - beginn;
    ende = true;
    for (auto& t : verkehr) {
        t.join();
    }
    std::printf("  stop %lld ms after the start: stoppen %lld ms, all threads joined after %lld ms\n",
                static_cast<long long>(duration_cast<milliseconds>(bis_jetzt).count()),
                static_cast<long long>(duration_cast<milliseconds>(gestoppt).count()),
                static_cast<long long>(duration_cast<milliseconds>(beendet).count()));
#ifdef _WIN32
    EXPECT_LT(gestoppt, 1000ms);
    EXPECT_LT(beendet, 2500ms); // wine: the one-second limits end the waits
#else
    EXPECT_LT(gestoppt, 600ms);
    EXPECT_LT(beendet, 1500ms);
#endif
    for (auto& c : verbindungen) {
        c->alles_lesen(0ms);
        EXPECT_TRUE(c->wird_geschlossen(1000ms));
    }
}
