#include "hilfen/ipv4_ausgabe.hpp"
#include "hilfen/netz_namensraum.hpp"
#include "platform/os_socket.hpp"
#include "platform/socket.hpp"

#include <gmock/gmock.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

using namespace std::chrono;
using namespace tarvok;

namespace {

struct Paar {
    Socket lauscher = Socket::tcp();
    Socket client = Socket::tcp();
    Socket server;

    Paar() {
        lauscher.adresse_wiederverwenden(Socket::Portfreigabe::eigen);
        lauscher.binden({"127.0.0.1", 0});
        lauscher.lauschen(5);
        client.zeitlimit_setzen(milliseconds(1000));
        client.verbinden(lauscher.lokale_adresse());
        lauscher.zeitlimit_setzen(milliseconds(1000));
        auto neu = lauscher.annehmen();
        EXPECT_TRUE(neu);
        server = std::move(neu->first);
    }
};

} // namespace

TEST(Socket, AnnehmenUndEmpfangenEndenNachDemZeitlimit) {
    Paar p;
    p.server.zeitlimit_setzen(milliseconds(50));
    std::array<char, 16> puffer;
    EXPECT_FALSE(p.server.empfangen(puffer));
    p.lauscher.zeitlimit_setzen(milliseconds(50));
    EXPECT_FALSE(p.lauscher.annehmen());
}

TEST(Socket, EmpfangenMeldetGeschlossenMitNull) {
    Paar p;
    p.client = Socket();
    p.server.zeitlimit_setzen(milliseconds(1000));
    std::array<char, 16> puffer;
    EXPECT_EQ(p.server.empfangen(puffer), std::optional<std::size_t>(0));
}

TEST(Socket, SendenOhneLesendenPartnerLaeuftInsZeitlimit) {
    Paar p;
    p.server.zeitlimit_setzen(milliseconds(100));
    const std::string block(1 << 20, 'x');
    EXPECT_THROW(
        {
            for (int i = 0; i < 64; ++i) {
                p.server.senden(block);
            }
        },
        Zeitueberschreitung);
}

// Linux wakes a call blocked on a socket that another thread shuts down;
// Winsock does not promise it and wine does not do it, so there the stop
// relies on the time limits (checked by the server's stop test).
#ifndef _WIN32
TEST(Socket, BeendenWecktEinenWartendenEmpfang) {
    Paar p;
    p.server.zeitlimit_setzen(milliseconds(-1));
    std::optional<std::size_t> ergebnis;
    std::thread leser([&] {
        std::array<char, 16> puffer;
        ergebnis = p.server.empfangen(puffer);
    });
    std::this_thread::sleep_for(milliseconds(50));
    p.server.beenden();
    leser.join();
    EXPECT_EQ(ergebnis, std::optional<std::size_t>(0));
}

// The stop, not a failure: the call returns nothing and throws nothing.
TEST(Socket, BeendenWecktEinWartendesAnnehmen) {
    Socket lauscher = Socket::tcp();
    lauscher.binden({"127.0.0.1", 0});
    lauscher.lauschen(5);
    lauscher.zeitlimit_setzen(milliseconds(-1));
    std::optional<bool> angenommen;
    std::thread t([&] { angenommen = lauscher.annehmen().has_value(); });
    std::this_thread::sleep_for(milliseconds(50));
    lauscher.beenden();
    t.join();
    EXPECT_EQ(angenommen, std::optional(false));
    EXPECT_TRUE(lauscher.beendet());
}
#endif

// What every platform guarantees after beenden(): a wait ends within its
// time limit, brings no data and fails no more, and the socket says it was
// stopped. (A shut-down datagram socket on Linux stays readable while every
// read would block; a receive loop must not spin on it.)
TEST(Socket, NachBeendenEndetJedesWartenOhneDaten) {
    const auto ohne_daten = [](const auto& aufruf) {
        const auto ergebnis = aufruf();
        return !ergebnis || *ergebnis == 0;
    };
    Paar p;
    p.server.zeitlimit_setzen(milliseconds(200));
    p.server.beenden();
    std::array<char, 16> puffer;
    EXPECT_TRUE(ohne_daten([&] { return p.server.empfangen(puffer); }));
    EXPECT_TRUE(p.server.beendet());

    Socket udp = Socket::udp();
    udp.binden({"0.0.0.0", 0});
    udp.zeitlimit_setzen(milliseconds(200));
    udp.beenden();
    Endpunkt absender;
    EXPECT_TRUE(ohne_daten([&] { return udp.empfangen_von(puffer, absender); }));
    EXPECT_TRUE(udp.beendet());

    p.lauscher.zeitlimit_setzen(milliseconds(200));
    p.lauscher.beenden();
    EXPECT_TRUE(ohne_daten([&]() -> std::optional<int> { return p.lauscher.annehmen() ? 1 : 0; }));
    EXPECT_TRUE(p.lauscher.beendet());
    EXPECT_FALSE(p.client.beendet());
}

