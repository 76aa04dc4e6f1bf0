// The window's behaviour, driven by events put straight into its queue.

#include "fenster_hilfen.hpp"
#include "../diagnose/firewall_testdaten.hpp"
#include "../diagnose/windows_meldungen.hpp"

#include "ui/protokoll.hpp"
#include "ui/pruefschritte.hpp"
#include "ui/schreibmarke.hpp"

#include <QGroupBox>
#include <QGuiApplication>
#include <QStyleHints>
#include <QtTest/QTest>

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#ifdef _WIN32
#  include "platform/windows_kopf.hpp"
#else
#  include "mount_namensraum.hpp"
#endif

namespace tarvok::testfenster {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const char* const ANFANGSHINWEIS = "Bitte den TARVOK einschalten und mit dem gleichen WLAN wie diesen PC verbinden.";
const char* const WARTEHINWEIS =
    "Warte auf die UDP-Anmeldung eines TARVOK. Im TARVOK muss die automatische Serversuche über "
    "Zeroconf/Bonjour aktiviert sein.";
const char* const WEITERES_GERAET =
    "Ein weiterer TARVOK wurde erkannt. Solange der aktuelle Test läuft, wird dieses Gerät nicht übernommen.";
const char* const ERFOLGSHINWEIS =
    "TARVOK-TEST ERFOLGREICH. Alle Prüfschritte wurden erkannt und das Ergebnis wurde gespeichert.";
const char* const FEHLERSTATUS = "Der Testserver konnte nicht gestartet werden.";
const char* const DETAILS = "PC-IP: 10.77.0.1   |   WiThrottle-Port: 12090   |   UDP-Port: 51289";

// How the system names a missing file or folder: a protocol file whose folder
// is gone, and a folder the shell cannot open.
#ifdef _WIN32
const char* const DATEIORDNER_FEHLT = "[WinError 3] ";
const char* const ORDNER_FEHLT = "[WinError 2] ";
#else
const char* const DATEIORDNER_FEHLT = "[Errno 2] ";
const char* const ORDNER_FEHLT = "[Errno 2] ";
#endif

const Ereignis BEREIT{.art = ereignisart::SERVER_BEREIT,
                      .ip = "10.77.0.1",
                      .adresse = Ipv4Adresse("10.77.0.1"),
                      .tcp_port = 12090,
                      .udp_port = 51289};
const Ereignis UDP_FEHLER{.art = ereignisart::SERVER_FEHLER, .fehler = "[Errno 98] Address already in use"};

int zeilen(const std::string& csv) {
    int n = 0;
    for (std::size_t i = csv.find("\r\n"); i != std::string::npos; i = csv.find("\r\n", i + 2)) {
        ++n;
    }
    return n;
}

std::string letzte_zeile(const std::string& csv) {
    const std::size_t ende = csv.rfind("\r\n");
    const std::size_t anfang = csv.rfind("\r\n", ende - 1);
    return csv.substr(anfang == std::string::npos ? 0 : anfang + 2, ende - (anfang == std::string::npos ? 0 : anfang + 2));
}

QString erfolgstext(const std::string& mac, const char* nummer) {
    QString text = q("Der TARVOK-Selbsttest wurde erfolgreich abgeschlossen.\n\nMAC-Adresse: ") + q(mac.c_str());
    if (nummer != nullptr) {
        text += q("\n\nBausatz-/Gerätenummer: ") + q(nummer);
    }
    return text + q("\n\nDas Ergebnis wurde im Prüfprotokoll gespeichert.");
}

TEST_F(FensterTest, ZeigtVorDemServerstartDieAnfangstexte) {
    EXPECT_EQ(fenster_->windowTitle(), q("TARVOK-Selbsttest 1.2"));
    EXPECT_EQ(labeltext("serverstatus_label"), q("Testserver wird gestartet ..."));
    EXPECT_EQ(labeltext("serverdetails_label"), QString());
    EXPECT_EQ(labeltext("mac_label"), q("Noch kein TARVOK erkannt"));
    EXPECT_EQ(labeltext("ip_label"), q("-"));
    EXPECT_EQ(labeltext("hinweis_label"), q(ANFANGSHINWEIS));
    for (const Pruefschritt& schritt : PRUEFSCHRITTE) {
        EXPECT_EQ(marke(std::string(schritt.schluessel)), q("○")) << schritt.schluessel;
    }
    EXPECT_FALSE(knopf("neuer_test_button")->isEnabled());
    EXPECT_TRUE(knopf("protokoll_button")->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return beobachtung_->starts == 1; }, WARTEGRENZE_MS));
    // The pump runs, and with no server event the status line stays.
    QTest::qWait(250);
    EXPECT_EQ(labeltext("serverstatus_label"), q("Testserver wird gestartet ..."));

    senden(BEREIT);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return labeltext("serverstatus_label") == q("Testserver ist bereit."); }, WARTEGRENZE_MS));
    EXPECT_EQ(labeltext("serverdetails_label"), q(DETAILS));
    EXPECT_EQ(labeltext("hinweis_label"), q(WARTEHINWEIS));
}

const char* const NICHTS_GESEHEN = "Seit dem Start: 0 Anmeldungen, 0 DNS-SD-Anfragen, 0 Verbindungen.";
const char* const NICHTS_ANGEKOMMEN =
    "Seit dem Start: 0 Anmeldungen, 0 DNS-SD-Anfragen, 0 Verbindungen. Noch nichts angekommen. Mögliche Ursachen: "
    "Die Firewall sperrt TCP 12090, UDP 51289 oder UDP 5353, der TARVOK ist in einem anderen WLAN als dieser PC "
    "(10.77.0.1), oder seine Zeroconf-Suche ist ausgeschaltet.";

Ereignis anfragen(int anzahl) {
    Beobachtungen b;
    b.schnittstellen = {"10.77.0.1"};
    for (Zaehlung* z : {&b.seit_start, &b.seit_testbeginn}) {
        z->dnssd_anfragen = static_cast<std::uint64_t>(anzahl);
        z->anfrage_von.merken("10.77.0.2");
    }
    return {.art = ereignisart::BEOBACHTUNGEN, .beobachtungen = std::make_shared<const Beobachtungen>(b)};
}

QString anfragen_zeile(int anzahl) {
    return q(("Seit dem Start: 0 Anmeldungen, " + std::to_string(anzahl) +
              (anzahl == 1 ? " DNS-SD-Anfrage" : " DNS-SD-Anfragen") +
              " (von 10.77.0.2), 0 Verbindungen. DNS-SD-Anfragen kommen an, aber keine UDP-Anmeldung: Lässt die "
              "Firewall UDP-Port 51289 durch?")
                 .c_str());
}

