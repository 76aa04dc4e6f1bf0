#include "discovery/mdns_ablauf.hpp"
#include "discovery/mdns_responder.hpp"
#include "hilfen/deskriptoren.hpp"
#include "hilfen/netz_namensraum.hpp"
#include "mdns_hilfen.hpp"
#include "server/selbsttest_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#ifndef _WIN32
#  include <arpa/inet.h>
#  include <net/if.h>
#  include <sys/ioctl.h>
#  include <unistd.h>
#endif

using namespace std::chrono;
using namespace std::chrono_literals;
using namespace tarvok;

namespace {

struct Empfangen {
    MdnsNachricht n;
    Endpunkt von;
};

// A neighbour on the test LAN (tnet1): hears the mDNS group, and has a
// socket of its own on 10.77.0.2:5353 for replies addressed to it.
class Nachbar {
public:
    Socket gruppe = Socket::udp();
    Socket direkt = Socket::udp();

    Nachbar() {
        gruppe.adresse_wiederverwenden(Socket::Portfreigabe::geteilt);
        gruppe.binden({"0.0.0.0", MDNS_PORT});
        gruppe.multicast_beitreten(MDNS_GRUPPE, testnetz::KIT_IP);
        direkt.adresse_wiederverwenden(Socket::Portfreigabe::geteilt);
        direkt.binden({testnetz::KIT_IP, MDNS_PORT});
        direkt.multicast_schnittstelle_setzen(testnetz::KIT_IP);
    }

    // The first packet on s within limit that passt accepts.
    static std::optional<Empfangen> warten(Socket& s, milliseconds limit,
                                           const std::function<bool(const Empfangen&)>& passt) {
        const auto ende = steady_clock::now() + limit;
        std::array<char, 9000> puffer;
        while (steady_clock::now() < ende) {
            s.zeitlimit_setzen(duration_cast<milliseconds>(ende - steady_clock::now()) + 1ms);
            Endpunkt von;
            const auto n = s.empfangen_von(puffer, von);
            if (!n) {
                continue;
            }
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(puffer.data());
            if (auto m = mdns_nachricht_lesen({bytes, *n})) {
                Empfangen e{std::move(*m), von};
                if (passt(e)) {
                    return e;
                }
            }
        }
        return std::nullopt;
    }