#ifdef _WIN32
constexpr int ADRESSE_BELEGT = 10048; // WSAEADDRINUSE
#else
constexpr int ADRESSE_BELEGT = EADDRINUSE;
#endif

TEST(Socket, BelegterPortMeldetDenSystemtext) {
    Socket a = Socket::tcp();
    a.binden({"127.0.0.1", 0});
    a.lauschen(1);
    Socket b = Socket::tcp();
    try {
        b.binden(a.lokale_adresse());
        FAIL() << "second bind succeeded";
    } catch (const SystemFehler& f) {
        EXPECT_EQ(f.code(), ADRESSE_BELEGT);
#ifdef _WIN32
        // The text after the number is the system's, in the user's language.
        EXPECT_THAT(f.what(), testing::StartsWith("[WinError 10048]"));
#else
        EXPECT_STREQ(f.what(), "[Errno 98] Address already in use");
#endif
    }
}

// A port of our own can be bound again at once after a restart, even while
// the last run's connection lingers in TIME_WAIT on it: the server closed
// first, as the stop does.
TEST(Portfreigabe, EigenerPortIstNachNeustartSofortWiederFrei) {
    Endpunkt adresse;
    {
        Paar p;
        adresse = p.lauscher.lokale_adresse();
        p.server = Socket();
        std::array<char, 16> puffer;
        p.client.zeitlimit_setzen(milliseconds(1000));
        ASSERT_EQ(p.client.empfangen(puffer), std::optional<std::size_t>(0));
    }
    Socket neu = Socket::tcp();
    neu.adresse_wiederverwenden(Socket::Portfreigabe::eigen);
    EXPECT_NO_THROW(neu.binden(adresse));
    neu.lauschen(5);
}

// Nobody can join a port of our own, even when asking to share it: on
// Windows that is what SO_EXCLUSIVEADDRUSE is for.
TEST(Portfreigabe, EigenerPortLaesstSichNichtMitbenutzen) {
    struct Fall {
        const char* name;
        Socket (*erzeugen)();
        bool lauschen;
    };
    std::vector<Fall> faelle = {{"tcp", &Socket::tcp, true}};
#ifdef _WIN32
    // Linux lets datagram sockets share a port whenever all of them ask for
    // reuse; only Windows can keep the announcement port to itself.
    faelle.push_back({"udp", &Socket::udp, false});
#endif
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Socket unserer = fall.erzeugen();
        unserer.adresse_wiederverwenden(Socket::Portfreigabe::eigen);
        unserer.binden({"0.0.0.0", 0});
        if (fall.lauschen) {
            unserer.lauschen(5);
        }
        Socket fremder = fall.erzeugen();
        fremder.adresse_wiederverwenden(Socket::Portfreigabe::geteilt);
        // Taken, not kept by Windows: Windows (and wine) refuse this with
        // WSAEACCES, the number it also gives for the ports it keeps.
        EXPECT_THROW(fremder.binden({"127.0.0.1", unserer.lokale_adresse().port}), AdresseBelegt);
    }
}

// The mDNS port is shared with the system's own mDNS stack.
TEST(Portfreigabe, GeteilterPortNimmtEinenZweitenAuf) {
    Socket erster = Socket::udp();
    erster.adresse_wiederverwenden(Socket::Portfreigabe::geteilt);
    erster.binden({"0.0.0.0", 0});
    Socket zweiter = Socket::udp();
    zweiter.adresse_wiederverwenden(Socket::Portfreigabe::geteilt);
    EXPECT_NO_THROW(zweiter.binden({"0.0.0.0", erster.lokale_adresse().port}));
}