// The one line added to the "Verbindung" group: small text below the
// server details, hidden until the server is ready, so that the window
// starts as it always has.
TEST_F(FensterTest, BeobachtungszeileStehtKleinUnterDenServerdetailsUndWartetAufDenServer) {
    QLabel* zeile = label("beobachtungen_label");
    const auto* gruppe = qobject_cast<QGroupBox*>(zeile->parentWidget());
    ASSERT_NE(gruppe, nullptr);
    EXPECT_EQ(gruppe->title(), q("Verbindung"));
    EXPECT_EQ(zeile->font().pointSize(), 8);

    senden(anfragen(1));
    senden({.art = ereignisart::TEST_GESTARTET, .test = neuer_test()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return labeltext("mac_label") == q("AA:BB:CC:DD:EE:01"); }, WARTEGRENZE_MS));
    EXPECT_FALSE(zeile->isVisibleTo(fenster_));
    EXPECT_EQ(zeile->text(), QString());

    senden(BEREIT);
    ASSERT_TRUE(QTest::qWaitFor([&] { return labeltext("serverdetails_label") == q(DETAILS); }, WARTEGRENZE_MS));
    EXPECT_EQ(zeile->text(), q("Seit dem Start: 0 Anmeldungen, 1 DNS-SD-Anfrage (von 10.77.0.2), 0 Verbindungen."));
    EXPECT_TRUE(zeile->isVisibleTo(fenster_));
    ASSERT_TRUE(QTest::qWaitFor([&] { return zeile->height() > 0; }, WARTEGRENZE_MS));
    EXPECT_GT(zeile->mapTo(fenster_, QPoint(0, 0)).y(), label("serverdetails_label")->mapTo(fenster_, QPoint(0, 0)).y());
}

// What the bound kit sent: a small line below the next step, where the
// builder looks while pressing the keys; shown only while a kit is bound.
TEST_F(FensterTest, BausatzzeileStehtKleinUnterDemNaechstenSchritt) {
    QLabel* zeile = label("bausatz_label");
    const auto* gruppe = qobject_cast<QGroupBox*>(zeile->parentWidget());
    ASSERT_NE(gruppe, nullptr);
    EXPECT_EQ(gruppe->title(), q("Nächster Schritt"));
    EXPECT_EQ(zeile->font().pointSize(), 8);
    senden(BEREIT);
    abwarten();
    EXPECT_FALSE(zeile->isVisibleTo(fenster_));

    TARVOKTest t = neuer_test();
    t.stop_ok = true;
    t.funktionen = {0, 1, 2, 3, 4, 8};
    senden({.art = ereignisart::TEST_GESTARTET, .test = t});
    EXPECT_EQ(beobachtungen_um(1001.0), q(NICHTS_GESEHEN));
    EXPECT_EQ(zeile->text(), q("Vom TARVOK kam noch kein Tastendruck an. F12 kam noch nicht an."));
    EXPECT_TRUE(zeile->isVisibleTo(fenster_));

    Beobachtungen b;
    b.bausatz.zuletzt = BausatzVerlauf::Zeile{.aktion = {.art = Tastenaktion::Art::funktion, .ein = true, .wert = 13},
                                              .zeit = 1001.5};
    b.bausatz.statt_fuer = 12;
    b.bausatz.statt = {13};
    senden({.art = ereignisart::BEOBACHTUNGEN, .beobachtungen = std::make_shared<const Beobachtungen>(b)});
    beobachtungen_um(1004.0);
    EXPECT_EQ(zeile->text(), q("Zuletzt vom TARVOK: F13 ein (vor 2 s). Statt F12 kam F13 an: Tasten vertauscht? "
                               "F12 kam noch nicht an."));
    EXPECT_EQ(labeltext("hinweis_label"), q("Bitte jetzt F12 betätigen."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return zeile->height() > 0; }, WARTEGRENZE_MS));
    EXPECT_GT(zeile->mapTo(fenster_, QPoint(0, 0)).y(), label("hinweis_label")->mapTo(fenster_, QPoint(0, 0)).y());
    // With no event, the clock alone moves its "vor 2 s" on.
    uhr_ = 1005.6;
    EXPECT_TRUE(QTest::qWaitFor([&] { return zeile->text().contains(q("(vor 4 s)")); }, WARTEGRENZE_MS))
        << zeile->text().toStdString();

    senden({.art = ereignisart::TEST_ZURUECKGESETZT});
    beobachtungen_um(1010.0);
    EXPECT_FALSE(zeile->isVisibleTo(fenster_));
}

// The quiet time is the window's clock: 20 s after the server is ready, or
// after "Neuen Test starten", without a kit and with nothing arrived.
TEST_F(FensterTest, BeobachtungszeileNenntNachDerRuhezeitDieUrsachen) {
    Beobachtungen leer;
    leer.schnittstellen = {"10.77.0.1"};
    senden({.art = ereignisart::BEOBACHTUNGEN, .beobachtungen = std::make_shared<const Beobachtungen>(leer)});
    senden(BEREIT);
    EXPECT_EQ(beobachtungen_um(1000.0), q(NICHTS_GESEHEN));
    EXPECT_EQ(beobachtungen_um(1019.9), q(NICHTS_GESEHEN));
    EXPECT_EQ(beobachtungen_um(1020.0), q(NICHTS_ANGEKOMMEN));

    // A bound kit: no causes however long it stays quiet.
    senden({.art = ereignisart::TEST_GESTARTET, .test = neuer_test()});
    EXPECT_EQ(beobachtungen_um(1021.0), q(NICHTS_GESEHEN));
    EXPECT_EQ(beobachtungen_um(1100.0), q(NICHTS_GESEHEN));

    // "Neuen Test starten": the quiet time begins again.
    senden({.art = ereignisart::TEST_ZURUECKGESETZT});
    EXPECT_EQ(beobachtungen_um(1100.0), q(NICHTS_GESEHEN));
    EXPECT_EQ(beobachtungen_um(1119.9), q(NICHTS_GESEHEN));
    EXPECT_EQ(beobachtungen_um(1120.0), q(NICHTS_ANGEKOMMEN));
}

TEST_F(FensterTest, BeobachtungszeileAendertSichHoechstensEinmalJeSekunde) {
    senden(BEREIT);
    EXPECT_EQ(beobachtungen_um(1000.0), q(NICHTS_GESEHEN));
    senden(anfragen(1));
    EXPECT_EQ(beobachtungen_um(1000.5), q(NICHTS_GESEHEN));
    EXPECT_EQ(beobachtungen_um(1001.0), anfragen_zeile(1));
    senden(anfragen(2));
    senden(anfragen(3));
    EXPECT_EQ(beobachtungen_um(1001.9), anfragen_zeile(1));
    EXPECT_EQ(beobachtungen_um(1002.0), anfragen_zeile(3));
}