    std::optional<Empfangen> antwort_aus_der_gruppe(milliseconds limit) {
        return warten(gruppe, limit, [](const Empfangen& e) { return e.n.ist_antwort(); });
    }
};

MdnsNachricht anfrage(const std::string& name, std::uint16_t typ, bool qu) {
    MdnsNachricht n;
    n.fragen.push_back({name_aus_text(name), typ, DNS_KLASSE_IN, qu});
    return n;
}

std::string_view als_text(const std::vector<std::uint8_t>& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

const Endpunkt GRUPPE{MDNS_GRUPPE, MDNS_PORT};
const char* const INSTANZ = "TARVOK-Selbsttest._withrottle._tcp.local";

// What the responder reported, from its thread.
class Mitschrift : public MdnsBeobachter {
public:
    void dnssd_anfrage(Ipv4Adresse absender) override {
        const std::lock_guard lock(sperre);
        anfragen.push_back(absender);
    }
    void dnssd_antwort() override {
        const std::lock_guard lock(sperre);
        ++antworten;
    }
    void schnittstellen_gewaehlt(const std::vector<Ipv4Adresse>& adressen) override {
        const std::lock_guard lock(sperre);
        schnittstellen = adressen;
    }
    void dienstname_gewaehlt(const std::string& label) override {
        const std::lock_guard lock(sperre);
        namen.push_back(label);
    }

    // Waits up to limit for bedingung, under the lock.
    bool warten(milliseconds limit, const std::function<bool()>& bedingung) {
        const auto ende = steady_clock::now() + limit;
        while (steady_clock::now() < ende) {
            {
                const std::lock_guard lock(sperre);
                if (bedingung()) {
                    return true;
                }
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    std::mutex sperre; // guards the fields below
    std::vector<Ipv4Adresse> anfragen;
    int antworten = 0;
    std::vector<Ipv4Adresse> schnittstellen;
    std::vector<std::string> namen;
};

} // namespace

// The responder tells its owner where it listens, which name it holds
// (also after a conflict), which queries ask for the service and that its
// answers go out.
TEST(MdnsResponderNetz, BerichtetSchnittstellenNamenAnfragenUndAntworten) {
    Nachbar nachbar;
    Mitschrift mitschrift;
    MdnsResponder responder(&mitschrift);
    {
        const std::lock_guard lock(mitschrift.sperre);
        EXPECT_NE(std::ranges::find(mitschrift.schnittstellen, Ipv4Adresse(testnetz::PC_IP)),
                  mitschrift.schnittstellen.end());
    }
    const auto dienst = withrottle_dienst();
    responder.dienst_registrieren(dienst);

    // The neighbour holds the name and defends it against our first probe.
    const auto probe = Nachbar::warten(nachbar.gruppe, 1000ms, [](const Empfangen& e) { return !e.n.ist_antwort(); });
    ASSERT_TRUE(probe);
    MdnsNachricht verteidigung;
    verteidigung.flags = DNS_FLAG_ANTWORT | DNS_FLAG_AUTORITATIV;
    verteidigung.antworten.push_back({name_aus_text(INSTANZ), dns_typ::SRV, DNS_KLASSE_IN, true, 120,
                                      rdata_srv(0, 0, 80, name_aus_text("anderer.local"))});
    nachbar.direkt.senden_an(als_text(mdns_nachricht_schreiben(verteidigung)), GRUPPE);
    EXPECT_TRUE(mitschrift.warten(1000ms, [&] {
        return mitschrift.namen == std::vector<std::string>{"TARVOK-Selbsttest", "TARVOK-Selbsttest (2)"};
    }));

    // A plain resolver looks for the service; a question for another one
    // is not reported.
    Socket resolver = Socket::udp();
    resolver.binden({testnetz::KIT_IP, 0});
    resolver.senden_an(als_text(mdns_nachricht_schreiben(anfrage("_http._tcp.local", dns_typ::PTR, false))),
                       {testnetz::PC_IP, MDNS_PORT});
    resolver.senden_an(als_text(mdns_nachricht_schreiben(anfrage("_withrottle._tcp.local", dns_typ::PTR, false))),
                       {testnetz::PC_IP, MDNS_PORT});
    EXPECT_TRUE(mitschrift.warten(1000ms, [&] { return !mitschrift.anfragen.empty(); }));
    EXPECT_TRUE(mitschrift.warten(3000ms, [&] { return mitschrift.antworten > 0; }));
    responder.schliessen();
    const std::lock_guard lock(mitschrift.sperre);
    EXPECT_EQ(mitschrift.anfragen, std::vector<Ipv4Adresse>{testnetz::KIT_IP});
}

TEST(MdnsResponderNetz, AntwortenKommenVonPort5353AnDieRichtigeAdresse) {
    Nachbar nachbar;
    MdnsResponder responder;
    const auto dienst = withrottle_dienst();
    responder.dienst_registrieren(dienst);

    // Both ends of the test LAN are this namespace's interfaces, and the
    // responder speaks on each; tnet0's announcement is the one from 10.77.0.1.
    const auto ankuendigung = Nachbar::warten(nachbar.gruppe, 3000ms, [](const Empfangen& e) {
        return e.n.ist_antwort() && e.von.ip == testnetz::PC_IP;
    });
    ASSERT_TRUE(ankuendigung);
    EXPECT_EQ(ankuendigung->von.port, MDNS_PORT);
    EXPECT_EQ(ankuendigung->n.antworten.size(), 6u);

    // QU: by unicast, to the querier's address and port, from 5353. (Both
    // ends live in this one namespace, so the system picks the destination
    // as the source address of replies to it; only the port tells.)
    nachbar.direkt.senden_an(als_text(mdns_nachricht_schreiben(anfrage(INSTANZ, dns_typ::SRV, true))), GRUPPE);
    // Under wine this socket hears the group as well: the reply is the one
    // answering with the SRV (announcements begin with a PTR).
    const auto qu = Nachbar::warten(nachbar.direkt, 1000ms, [](const Empfangen& e) {
        return e.n.ist_antwort() && !e.n.antworten.empty() && e.n.antworten[0].typ == dns_typ::SRV;
    });
    ASSERT_TRUE(qu);
    EXPECT_EQ(qu->von.port, MDNS_PORT);

    // Legacy: a plain resolver's socket gets its ID back, from 5353 too.
    Socket resolver = Socket::udp();
    resolver.binden({testnetz::KIT_IP, 0});
    MdnsNachricht legacy = anfrage(INSTANZ, dns_typ::TXT, false);
    legacy.id = 0x4242;
    resolver.senden_an(als_text(mdns_nachricht_schreiben(legacy)), {testnetz::PC_IP, MDNS_PORT});
    const auto antwort = Nachbar::warten(resolver, 1000ms, [](const Empfangen& e) { return e.n.ist_antwort(); });
    ASSERT_TRUE(antwort);
    EXPECT_EQ(antwort->von.port, MDNS_PORT);
    EXPECT_EQ(antwort->n.id, 0x4242);
    EXPECT_EQ(antwort->n.fragen, legacy.fragen);

    responder.dienst_zurueckziehen(dienst);
    const auto goodbye = Nachbar::warten(nachbar.gruppe, 1000ms, [](const Empfangen& e) {
        return e.n.ist_antwort() && !e.n.antworten.empty() && e.n.antworten[0].ttl == 0;
    });
    ASSERT_TRUE(goodbye);
    EXPECT_EQ(goodbye->n.antworten.size(), 6u);
    responder.schliessen();
}

// A stop while the name is still being probed: it returns at once, and
// nothing is ever announced or answered.
TEST(MdnsResponderNetz, StoppWaehrendDesProbensHinterlaesstNichts) {
    for (const auto warten : {0ms, 150ms, 450ms}) {
        Nachbar nachbar;
        const auto dienst = withrottle_dienst();
        {
            MdnsResponder responder;
            responder.dienst_registrieren(dienst);
            std::this_thread::sleep_for(warten);
            const auto anfang = steady_clock::now();
            responder.dienst_zurueckziehen(dienst);
            responder.schliessen();
            // Probing alone would take 750 ms more.
            EXPECT_LT(steady_clock::now() - anfang, 500ms) << warten.count();
        }
        nachbar.direkt.senden_an(als_text(mdns_nachricht_schreiben(anfrage(INSTANZ, dns_typ::ANY, false))),
                                 GRUPPE);
        EXPECT_FALSE(nachbar.antwort_aus_der_gruppe(1500ms)) << warten.count();
    }
}

TEST(MdnsResponderNetz, ServerStoppWaehrendDesStartsLaesstNichtsVeroeffentlicht) {
    for (const auto warten : {0ms, 100ms}) {
        Nachbar nachbar;
        {
            EreignisQueue queue;
            TARVOKSelbsttestServer server(queue, ServerOptionen{.server_ip = testnetz::PC_IP});
            std::thread start([&server] { server.starten(); });
            std::this_thread::sleep_for(warten);
            const auto anfang = steady_clock::now();
            server.stoppen();
            EXPECT_LT(steady_clock::now() - anfang, 500ms) << warten.count();
            start.join();
        }
        EXPECT_FALSE(nachbar.antwort_aus_der_gruppe(1500ms)) << warten.count();
    }
}

// A question sent to our own address instead of the group, from port 5353,
// is answered the same way (RFC 6762 5.5). Asked is a type the instance
// lacks: its NSEC was never multicast, so as a question to the group it
// would be answered to the group at once.
TEST(MdnsResponderNetz, DirektGeschickteFrageWirdPerUnicastBeantwortet) {
    Nachbar nachbar;
    MdnsResponder responder;
    responder.dienst_registrieren(withrottle_dienst());
    ASSERT_TRUE(nachbar.antwort_aus_der_gruppe(3000ms));

    nachbar.direkt.senden_an(als_text(mdns_nachricht_schreiben(anfrage(INSTANZ, dns_typ::AAAA, false))),
                             {testnetz::PC_IP, MDNS_PORT});
    const auto mit_nsec = [](const Empfangen& e) {
        return e.n.ist_antwort() && !e.n.antworten.empty() && e.n.antworten[0].typ == dns_typ::NSEC;
    };
    const auto antwort = Nachbar::warten(nachbar.direkt, 1000ms, mit_nsec);
    ASSERT_TRUE(antwort);
    EXPECT_EQ(antwort->von.port, MDNS_PORT);
#ifndef _WIN32
    // Under wine the direct socket hears the group too, so only here does
    // it tell unicast from multicast: the group hears nothing of it.
    EXPECT_FALSE(Nachbar::warten(nachbar.gruppe, 500ms, mit_nsec));
#endif
    responder.schliessen();
}

// A callback that throws costs the round it was called in, not the
// responder's thread (nor, by std::terminate, the program): questions are
// still answered, and the goodbye still goes.
TEST(MdnsResponderNetz, WerfenderBeobachterHaeltDenResponderNichtAuf) {
    class Werfend : public MdnsBeobachter {
    public:
        void dnssd_anfrage(Ipv4Adresse) override { throw std::runtime_error("dnssd_anfrage"); }
        void dnssd_antwort() override { throw std::bad_alloc(); }
        void schnittstellen_gewaehlt(const std::vector<Ipv4Adresse>&) override {}
        void dienstname_gewaehlt(const std::string&) override {}
    };
    Nachbar nachbar;
    Werfend werfend;
    MdnsResponder responder(&werfend);
    const auto dienst = withrottle_dienst();
    responder.dienst_registrieren(dienst);
    ASSERT_TRUE(nachbar.antwort_aus_der_gruppe(3000ms));

    for (int frage = 0; frage < 2; ++frage) {
        nachbar.direkt.senden_an(als_text(mdns_nachricht_schreiben(anfrage(INSTANZ, dns_typ::SRV, true))), GRUPPE);
        EXPECT_TRUE(Nachbar::warten(nachbar.direkt, 1000ms, [](const Empfangen& e) {
            return e.n.ist_antwort() && !e.n.antworten.empty() && e.n.antworten[0].typ == dns_typ::SRV;
        })) << frage;
        std::this_thread::sleep_for(1s); // past the once-a-second limit
    }
    responder.dienst_zurueckziehen(dienst);
    EXPECT_TRUE(Nachbar::warten(nachbar.gruppe, 1000ms, [](const Empfangen& e) {
        return e.n.ist_antwort() && !e.n.antworten.empty() && e.n.antworten[0].ttl == 0;
    }));
    responder.schliessen();
}

TEST(MdnsResponderNetz, EineFremdeAdresseWirdAbgelehnt) {
    MdnsResponder responder;
    auto dienst = withrottle_dienst();
    dienst.adresse = Ipv4Adresse(0x0A4E0001); // 10.78.0.1: not ours
    EXPECT_THROW(responder.dienst_registrieren(dienst), SystemFehler);
}

#ifndef _WIN32
namespace {

void ip(const std::string& befehl) { ASSERT_EQ(std::system(("ip " + befehl).c_str()), 0) << befehl; }

// A second LAN in the test's namespace, tnet2 10.76.0.1 <-> tnet3 10.76.0.2,
// with a listener on tnet3: what the responder sends out of tnet2 (it
// speaks on every interface, tnet3 included, so the sender tells).
class ZweitesNetz : public testing::Test {
protected:
    void SetUp() override { anlegen(); }
    void TearDown() override { entfernen(); }

    void anlegen() {
        ip("link add tnet2 type veth peer name tnet3");
        ip("addr add 10.76.0.1/24 dev tnet2");
        ip("addr add 10.76.0.2/24 dev tnet3");
        ip("link set tnet2 up");
        ip("link set tnet3 up");
        hoerer = Socket::udp();
        hoerer.adresse_wiederverwenden(Socket::Portfreigabe::geteilt);
        hoerer.binden({MDNS_GRUPPE, MDNS_PORT});
        hoerer.multicast_beitreten(MDNS_GRUPPE, "10.76.0.2");
    }
    // Both ends go, and with them the listener's membership.
    void entfernen() { (void)std::system("ip link del tnet2 2>/dev/null"); }

    // A querier at the far end, 10.76.0.2:5353, for the unicast replies.
    static Socket frager() {
        Socket s = Socket::udp();
        s.adresse_wiederverwenden(Socket::Portfreigabe::geteilt);
        s.binden({"10.76.0.2", MDNS_PORT});
        s.multicast_schnittstelle_setzen("10.76.0.2");
        return s;
    }

    // The next response from sender with an address record of adresse.
    std::optional<Empfangen> von_mit_a(Ipv4Adresse sender, Ipv4Adresse adresse, bool goodbye) {
        return Nachbar::warten(hoerer, 5000ms, [&](const Empfangen& e) {
            return e.n.ist_antwort() && e.von.ip == sender && std::ranges::any_of(e.n.antworten, [&](const auto& r) {
                       return r.typ == dns_typ::A && r.rdata == rdata_a(adresse) && (r.ttl == 0) == goodbye;
                   });
        });
    }

    Socket hoerer;
};

void sysctl(const std::string& name, const char* wert) {
    std::ofstream datei("/proc/sys/net/ipv4/conf/" + name);
    datei << wert << '\n';
    datei.close();
    ASSERT_TRUE(datei) << name;
}

// An address or mask of an interface set through fd, a socket opened
// beforehand: the ip tool needs descriptors of its own.
void ioctl_setzen(int fd, unsigned long anfrage, const char* schnittstelle, const char* wert) {
    ifreq r{};
    std::strncpy(r.ifr_name, schnittstelle, IFNAMSIZ - 1);
    auto* a = reinterpret_cast<sockaddr_in*>(&r.ifr_addr);
    a->sin_family = AF_INET;
    ASSERT_EQ(::inet_pton(AF_INET, wert, &a->sin_addr), 1) << wert;
    ASSERT_EQ(::ioctl(fd, anfrage, &r), 0) << wert << ": " << std::strerror(errno);
}

} // namespace

// Each interface gets its own address in the address record; when one
// changes, the old address record gets its goodbye there, and the new one
// is announced after the name has been probed again, also when the old
// address went before the new one came.
TEST_F(ZweitesNetz, NeueAdresseErsetztDieAlteImAdresseintrag) {
    MdnsResponder responder;
    responder.dienst_registrieren(withrottle_dienst());
    ASSERT_TRUE(von_mit_a("10.76.0.1", Ipv4Adresse(0x0A4C0001), false));

    ip("addr del 10.76.0.1/24 dev tnet2");
    ip("addr add 10.76.0.9/24 dev tnet2");
    EXPECT_TRUE(von_mit_a("10.76.0.9", Ipv4Adresse(0x0A4C0001), true));
    const auto neu = von_mit_a("10.76.0.9", Ipv4Adresse(0x0A4C0009), false);
    ASSERT_TRUE(neu);
    EXPECT_EQ(neu->n.antworten.size(), 6u); // the announcement
    responder.schliessen();
}

// The server moved to another address of an interface (its follow-up,
// from another thread): the responder's address record there carries it in
// place of the interface's first, and the old one gets its goodbye.
TEST_F(ZweitesNetz, GesetzteAdresseStehtImAdresseintrag) {
    ip("addr add 10.76.0.9/24 dev tnet2");
    MdnsResponder responder;
    responder.dienst_registrieren(withrottle_dienst());
    ASSERT_TRUE(von_mit_a("10.76.0.1", "10.76.0.1", false));

    responder.adresse_setzen("10.76.0.9");
    EXPECT_TRUE(von_mit_a("10.76.0.1", "10.76.0.1", true));
    EXPECT_TRUE(von_mit_a("10.76.0.1", "10.76.0.9", false));
    responder.schliessen();
}

// An interface made anew (the driver reset, the stick re-plugged) is a new
// interface to the system, even with the same address: the responder joins
// the group there again and announces the service.
TEST_F(ZweitesNetz, NeuAngelegteSchnittstelleWirdWiederBedient) {
    MdnsResponder responder;
    responder.dienst_registrieren(withrottle_dienst());
    ASSERT_TRUE(von_mit_a("10.76.0.1", Ipv4Adresse(0x0A4C0001), false));

    entfernen();
    anlegen();
    ASSERT_TRUE(von_mit_a("10.76.0.1", Ipv4Adresse(0x0A4C0001), false));
    // It hears the new interface: a question from there is answered.
    Socket frager = Socket::udp();
    frager.adresse_wiederverwenden(Socket::Portfreigabe::geteilt);
    frager.binden({"10.76.0.2", MDNS_PORT});
    frager.multicast_schnittstelle_setzen("10.76.0.2");
    frager.senden_an(als_text(mdns_nachricht_schreiben(anfrage(INSTANZ, dns_typ::SRV, true))), GRUPPE);
    EXPECT_TRUE(Nachbar::warten(frager, 2000ms, [](const Empfangen& e) {
        return e.n.ist_antwort() && !e.n.antworten.empty() && e.n.antworten[0].typ == dns_typ::SRV;
    }));
    responder.schliessen();
}

// An interface that keeps its index while its address changes: the
// responder leaves the group with the old address and joins with the new
// (Windows keeps a membership by its address), a question from the far end
// gets the new address, and the window's line shows it instead of the old,
// whether the old address goes first or the new one comes first and is
// promoted when the old goes.
TEST_F(ZweitesNetz, AdresswechselAufDerselbenSchnittstelle) {
    struct Fall {
        const char* name;
        std::vector<std::string> befehle;
    };
    const std::vector<Fall> faelle = {
        {"alte zuerst weg", {"addr del 10.76.0.1/24 dev tnet2", "addr add 10.76.0.9/24 dev tnet2"}},
        {"neue rueckt nach", {"addr add 10.76.0.9/24 dev tnet2", "addr del 10.76.0.1/24 dev tnet2"}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        entfernen();
        anlegen();
        // Otherwise the secondary address would go along with the primary.
        sysctl("tnet2/promote_secondaries", "1");
        // Both ends are this namespace's: a datagram from the far end comes
        // from one of its own addresses, dropped on arrival unless allowed.
        sysctl("tnet2/accept_local", "1");
        sysctl("all/rp_filter", "0");
        sysctl("tnet2/rp_filter", "0");
        Mitschrift mitschrift;
        MdnsResponder responder(&mitschrift);
        responder.dienst_registrieren(withrottle_dienst());
        ASSERT_TRUE(von_mit_a("10.76.0.1", Ipv4Adresse(0x0A4C0001), false));

        for (const auto& befehl : f.befehle) {
            ip(befehl);
        }
        ASSERT_TRUE(von_mit_a("10.76.0.9", Ipv4Adresse(0x0A4C0009), false));
        Socket s = frager();
        s.senden_an(als_text(mdns_nachricht_schreiben(anfrage("tarvokpc.local", dns_typ::A, true))), GRUPPE);
        EXPECT_TRUE(Nachbar::warten(s, 2000ms, [](const Empfangen& e) {
            return e.n.ist_antwort() && std::ranges::any_of(e.n.antworten, [](const auto& r) {
                       return r.typ == dns_typ::A && r.rdata == rdata_a(Ipv4Adresse(0x0A4C0009));
                   });
        }));
        EXPECT_TRUE(mitschrift.warten(2000ms, [&] {
            const auto& a = mitschrift.schnittstellen;
            return std::ranges::find(a, Ipv4Adresse("10.76.0.9")) != a.end() &&
                   std::ranges::find(a, Ipv4Adresse("10.76.0.1")) == a.end();
        }));
        responder.schliessen();
    }
}

// The system reports a change once: when the interfaces cannot be read
// just then (no descriptor left), the responder reads them again soon
// rather than at the next change, which may never come.
TEST_F(ZweitesNetz, AenderungOhneFreienDeskriptorGehtNichtVerloren) {
    if (!OHNE_DESKRIPTOREN_PRUEFBAR) {
        GTEST_SKIP() << "needs free descriptors under UBSan";
    }
    MdnsResponder responder;
    responder.dienst_registrieren(withrottle_dienst());
    ASSERT_TRUE(von_mit_a("10.76.0.1", Ipv4Adresse(0x0A4C0001), false));

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    {
        const DeskriptorenAufgebraucht voll;
        ASSERT_EQ(voll.fehler(), EMFILE);
        ioctl_setzen(fd, SIOCSIFADDR, "tnet2", "10.76.0.9");
        ioctl_setzen(fd, SIOCSIFNETMASK, "tnet2", "255.255.255.0");
        // Long enough for the responder's failed reads.
        std::this_thread::sleep_for(1500ms);
    }
    ::close(fd);
    EXPECT_TRUE(von_mit_a("10.76.0.9", Ipv4Adresse(0x0A4C0009), false));
    responder.schliessen();
}
#endif