TEST(Socket, DatagrammTraegtDieAbsenderadresse) {
    Socket empfaenger = Socket::udp();
    empfaenger.binden({"0.0.0.0", 0});
    empfaenger.zeitlimit_setzen(milliseconds(1000));
    const auto port = empfaenger.lokale_adresse().port;
    Socket sender = Socket::udp();
    sender.binden({testnetz::KIT_IP, 0});
    sender.senden_an("hallo", {testnetz::PC_IP, port});
    std::array<char, 64> puffer;
    Endpunkt absender;
    const auto n = empfaenger.empfangen_von(puffer, absender);
    ASSERT_EQ(n, std::optional<std::size_t>(5));
    EXPECT_EQ(absender.ip, Ipv4Adresse(testnetz::KIT_IP));
}

// A peer that has gone since we sent to it: its system answers "port
// unreachable", and ours reports that on a later receive (Windows on any
// datagram socket unless that is switched off; Linux on a connected one,
// which is how this test gets it there). It is no failure of the socket:
// the receive brings nothing and throws nothing, and the next datagram,
// from the peer back on its port, comes through. Both forms of the
// receive: the announcement listener's and the responder's. (Wine reports
// the message, if at all, in the wait's exception set, and the receive
// after it finds nothing: there this passes either way.)
TEST(Socket, GegangenerPartnerStoertDenDatagrammEmpfangNicht) {
    for (const bool mit_weg : {false, true}) {
        SCOPED_TRACE(mit_weg ? "mit Empfangsweg" : "ohne Empfangsweg");
        Socket partner = Socket::udp();
        partner.binden({"127.0.0.1", 0});
        const Endpunkt partneradresse = partner.lokale_adresse();
        partner = Socket();

        Socket wir = Socket::udp();
        wir.binden({"127.0.0.1", 0});
        if (mit_weg) {
            wir.empfangsweg_melden();
        }
        wir.verbinden(partneradresse);
        std::array<char, 16> puffer;
        Endpunkt absender;
        Socket::Empfangsweg weg;
        const auto empfangen = [&] {
            return mit_weg ? wir.empfangen_von(puffer, absender, weg) : wir.empfangen_von(puffer, absender);
        };
        wir.senden_an("antwort", partneradresse);
        wir.zeitlimit_setzen(milliseconds(300));
        std::optional<std::size_t> n;
        EXPECT_NO_THROW(n = empfangen());
        EXPECT_FALSE(n);

        partner = Socket::udp();
        partner.binden(partneradresse);
        partner.senden_an("frage", wir.lokale_adresse());
        wir.zeitlimit_setzen(milliseconds(2000));
        ASSERT_NO_THROW(n = empfangen());
        ASSERT_TRUE(n);
        EXPECT_EQ(std::string_view(puffer.data(), *n), "frage");
    }
}

// What accept() may report, sorted the way the accept loop needs it: out of
// resources (pause and retry), a peer that gave up (take the next one), and
// everything else, which ends the loop (as a closed listener does).
TEST(Annahmefehler, KnappeRessourcenUndVerpassteVerbindungenBeendenNichts) {
    struct Fall {
        const char* name;
        int code;
        bool knapp;
        bool verpasst;
    };
    const std::vector<Fall> faelle = {
#ifdef _WIN32
        {"WSAEMFILE", WSAEMFILE, true, false},
        {"WSAENOBUFS", WSAENOBUFS, true, false},
        {"WSA_NOT_ENOUGH_MEMORY", WSA_NOT_ENOUGH_MEMORY, true, false},
        {"WSAECONNRESET", WSAECONNRESET, false, true},
        {"WSAENOTSOCK", WSAENOTSOCK, false, false},
        {"WSAEINVAL", WSAEINVAL, false, false},
#else
        {"EMFILE", EMFILE, true, false},
        {"ENFILE", ENFILE, true, false},
        {"ENOBUFS", ENOBUFS, true, false},
        {"ENOMEM", ENOMEM, true, false},
        {"ECONNABORTED", ECONNABORTED, false, true},
        {"EBADF", EBADF, false, false},
        {"EINVAL", EINVAL, false, false},
#endif
    };
    for (const auto& fall : faelle) {
        EXPECT_EQ(os::ressourcen_knapp(fall.code), fall.knapp) << fall.name;
        EXPECT_EQ(os::annahme_verpasst(fall.code), fall.verpasst) << fall.name;
    }
}