// The pump runs only when an event comes; what the line owes to time alone
// (the rest of its second, the end of the quiet time) comes without one.
TEST_F(FensterTest, BeobachtungszeileFolgtDerZeitAuchOhneEreignis) {
    Beobachtungen leer;
    leer.schnittstellen = {"10.77.0.1"};
    senden({.art = ereignisart::BEOBACHTUNGEN, .beobachtungen = std::make_shared<const Beobachtungen>(leer)});
    senden(BEREIT);
    EXPECT_EQ(beobachtungen_um(1000.0), q(NICHTS_GESEHEN));
    EXPECT_EQ(beobachtungen_um(1019.95), q(NICHTS_GESEHEN));
    uhr_ = 1020.0;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return labeltext("beobachtungen_label") == q(NICHTS_ANGEKOMMEN); }, WARTEGRENZE_MS));

    senden(anfragen(1));
    EXPECT_EQ(beobachtungen_um(1020.5), q(NICHTS_ANGEKOMMEN));
    uhr_ = 1021.0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return labeltext("beobachtungen_label") == anfragen_zeile(1); }, WARTEGRENZE_MS));
}

// A start failure has its box; the line only counts.
TEST_F(FensterTest, BeobachtungszeileNenntNachEinemServerfehlerKeineUrsache) {
    BoxWaechter waechter;
    senden(UDP_FEHLER);
    senden(BEREIT);
    abwarten();
    EXPECT_EQ(beobachtungen_um(1100.0), q(NICHTS_GESEHEN));
    EXPECT_EQ(waechter.boxen.size(), 1U);
}

// A port lost while the server runs: the status line says which is opened
// anew, the line below the details why, and "ready" is back once both are
// open again; no box. Before server_bereit (the announcement listener runs
// first) as after it; a start failure's status stays whatever comes.
TEST_F(FensterTest, VerlorenerPortStehtInDerStatuszeileBisErWiederOffenIst) {
    const Ereignis tcp_weg{.art = ereignisart::PORT_VERLOREN, .tcp_port = 12090, .fehler = "[Errno 22] Invalid argument"};
    const Ereignis udp_weg{.art = ereignisart::PORT_VERLOREN, .udp_port = 51289, .fehler = "[Errno 98] Address already in use"};
    const Ereignis tcp_da{.art = ereignisart::PORT_WIEDER_OFFEN, .tcp_port = 12090};
    const Ereignis udp_da{.art = ereignisart::PORT_WIEDER_OFFEN, .udp_port = 51289};
    struct Schritt {
        Ereignis ereignis;
        const char* status;
        const char* satz; // in the line below the details; nullptr: none of the ports'
    };
    const char* const udp_satz = "Der UDP-Port 51289 ist verloren gegangen ([Errno 98] Address already in use); "
                                 "bis er wieder offen ist, kann kein Test beginnen.";
    // Each step's look at the line goes through a server_bereit of the
    // fixture's (abwarten), so the first step is the only one before it.
    const Schritt schritte[] = {
        {udp_weg, "Testserver gestört: Der UDP-Port 51289 wird neu geöffnet.", udp_satz},
        {BEREIT, "Testserver gestört: Der UDP-Port 51289 wird neu geöffnet.", udp_satz},
        {tcp_weg, "Testserver gestört: WiThrottle-Port 12090 und UDP-Port 51289 werden neu geöffnet.",
         "Der WiThrottle-Port 12090 und der UDP-Port 51289 sind verloren gegangen ([Errno 22] Invalid argument; "
         "[Errno 98] Address already in use); bis sie wieder offen sind, kann sich kein TARVOK verbinden und kein "
         "Test beginnen."},
        {udp_da, "Testserver gestört: Der WiThrottle-Port 12090 wird neu geöffnet.",
         "Der WiThrottle-Port 12090 ist verloren gegangen ([Errno 22] Invalid argument); bis er wieder offen ist, "
         "kann sich kein TARVOK verbinden."},
        {tcp_da, "Testserver ist bereit.", nullptr},
        {UDP_FEHLER, FEHLERSTATUS, nullptr},
        {udp_weg, FEHLERSTATUS, udp_satz},
        {udp_da, FEHLERSTATUS, nullptr},
    };
    BoxWaechter waechter;
    double uhr = 1000.0;
    for (const Schritt& schritt : schritte) {
        senden(schritt.ereignis);
        uhr += 2.0; // past the line's second
        const QString zeile = beobachtungen_um(uhr);
        SCOPED_TRACE(schritt.ereignis.art + " " + std::to_string(schritt.ereignis.tcp_port + schritt.ereignis.udp_port));
        EXPECT_EQ(labeltext("serverstatus_label"), q(schritt.status));
        if (schritt.satz != nullptr) {
            EXPECT_TRUE(zeile.contains(q(schritt.satz))) << zeile.toStdString();
        } else {
            EXPECT_FALSE(zeile.contains(q("verloren gegangen"))) << zeile.toStdString();
        }
    }
    EXPECT_EQ(waechter.boxen.size(), 1U); // the start failure's
}

// What Windows says of its firewall, from a stand-in for its reader that
// reports each change as Windows does.
class FirewallFensterTest : public FensterTest {
protected:
    struct Windows {
        std::mutex sperre; // guards both
        FirewallBefund befund;
        std::vector<std::string> gelesen_fuer; // each address of each reading
        testdaten::Windowsmeldungen meldungen;
    };

    class Leser final : public FirewallLeser {
    public:
        Leser(std::shared_ptr<Windows> windows, os::Weckruf& weckruf) : windows_(std::move(windows)) {
            windows_->meldungen.verbinden(&weckruf);
        }
        ~Leser() override { windows_->meldungen.verbinden(nullptr); }
        FirewallLesung lesen(const std::vector<Ipv4Adresse>& adressen) override {
            const std::lock_guard lock(windows_->sperre);
            FirewallLesung lesung;
            for (const Ipv4Adresse a : adressen) {
                windows_->gelesen_fuer.push_back(a.text());
                lesung.netze.push_back({.adresse = a, .befund = windows_->befund});
            }
            return lesung;
        }
        Anlass warten(std::chrono::milliseconds hoechstens) override { return windows_->meldungen.warten(hoechstens); }
        bool meldet_firewall() const override { return true; }

    private:
        std::shared_ptr<Windows> windows_;
    };

    FirewallLeserFabrik firewall_leser() override {
        return [windows = windows_](os::Weckruf& weckruf) { return std::make_unique<Leser>(windows, weckruf); };
    }

    void windows_sagt(FirewallBefund befund) {
        {
            const std::lock_guard lock(windows_->sperre);
            windows_->befund = std::move(befund);
        }
        windows_->meldungen.melden();
    }

    std::vector<std::string> gelesen_fuer() {
        const std::lock_guard lock(windows_->sperre);
        return windows_->gelesen_fuer;
    }

    std::shared_ptr<Windows> windows_ = std::make_shared<Windows>();
};

// The reading is made for the PC-IP once the server is ready and again for
// its new address; its sentence comes without the quiet time, and goes
// once Windows lets the kit through and says so.
TEST_F(FirewallFensterTest, BeobachtungszeileSagtWasDieWindowsFirewallSperrt) {
    FirewallBefund gesperrt = testdaten::freies_heimnetz();
    gesperrt.alles_eingehende_blockiert = true;
    windows_sagt(gesperrt);
    const QString mit_satz =
        q(NICHTS_GESEHEN) +
        q(" Im öffentlichen Netzwerk „Heimnetz“ blockiert die Windows-Firewall alle eingehenden Verbindungen, auch die "
          "zugelassener Apps. Abhilfe: Windows-Sicherheit > Firewall- & Netzwerkschutz > „Öffentliches Netzwerk“ > "
          "unter „Eingehende Verbindungen“ das Häkchen entfernen.");

    // The reading comes from another thread at a moment of its own, and the
    // line changes at most once a second of the window's clock: the clock
    // moves on while the test waits.
    const auto zeigt = [&](const QString& zeile) {
        return QTest::qWaitFor(
            [&] {
                uhr_ += 0.5;
                return labeltext("beobachtungen_label") == zeile;
            },
            WARTEGRENZE_MS);
    };
    senden(BEREIT);
    EXPECT_TRUE(zeigt(mit_satz)) << labeltext("beobachtungen_label").toStdString();
    ASSERT_FALSE(gelesen_fuer().empty());
    EXPECT_EQ(gelesen_fuer().front(), "10.77.0.1");

    windows_sagt({});
    senden({.art = ereignisart::SERVER_ADRESSE_GEAENDERT,
            .ip = "192.168.1.20",
            .adresse = Ipv4Adresse("192.168.1.20"),
            .tcp_port = 12090,
            .udp_port = 51289});
    EXPECT_TRUE(zeigt(q(NICHTS_GESEHEN))) << labeltext("beobachtungen_label").toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::ranges::count(gelesen_fuer(), "192.168.1.20") > 0; },
                                WARTEGRENZE_MS));
}

// Two blocks of six side by side: item i in block i / 6, row i % 6.
TEST_F(FensterTest, OrdnetDiePruefschritteInZweiBloeckenAn) {
    std::vector<QPoint> orte;
    for (const Pruefschritt& schritt : PRUEFSCHRITTE) {
        QLabel* m = label(("marke_" + std::string(schritt.schluessel)).c_str());
        orte.push_back(m->mapTo(fenster_, QPoint(0, 0)));
        EXPECT_TRUE(m->font().bold());
        EXPECT_EQ(m->font().pointSize(), 13);
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(orte[i].x(), orte[0].x());
        EXPECT_EQ(orte[i + 6].x(), orte[6].x());
        EXPECT_EQ(orte[i].y(), orte[i + 6].y()) << i;
        if (i > 0) {
            EXPECT_GT(orte[i].y(), orte[i - 1].y());
        }
    }
    EXPECT_GT(orte[6].x(), orte[0].x() + 330);
    for (const char* titel : {"Verbindung", "Erkanntes Gerät", "Prüfschritte", "Nächster Schritt"}) {
        bool gefunden = false;
        for (const QGroupBox* gruppe : fenster_->findChildren<QGroupBox*>()) {
            gefunden = gefunden || gruppe->title() == q(titel);
        }
        EXPECT_TRUE(gefunden) << titel;
    }
}

// All events that arrived between two runs are handled in one run, in
// order: when the first one shows, the last one is already in.
TEST_F(FensterTest, BearbeitetMehrereEreignisseInEinemLaufDerReiheNach) {
    TARVOKTest t = neuer_test();
    senden({.art = ereignisart::TEST_GESTARTET, .test = t});
    senden({.art = ereignisart::WEITERES_GERAET});
    t.stop_ok = true;
    senden({.art = ereignisart::TEST_AKTUALISIERT, .test = t});
    t.funktionen = {0};
    senden({.art = ereignisart::TEST_AKTUALISIERT, .test = t});

    ASSERT_TRUE(QTest::qWaitFor([&] { return labeltext("mac_label") == q("AA:BB:CC:DD:EE:01"); }, WARTEGRENZE_MS));
    EXPECT_EQ(labeltext("ip_label"), q("10.77.0.2"));
    EXPECT_EQ(marke("stop"), q("✓"));
    EXPECT_EQ(marke("f0"), q("✓"));
    EXPECT_EQ(marke("f1"), q("○"));
    EXPECT_EQ(labeltext("hinweis_label"), q("Bitte jetzt F1 betätigen."));
}

// A kind the window does not know, and a test kind without its test, leave
// the window as it was: no reset, no box, no row.
TEST_F(FensterTest, UnbekannteArtUndTestartOhneTestAendernNichts) {
    BoxWaechter waechter;
    TARVOKTest t = neuer_test();
    t.stop_ok = true;
    senden({.art = ereignisart::TEST_GESTARTET, .test = t});
    abwarten();
    ASSERT_EQ(labeltext("hinweis_label"), q("Bitte jetzt F0 betätigen."));

    senden({.art = "test_pausiert", .test = vollstaendiger_test("AA:BB:CC:DD:EE:09")});
    for (const char* art : {ereignisart::TEST_GESTARTET, ereignisart::TEST_AKTUALISIERT, ereignisart::TEST_ERFOLGREICH,
                            ereignisart::TEST_UMGEZOGEN, ereignisart::BEOBACHTUNGEN}) {
        senden({.art = art});
    }
    abwarten();
    EXPECT_EQ(labeltext("mac_label"), q("AA:BB:CC:DD:EE:01"));
    EXPECT_EQ(marke("stop"), q("✓"));
    EXPECT_EQ(marke("f0"), q("○"));
    EXPECT_EQ(labeltext("hinweis_label"), q("Bitte jetzt F0 betätigen."));
    EXPECT_TRUE(waechter.boxen.empty());
    EXPECT_EQ(csv_inhalt(), "");
}

TEST_F(FensterTest, EineBoxHaeltDiePumpeAnUndDanachGehtEsDerReiheNachWeiter) {
    QString status_waehrend;
    QString mac_waehrend;
    BoxWaechter waechter([&](const GezeigteBox&) {
        // Arrives while the box is open: must wait behind test_gestartet.
        senden({.art = ereignisart::WEITERES_GERAET});
        QTest::qWait(400);
        status_waehrend = labeltext("serverstatus_label");
        mac_waehrend = labeltext("mac_label");
    });
    senden(UDP_FEHLER);
    senden({.art = ereignisart::TEST_GESTARTET, .test = neuer_test()});

    ASSERT_TRUE(QTest::qWaitFor([&] { return labeltext("hinweis_label") == q(WEITERES_GERAET); }, WARTEGRENZE_MS));
    ASSERT_EQ(waechter.boxen.size(), 1U);
    EXPECT_EQ(waechter.boxen[0].art, QMessageBox::Critical);
    EXPECT_EQ(waechter.boxen[0].titel, q("Serverfehler"));
    EXPECT_EQ(waechter.boxen[0].text, q("[Errno 98] Address already in use"));
    EXPECT_EQ(status_waehrend, q("Testserver wird gestartet ..."));
    EXPECT_EQ(mac_waehrend, q("Noch kein TARVOK erkannt"));
    EXPECT_EQ(labeltext("serverstatus_label"), q(FEHLERSTATUS));
    EXPECT_EQ(labeltext("mac_label"), q("AA:BB:CC:DD:EE:01"));
}

// The UDP port's failure and the start thread's readiness come in either
// order (the parameter: the failure first); the window ends the same way.
class Startmeldungen : public FensterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(Startmeldungen, DerFehlerBleibtSichtbarInBeidenReihenfolgen) {
    const bool fehler_zuerst = GetParam();
    BoxWaechter waechter;
    senden(fehler_zuerst ? UDP_FEHLER : BEREIT);
    senden(fehler_zuerst ? BEREIT : UDP_FEHLER);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !waechter.boxen.empty() && labeltext("serverdetails_label") == q(DETAILS) &&
                   labeltext("serverstatus_label") == q(FEHLERSTATUS);
        },
        WARTEGRENZE_MS))
        << labeltext("serverstatus_label").toStdString();
    QTest::qWait(250); // time for a second box, which must not come
    EXPECT_EQ(labeltext("serverstatus_label"), q(FEHLERSTATUS));
    EXPECT_EQ(labeltext("hinweis_label"), q(WARTEHINWEIS));
    EXPECT_EQ(waechter.boxen.size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Fenster, Startmeldungen, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "FehlerZuerst" : "BereitZuerst");
});

// The listener may bind a device before the start thread posts
// server_bereit; the device's next step stays.
TEST_F(FensterTest, BereitNachDemTeststartLaesstDenNaechstenSchrittStehen) {
    senden({.art = ereignisart::TEST_GESTARTET, .test = neuer_test()});
    senden(BEREIT);
    ASSERT_TRUE(QTest::qWaitFor([&] { return labeltext("serverdetails_label") == q(DETAILS); }, WARTEGRENZE_MS));
    EXPECT_EQ(labeltext("serverstatus_label"), q("Testserver ist bereit."));
    EXPECT_EQ(labeltext("hinweis_label"), q("Bitte jetzt STOP betätigen."));
}

// The server moved to another of the computer's addresses: the details
// line shows it, and nothing else in the window changes, in the middle of a
// test as after a start failure (the parameter: after a failure).
class NeueServeradresse : public FensterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NeueServeradresse, AendertNurDieVerbindungszeile) {
    const auto alles = [this] {
        std::vector<QString> texte;
        for (const QLabel* l : fenster_->findChildren<QLabel*>()) {
            if (l->objectName() != QStringLiteral("serverdetails_label")) {
                texte.push_back(l->objectName() + ": " + l->text());
            }
        }
        texte.push_back(eingabe()->text());
        for (const QPushButton* k : fenster_->findChildren<QPushButton*>()) {
            texte.push_back(k->text() + (k->isEnabled() ? " an" : " aus"));
        }
        return texte;
    };
    BoxWaechter waechter;
    TARVOKTest t = neuer_test();
    t.stop_ok = true;
    senden(BEREIT);
    senden({.art = ereignisart::TEST_GESTARTET, .test = t});
    senden({.art = ereignisart::TEST_AKTUALISIERT, .test = t});
    if (GetParam()) {
        senden(UDP_FEHLER);
    }
    abwarten();
    eingabe()->setText(q("Bausatz 7"));
    const auto vorher = alles();
    senden({.art = ereignisart::SERVER_ADRESSE_GEAENDERT, .ip = "10.79.0.7", .tcp_port = 12090, .udp_port = 51289});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return labeltext("serverdetails_label") ==
                   q("PC-IP: 10.79.0.7   |   WiThrottle-Port: 12090   |   UDP-Port: 51289");
        },
        WARTEGRENZE_MS));
    EXPECT_EQ(alles(), vorher);
}

INSTANTIATE_TEST_SUITE_P(Fenster, NeueServeradresse, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "NachEinemFehler" : "WaehrendEinesTests");
});

// The cursor rests once nobody has typed or clicked for a while, and blinks
// again with the next key; at the end the system's blink time is back.
TEST(SchreibmarkenRuhe, RuhtOhneEingabeUndBlinktMitDerNaechsten) {
    QStyleHints* hinweise = QGuiApplication::styleHints();
    const int blinkzeit = hinweise->cursorFlashTime();
    ASSERT_GT(blinkzeit, 0);
    {
        SchreibmarkenRuhe ruhe(std::chrono::milliseconds(50));
        EXPECT_TRUE(QTest::qWaitFor([&] { return hinweise->cursorFlashTime() == 0; }, WARTEGRENZE_MS));
        QLineEdit feld;
        QTest::keyClick(&feld, Qt::Key_A);
        EXPECT_EQ(hinweise->cursorFlashTime(), blinkzeit);
        EXPECT_TRUE(QTest::qWaitFor([&] { return hinweise->cursorFlashTime() == 0; }, WARTEGRENZE_MS));
    }
    EXPECT_EQ(hinweise->cursorFlashTime(), blinkzeit);
}

TEST_F(FensterTest, HinweisAufWeiteresGeraetWeichtDemNaechstenSchrittUndBleibtAmEnde) {
    BoxWaechter waechter;
    TARVOKTest t = neuer_test();
    senden({.art = ereignisart::TEST_GESTARTET, .test = t});
    senden({.art = ereignisart::WEITERES_GERAET});
    abwarten();
    EXPECT_EQ(labeltext("hinweis_label"), q(WEITERES_GERAET));

    t.stop_ok = true;
    senden({.art = ereignisart::TEST_AKTUALISIERT, .test = t});
    abwarten();
    EXPECT_EQ(labeltext("hinweis_label"), q("Bitte jetzt F0 betätigen."));

    senden({.art = ereignisart::TEST_ERFOLGREICH, .test = vollstaendiger_test()});
    abwarten();
    EXPECT_EQ(labeltext("hinweis_label"), q(ERFOLGSHINWEIS));
    senden({.art = ereignisart::WEITERES_GERAET});
    senden({.art = ereignisart::TEST_AKTUALISIERT, .test = vollstaendiger_test()});
    senden({.art = ereignisart::TEST_ERFOLGREICH, .test = vollstaendiger_test()});
    abwarten();
    EXPECT_EQ(labeltext("hinweis_label"), q(WEITERES_GERAET));
    EXPECT_EQ(waechter.boxen.size(), 1U);
}

TEST_F(FensterTest, BeimAbschlussZwoelfHakenEineZeileUndEineBox) {
    BoxWaechter waechter;
    TARVOKTest t = vollstaendiger_test();
    t.reset_ok = false;
    senden({.art = ereignisart::TEST_GESTARTET, .test = neuer_test()});
    senden({.art = ereignisart::TEST_AKTUALISIERT, .test = t});
    abwarten();
    EXPECT_EQ(labeltext("hinweis_label"), q("Bitte jetzt C und STOP gleichzeitig betätigen. "));
    EXPECT_EQ(marke("reset"), q("○"));

    senden({.art = ereignisart::TEST_AKTUALISIERT, .test = vollstaendiger_test()});
    senden({.art = ereignisart::TEST_ERFOLGREICH, .test = vollstaendiger_test()});
    abwarten();
    for (const Pruefschritt& schritt : PRUEFSCHRITTE) {
        EXPECT_EQ(marke(std::string(schritt.schluessel)), q("✓")) << schritt.schluessel;
    }
    EXPECT_EQ(labeltext("hinweis_label"), q(ERFOLGSHINWEIS));
    EXPECT_TRUE(knopf("neuer_test_button")->isEnabled());
    ASSERT_EQ(waechter.boxen.size(), 1U);
    EXPECT_EQ(waechter.boxen[0].art, QMessageBox::Information);
    EXPECT_EQ(waechter.boxen[0].titel, q("Test erfolgreich"));
    EXPECT_EQ(waechter.boxen[0].text, erfolgstext("AA:BB:CC:DD:EE:01", nullptr));
    const std::string csv = csv_inhalt();
    EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF"));
    EXPECT_EQ(zeilen(csv), 2); // header and one row
    EXPECT_THAT(letzte_zeile(csv), ::testing::StartsWith(";AA:BB:CC:DD:EE:01;10.77.0.2;"));

    // Every further action line of the device brings another test_erfolgreich.
    for (int i = 0; i < 3; ++i) {
        senden({.art = ereignisart::TEST_ERFOLGREICH, .test = vollstaendiger_test()});
    }
    abwarten();
    EXPECT_EQ(waechter.boxen.size(), 1U);
    EXPECT_EQ(csv_inhalt(), csv);
}

struct NummerFall {
    const char* name;
    const char* eingabe;
    const char* im_protokoll;
    const char* in_der_box; // nullptr: no paragraph
};

class Geraetenummer : public FensterTest, public ::testing::WithParamInterface<NummerFall> {};

TEST_P(Geraetenummer, WirdBeimStartGeleertGetrimmtUndNurVorDerBoxGelesen) {
    const NummerFall& fall = GetParam();
    // Typed while the box is open: after saving, so not in the protocol.
    BoxWaechter waechter([&](const GezeigteBox&) { eingabe()->setText(q("NACHHER")); });
    eingabe()->setText(q("VORHER"));
    senden({.art = ereignisart::TEST_GESTARTET, .test = neuer_test()});
    abwarten();
    EXPECT_EQ(eingabe()->text(), QString());

    eingabe()->setText(q(fall.eingabe));
    senden({.art = ereignisart::TEST_ERFOLGREICH, .test = vollstaendiger_test()});
    abwarten();
    ASSERT_EQ(waechter.boxen.size(), 1U);
    EXPECT_EQ(waechter.boxen[0].text, erfolgstext("AA:BB:CC:DD:EE:01", fall.in_der_box));
    senden({.art = ereignisart::TEST_ERFOLGREICH, .test = vollstaendiger_test()});
    abwarten();
    const std::string csv = csv_inhalt();
    EXPECT_EQ(zeilen(csv), 2);
    EXPECT_THAT(letzte_zeile(csv), ::testing::StartsWith(std::string(fall.im_protokoll) + ";AA:BB:CC:DD:EE:01;"));
    EXPECT_THAT(csv, Not(HasSubstr("NACHHER")));
}

INSTANTIATE_TEST_SUITE_P(Fenster, Geraetenummer,
                         ::testing::Values(NummerFall{"MitLeerraumRundum", "  K-42\t", "K-42", "K-42"},
                                           NummerFall{"NurLeerzeichen", "   ", "", nullptr},
                                           NummerFall{"Leer", "", "", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FensterTest, SpeicherfehlerWirdGemeldetUndBeimNaechstenEreignisWiederholt) {
    BoxWaechter waechter;
    TARVOKTest t = vollstaendiger_test();
    t.reset_ok = false;
    senden({.art = ereignisart::TEST_GESTARTET, .test = neuer_test()});
    senden({.art = ereignisart::TEST_AKTUALISIERT, .test = t});
    abwarten();
    std::filesystem::remove_all(ordner_);

    senden({.art = ereignisart::TEST_ERFOLGREICH, .test = vollstaendiger_test()});
    abwarten();
    ASSERT_EQ(waechter.boxen.size(), 1U);
    EXPECT_EQ(waechter.boxen[0].art, QMessageBox::Critical);
    EXPECT_EQ(waechter.boxen[0].titel, q("Speicherfehler"));
    const QString erwartet = q("Das Prüfergebnis konnte nicht gespeichert werden:\n\n") + q(DATEIORDNER_FEHLT);
    EXPECT_TRUE(waechter.boxen[0].text.startsWith(erwartet)) << waechter.boxen[0].text.toStdString();
    EXPECT_TRUE(waechter.boxen[0].text.contains(q("tarvok_selbsttest.csv")));
    // The window stays as it was before completion, all marks done.
    EXPECT_EQ(marke("reset"), q("✓"));
    EXPECT_EQ(labeltext("hinweis_label"), q("Bitte jetzt C und STOP gleichzeitig betätigen. "));
    EXPECT_FALSE(knopf("neuer_test_button")->isEnabled());

    senden({.art = ereignisart::TEST_ERFOLGREICH, .test = vollstaendiger_test()});
    abwarten();
    ASSERT_EQ(waechter.boxen.size(), 2U);
    EXPECT_EQ(waechter.boxen[1].titel, q("Speicherfehler"));

    std::filesystem::create_directories(ordner_);
    senden({.art = ereignisart::TEST_ERFOLGREICH, .test = vollstaendiger_test()});
    abwarten();
    ASSERT_EQ(waechter.boxen.size(), 3U);
    EXPECT_EQ(waechter.boxen[2].titel, q("Test erfolgreich"));
    EXPECT_EQ(zeilen(csv_inhalt()), 2);
    EXPECT_TRUE(knopf("neuer_test_button")->isEnabled());
    EXPECT_EQ(labeltext("hinweis_label"), q(ERFOLGSHINWEIS));
}

// What keeps a passed test's row out of the protocol, until the object it
// returns goes.
struct Sperrfall {
    const char* name;
    std::function<std::shared_ptr<void>(const std::filesystem::path& ordner)> sperren;
    const char* fehler;  // how the "Speicherfehler" box names the error
    bool anderswo_offen; // the line says which file to close
};

void PrintTo(const Sperrfall& fall, std::ostream* aus) { *aus << fall.name; }

const Sperrfall SPERRFAELLE[] = {
#ifdef _WIN32
    // Held as a spreadsheet program holds the file it shows: open for
    // writing, others may only read. (A lock on its bytes, which makes a
    // read or write fail with error 33, is not enforced by wine.)
    {"DateiOhneSchreibfreigabeOffen",
     [](const std::filesystem::path& ordner) {
         const HANDLE h = ::CreateFileW(csv_datei(ordner).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
         EXPECT_NE(h, INVALID_HANDLE_VALUE) << ::GetLastError();
         return std::shared_ptr<void>(h, [](HANDLE offen) { ::CloseHandle(offen); });
     },
     "[WinError 32] ", true},
#else
    // A read-only mount in the test's own mount namespace, which holds for
    // root too.
    {"OrdnerSchreibgeschuetzt",
     [](const std::filesystem::path& ordner) -> std::shared_ptr<void> {
         return std::make_shared<Einhaengung>(Einhaengung::schreibgeschuetzt(ordner.string()));
     },
     "[Errno 30] ", false},
#endif
};

class UngespeichertesErgebnis : public FensterTest, public ::testing::WithParamInterface<Sperrfall> {};

// While the passed test is not saved, the line below the server details
// says so and how the next key on the kit saves it, already behind the
// box; saved, it is back to what it was. Box and hint stay as they are.
TEST_P(UngespeichertesErgebnis, StehtInDerZeileBisDerNaechsteTastendruckEsSpeichert) {
    const Sperrfall& fall = GetParam();
#ifndef _WIN32
    IM_EIGENEN_MOUNT_NAMENSRAUM();
#endif
    const std::string satz =
        std::string(" Das Prüfergebnis ist noch nicht gespeichert: ") +
        (fall.anderswo_offen ? "Das Prüfprotokoll „tarvok_selbsttest.csv“ ist in einem anderen Programm geöffnet "
                               "(etwa einer Tabellenkalkulation). Bitte die Datei dort schließen"
                             : "Bitte den Fehler aus der Meldung „Speicherfehler“ beheben") +
        "; danach speichert es der nächste Tastendruck am TARVOK.";
    // An earlier kit's row: the protocol exists, as a spreadsheet program shows it.
    protokollzeile_anhaengen(csv_datei(ordner_), vollstaendiger_test("AA:BB:CC:DD:EE:00"), "K-1",
                             speicherzeit_jetzt());
    QString hinter_der_box;
    BoxWaechter waechter([&](const GezeigteBox&) { hinter_der_box = labeltext("beobachtungen_label"); });
    TARVOKTest t = vollstaendiger_test();
    t.reset_ok = false;
    senden(BEREIT);
    senden({.art = ereignisart::TEST_GESTARTET, .test = neuer_test()});
    senden({.art = ereignisart::TEST_AKTUALISIERT, .test = t});
    const QString normal = beobachtungen_um(1000.0);
    ASSERT_EQ(normal, q(NICHTS_GESEHEN));

    {
        const std::shared_ptr<void> sperre = fall.sperren(ordner_);
        uhr_ = 1001.0;
        senden({.art = ereignisart::TEST_ERFOLGREICH, .test = vollstaendiger_test()});
        abwarten();
        ASSERT_EQ(waechter.boxen.size(), 1U);
        EXPECT_EQ(waechter.boxen[0].titel, q("Speicherfehler"));
        EXPECT_TRUE(waechter.boxen[0].text.startsWith(q("Das Prüfergebnis konnte nicht gespeichert werden:\n\n") +
                                                      q(fall.fehler)))
            << waechter.boxen[0].text.toStdString();
        EXPECT_EQ(hinter_der_box, normal + q(satz.c_str()));
        EXPECT_EQ(labeltext("beobachtungen_label"), normal + q(satz.c_str()));
        EXPECT_EQ(labeltext("hinweis_label"), q("Bitte jetzt C und STOP gleichzeitig betätigen. "));

        // The kit's next line while the file is still held: the same box
        // and the same line.
        uhr_ = 1002.0;
        senden({.art = ereignisart::TEST_ERFOLGREICH, .test = vollstaendiger_test()});
        abwarten();
        ASSERT_EQ(waechter.boxen.size(), 2U);
        EXPECT_EQ(waechter.boxen[1].titel, q("Speicherfehler"));
        EXPECT_EQ(labeltext("beobachtungen_label"), normal + q(satz.c_str()));
    }

    uhr_ = 1003.0;
    senden({.art = ereignisart::TEST_ERFOLGREICH, .test = vollstaendiger_test()});
    abwarten();
    ASSERT_EQ(waechter.boxen.size(), 3U);
    EXPECT_EQ(waechter.boxen[2].titel, q("Test erfolgreich"));
    EXPECT_EQ(hinter_der_box, normal);
    EXPECT_EQ(labeltext("beobachtungen_label"), normal);
    EXPECT_EQ(labeltext("hinweis_label"), q(ERFOLGSHINWEIS));
    EXPECT_EQ(zeilen(csv_inhalt()), 3); // header, the earlier row and this one
}

INSTANTIATE_TEST_SUITE_P(Fenster, UngespeichertesErgebnis, ::testing::ValuesIn(SPERRFAELLE),
                         [](const auto& info) { return std::string(info.param.name); });

// The device keeps sending while a box is open, every line a
// test_erfolgreich. After the box, one of them is handled (one more try to
// save), not one per line; and once saved, lines during the success box
// show nothing more.
TEST_F(FensterTest, ZeilenWaehrendEinerBoxGebenDanachEinenVersuchUndNichtEinenJeZeile) {
    const std::string kit = "10.77.0.2";
    auto senden_lassen = [&](int anzahl) {
        for (int i = 0; i < anzahl; ++i) {
            server_->test_auswerten(kit, "MTAL3<;>qV");
        }
    };
    BoxWaechter waechter([&](const GezeigteBox&) {
        if (waechter.boxen.size() == 1 || waechter.boxen.size() == 3) {
            senden_lassen(10000);
        }
    });
    server_->test_starten("AA:BB:CC:DD:EE:01", kit);
    for (const char* aktion : {"X", "F10", "F11", "F12", "F13", "F14", "F18", "F112", "F116", "R0", "R1", "V126"}) {
        server_->test_auswerten(kit, std::string("MTAL3<;>") + aktion);
    }
    abwarten();
    std::filesystem::remove_all(ordner_);
    server_->test_auswerten(kit, "MTAL3<;>V0");
    for (int n = 0; n <= 27; ++n) {
        server_->test_auswerten(kit, "MTAL3<;>F0" + std::to_string(n));
    }
    abwarten();
    ASSERT_EQ(waechter.boxen.size(), 2U);
    EXPECT_EQ(waechter.boxen[0].titel, q("Speicherfehler"));
    EXPECT_EQ(waechter.boxen[1].titel, q("Speicherfehler"));

    std::filesystem::create_directories(ordner_);
    senden_lassen(1);
    abwarten();
    ASSERT_EQ(waechter.boxen.size(), 3U);
    EXPECT_EQ(waechter.boxen[2].titel, q("Test erfolgreich"));
    senden_lassen(1);
    abwarten();
    EXPECT_EQ(waechter.boxen.size(), 3U);
    EXPECT_EQ(zeilen(csv_inhalt()), 2);
}

// The kit got a new lease mid-test: the window shows its new address and
// keeps its marks and step, and the row carries the address it ended at.
TEST_F(FensterTest, NeueAdresseDesGeraetsWirdAngezeigtUndKommtInsProtokoll) {
    BoxWaechter waechter;
    server_->test_starten("AA:BB:CC:DD:EE:01", "10.77.0.2");
    server_->test_auswerten("10.77.0.2", "MTAL3<;>X");
    abwarten();
    const QString schritt = labeltext("hinweis_label");
    server_->test_starten("AA:BB:CC:DD:EE:01", "10.77.0.9");
    abwarten();
    EXPECT_EQ(labeltext("ip_label"), q("10.77.0.9"));
    EXPECT_EQ(labeltext("mac_label"), q("AA:BB:CC:DD:EE:01"));
    EXPECT_EQ(marke("stop"), q("✓"));
    EXPECT_EQ(marke("f0"), q("○"));
    EXPECT_EQ(labeltext("hinweis_label"), schritt);

    for (const char* aktion : {"F10", "F11", "F12", "F13", "F14", "F18", "F112", "F116", "R0", "R1", "V126", "V0"}) {
        server_->test_auswerten("10.77.0.9", std::string("MTAL3<;>") + aktion);
    }
    for (int n = 0; n <= 27; ++n) {
        server_->test_auswerten("10.77.0.9", "MTAL3<;>F0" + std::to_string(n));
    }
    abwarten();
    ASSERT_EQ(waechter.boxen.size(), 1U);
    EXPECT_THAT(letzte_zeile(csv_inhalt()), ::testing::StartsWith(";AA:BB:CC:DD:EE:01;10.77.0.9;"));
}

TEST_F(FensterTest, NeuerTestVerwirftDenTestBeimServerUndSetztAllesZurueck) {
    BoxWaechter waechter;
    server_->test_starten("AA:BB:CC:DD:EE:01", "10.77.0.2");
    abwarten();
    EXPECT_EQ(labeltext("mac_label"), q("AA:BB:CC:DD:EE:01"));
    senden({.art = ereignisart::TEST_ERFOLGREICH, .test = vollstaendiger_test()});
    abwarten();
    eingabe()->setText(q("K-7"));
    ASSERT_TRUE(knopf("neuer_test_button")->isEnabled());

    QTest::mouseClick(knopf("neuer_test_button"), Qt::LeftButton);
    EXPECT_FALSE(server_->aktiver_test_kopie().has_value());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return labeltext("mac_label") == q("Noch kein TARVOK erkannt"); }, WARTEGRENZE_MS));
    EXPECT_EQ(labeltext("ip_label"), q("-"));
    EXPECT_EQ(eingabe()->text(), QString());
    for (const Pruefschritt& schritt : PRUEFSCHRITTE) {
        EXPECT_EQ(marke(std::string(schritt.schluessel)), q("○")) << schritt.schluessel;
    }
    EXPECT_FALSE(knopf("neuer_test_button")->isEnabled());
    EXPECT_EQ(labeltext("hinweis_label"), q("Warte auf die UDP-Anmeldung des nächsten TARVOK."));

    // The next announcement starts a fresh test.
    server_->test_starten("AA:BB:CC:DD:EE:02", "10.77.0.3");
    abwarten();
    EXPECT_EQ(labeltext("mac_label"), q("AA:BB:CC:DD:EE:02"));
    EXPECT_EQ(labeltext("hinweis_label"), q("Bitte jetzt STOP betätigen."));
}

// Windows opens an existing folder in Explorer instead of a box; the real
// program shows that under wine (tests/windows), a test here would open a
// window on the developer's desktop.
#ifndef _WIN32
TEST_F(FensterTest, ProtokollordnerZeigtDenPfad) {
    BoxWaechter waechter;
    QTest::mouseClick(knopf("protokoll_button"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return waechter.boxen.size() == 1; }, WARTEGRENZE_MS));
    EXPECT_EQ(waechter.boxen[0].art, QMessageBox::Information);
    EXPECT_EQ(waechter.boxen[0].titel, q("Protokollordner"));
    EXPECT_EQ(waechter.boxen[0].text, QString::fromStdString(ordner_.string()));
}
#endif

TEST_F(FensterTest, ProtokollordnerMeldetDenFehlendenOrdner) {
    BoxWaechter waechter;
    std::filesystem::remove_all(ordner_);
    QTest::mouseClick(knopf("protokoll_button"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return waechter.boxen.size() == 1; }, WARTEGRENZE_MS));
    EXPECT_EQ(waechter.boxen[0].art, QMessageBox::Critical);
    EXPECT_EQ(waechter.boxen[0].titel, q("Fehler"));
    EXPECT_TRUE(waechter.boxen[0].text.startsWith(q("Der Protokollordner konnte nicht geöffnet werden:\n\n") +
                                                  q(ORDNER_FEHLT)))
        << waechter.boxen[0].text.toStdString();
}

// The title-bar close button and "Programm beenden" do the same: the server
// is stopped once and the window destroyed.
enum class Beendeweg { schliessknopf, beenden_knopf };

class Beendewege : public FensterTest, public ::testing::WithParamInterface<Beendeweg> {};

TEST_P(Beendewege, SchliessenUndBeendenKnopfBeendenGleich) {
    if (GetParam() == Beendeweg::schliessknopf) {
        fenster_->close();
    } else {
        QTest::mouseClick(knopf("beenden_button"), Qt::LeftButton);
    }
    EXPECT_EQ(beobachtung_->stopps, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fenster_.isNull(); }, WARTEGRENZE_MS));
    // Nothing is handled any more after the stop.
    senden({.art = ereignisart::SERVER_BEREIT});
    QTest::qWait(250);
    EXPECT_EQ(beobachtung_->stopps, 1);
}

INSTANTIATE_TEST_SUITE_P(Fenster, Beendewege, ::testing::Values(Beendeweg::schliessknopf, Beendeweg::beenden_knopf),
                         [](const auto& info) {
                             return std::string(info.param == Beendeweg::schliessknopf ? "Schliessknopf"
                                                                                       : "ProgrammBeenden");
                         });

} // namespace
} // namespace tarvok::testfenster
