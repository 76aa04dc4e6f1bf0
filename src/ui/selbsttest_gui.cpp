#include "ui/selbsttest_gui.hpp"

#include "model/konfiguration.hpp"
#include "platform/datei.hpp"
#include "platform/pfad_text.hpp"
#include "ui/protokoll.hpp"
#include "ui/pruefschritte.hpp"
#include "ui/qtext.hpp"

#include <QCloseEvent>
#include <QString>

#include <algorithm>
#include <chrono>
#include <exception>
#include <string_view>

namespace tarvok {

namespace {

constexpr std::chrono::milliseconds PUMPENTAKT{100};

QString pfadtext(const std::filesystem::path& pfad) { return text(pfad_als_utf8(pfad)); }

} // namespace

std::unique_ptr<TARVOKSelbsttestServer> echten_server_bauen(EreignisQueue& queue) {
    return std::make_unique<TARVOKSelbsttestServer>(queue);
}

TARVOKSelbsttestGUI::TARVOKSelbsttestGUI(QWidget* root_, std::filesystem::path protokoll_ordner,
                                         const ServerFabrik& server_fabrik, Uhr uhr,
                                         FirewallLeserFabrik firewall_leser)
    : root(root_), protokoll_ordner_(std::move(protokoll_ordner)), uhr_(std::move(uhr)), diagnose_(uhr_),
      firewall_wache_(ereignis_queue, std::move(firewall_leser)) {
    root->setWindowTitle(text(PROGRAMMNAME) + ' ' + text(PROGRAMMVERSION));
    // The minimum size follows what the content needs and what the screen
    // has room for, and this size is brought within the screen's work area
    // when the window first appears (Rollrahmen).
    root->resize(900, 700);

    server = server_fabrik(ereignis_queue);

    oberflaeche_erstellen();

    root->installEventFilter(this);

    pumpe_.setSingleShot(true);
    connect(&pumpe_, &QTimer::timeout, this, &TARVOKSelbsttestGUI::ereignisse_verarbeiten);
    diagnose_uhr_.setSingleShot(true);
    // During a run (a box open) the lines wait for the run's end, as
    // everything else does.
    connect(&diagnose_uhr_, &QTimer::timeout, this, [this] {
        if (!beendet_ && !pumpe_laeuft_) {
            diagnose_zeigen();
        }
    });
    letzter_lauf_ = std::chrono::steady_clock::now();
    ereignis_queue.weckruf_setzen([this] {
        QMetaObject::invokeMethod(this, &TARVOKSelbsttestGUI::pumpe_anstossen, Qt::QueuedConnection);
    });

    server_thread = std::thread([s = server.get()] { s->starten(); });
}

TARVOKSelbsttestGUI::~TARVOKSelbsttestGUI() {
    // The server's threads may still post; from now on without waking us.
    ereignis_queue.weckruf_setzen({});
    if (!beendet_) {
        beendet_ = true;
        server->stoppen();
    }
    // starten() returns soon after the stop, since every step checks it,
    // fails on a released socket or, like the host-name look-up, is no
    // longer waited for.
    server_thread.join();
    if (root) {
        root->removeEventFilter(this);
        delete root.data();
    }
}

bool TARVOKSelbsttestGUI::eventFilter(QObject* objekt, QEvent* ereignis) {
    if (objekt == root && ereignis->type() == QEvent::Close) {
        // The window is not closed by the toolkit; programm_beenden destroys
        // it once the server is stopped.
        ereignis->ignore();
        programm_beenden();
        return true;
    }
    return QObject::eventFilter(objekt, ereignis);
}

void TARVOKSelbsttestGUI::pumpe_anstossen() {
    // A wake-up during a run (a box's own event loop delivers it) is served
    // by that run, which takes events until the queue is empty.
    if (beendet_ || pumpe_laeuft_ || pumpe_.isActive()) {
        return;
    }
    const auto seit = std::chrono::steady_clock::now() - letzter_lauf_;
    pumpe_.start(std::max(std::chrono::ceil<std::chrono::milliseconds>(PUMPENTAKT - seit),
                          std::chrono::milliseconds(0)));
}

void TARVOKSelbsttestGUI::ereignisse_verarbeiten() {
    pumpe_laeuft_ = true;
    while (!beendet_) {
        std::optional<Ereignis> ereignis = ereignis_queue.holen_ohne_warten();
        if (!ereignis) {
            break;
        }
        ereignis_bearbeiten(*ereignis);
    }
    // A box opened by a handler holds up the run, and what arrived meanwhile
    // is handled in order once it is closed. What comes after the queue was
    // found empty wakes the pump again.
    pumpe_laeuft_ = false;
    letzter_lauf_ = std::chrono::steady_clock::now();
    if (!beendet_) {
        diagnose_zeigen();
    }
}

// Each kind of ereignisart has its branch here. A test kind that comes
// without its test, and a kind this window does not know, change nothing:
// what the window shows stays as it was. The diagnosis reads every event
// first; its lines are shown at the end of the pump's run.
void TARVOKSelbsttestGUI::ereignis_bearbeiten(const Ereignis& ereignis) {
    diagnose_.aufnehmen(ereignis);
    const std::string& art = ereignis.art;
    if (art == ereignisart::SERVER_BEREIT) {
        server_bereit_anzeigen(ereignis);
    } else if (art == ereignisart::SERVER_ADRESSE_GEAENDERT) {
        serverdetails_anzeigen(ereignis);
    } else if (art == ereignisart::SERVER_FEHLER) {
        serverfehler_anzeigen(ereignis);
    } else if (art == ereignisart::PORT_VERLOREN || art == ereignisart::PORT_WIEDER_OFFEN) {
        serverstatus_zeigen();
    } else if (art == ereignisart::TEST_GESTARTET) {
        if (ereignis.test) {
            test_anzeigen(*ereignis.test);
        }
    } else if (art == ereignisart::TEST_AKTUALISIERT) {
        if (ereignis.test) {
            aktiver_test = ereignis.test;
            status_aktualisieren();
        }
    } else if (art == ereignisart::TEST_ERFOLGREICH) {
        if (ereignis.test) {
            aktiver_test = ereignis.test;
            status_aktualisieren();
            test_erfolgreich();
        }
    } else if (art == ereignisart::WEITERES_GERAET) {
        hinweis_label->setText(text("Ein weiterer TARVOK wurde erkannt. Solange der aktuelle Test läuft, wird "
                                    "dieses Gerät nicht übernommen."));
    } else if (art == ereignisart::TEST_ZURUECKGESETZT) {
        oberflaeche_zuruecksetzen();
    } else if (art == ereignisart::TEST_UMGEZOGEN) {
        if (ereignis.test) {
            aktiver_test = ereignis.test;
            ip_label->setText(text(ereignis.test->ip));
        }
    }
}

// server_bereit comes from the start thread, the UDP port's server_fehler
// from the announcement listener, in either order. The status line shows
// the failure in both orders: a server without its UDP port cannot bind a
// device, so "ready" would be a false promise. Address and ports are shown
// all the same, which leaves the window the same whichever came first.
void TARVOKSelbsttestGUI::server_bereit_anzeigen(const Ereignis& ereignis) {
    server_bereit_ = true;
    serverstatus_zeigen();
    serverdetails_anzeigen(ereignis);
    // The listener runs before server_bereit is posted, so a device may
    // already have been bound; its next step must not give way to the
    // waiting hint.
    if (!aktiver_test) {
        hinweis_label->setText(text("Warte auf die UDP-Anmeldung eines TARVOK. Im TARVOK muss die automatische "
                                    "Serversuche über Zeroconf/Bonjour aktiviert sein."));
    }
}

// Address and ports. When the server moves to another of the computer's
// addresses (server_adresse_geaendert), this line is all that changes.
void TARVOKSelbsttestGUI::serverdetails_anzeigen(const Ereignis& ereignis) {
    serverdetails_label->setText(text("PC-IP: ") + text(ereignis.ip) + text("   |   WiThrottle-Port: ") +
                                 QString::number(ereignis.tcp_port) + text("   |   UDP-Port: ") +
                                 QString::number(ereignis.udp_port));
}

void TARVOKSelbsttestGUI::serverfehler_anzeigen(const Ereignis& ereignis) {
    if (!box_zeigen(QMessageBox::Critical, text("Serverfehler"), text(ereignis.fehler))) {
        return;
    }
    serverfehler_gezeigt_ = true;
    serverstatus_zeigen();
    diagnose_.serverfehler_gezeigt();
}

// A lost port can come before server_bereit (the announcement listener
// runs first) and after it, and goes again; a start failure stays.
void TARVOKSelbsttestGUI::serverstatus_zeigen() {
    if (serverfehler_gezeigt_) {
        serverstatus_label->setText(text("Der Testserver konnte nicht gestartet werden."));
    } else if (diagnose_.ports().gestoert()) {
        serverstatus_label->setText(text(diagnose_.ports().statuszeile()));
    } else if (server_bereit_) {
        serverstatus_label->setText(text("Testserver ist bereit."));
    }
}

void TARVOKSelbsttestGUI::test_anzeigen(const TARVOKTest& test) {
    aktiver_test = test;
    ergebnis_gespeichert = false;
    mac_label->setText(text(test.mac));
    ip_label->setText(text(test.ip));
    geraetenummer_var.setzen(QString());
    alle_marken_offen();
    neuer_test_button->setEnabled(false);
    status_aktualisieren();
}

void TARVOKSelbsttestGUI::status_aktualisieren() {
    if (!aktiver_test) {
        return;
    }
    for (const Pruefschritt& schritt : PRUEFSCHRITTE) {
        const bool erledigt = schritt.erledigt(*aktiver_test);
        status_variablen.find(schritt.schluessel)->second.setzen(text(erledigt ? MARKE_ERLEDIGT : MARKE_OFFEN));
    }
    if (const std::optional<std::string> satz = naechsten_schritt_ermitteln(*aktiver_test)) {
        hinweis_label->setText(text(*satz));
    }
}

void TARVOKSelbsttestGUI::test_erfolgreich() {
    if (ergebnis_gespeichert) {
        return;
    }
    try {
        ergebnis_speichern();
    } catch (const std::exception& fehler) {
        // Not saved: the next test_erfolgreich, which comes with the
        // device's next action line, tries again. Until then the line of
        // what the station sees says so, already behind the box.
        const auto* protokollfehler = dynamic_cast<const ProtokollFehler*>(&fehler);
        diagnose_.nicht_gespeichert(Ungespeichert{
            .datei = pfad_als_utf8(csv_datei(protokoll_ordner_).filename()),
            .anderswo_offen =
                protokollfehler != nullptr && os::von_anderem_programm_gesperrt(protokollfehler->code()),
        });
        diagnose_zeigen();
        box_zeigen(QMessageBox::Critical, text("Speicherfehler"),
                   text("Das Prüfergebnis konnte nicht gespeichert werden:\n\n") + text(fehler.what()));
        return;
    }
    ergebnis_gespeichert = true;
    // Back to normal before the success box says the row is saved.
    diagnose_.gespeichert();
    diagnose_zeigen();
    hinweis_label->setText(
        text("TARVOK-TEST ERFOLGREICH. Alle Prüfschritte wurden erkannt und das Ergebnis wurde gespeichert."));
    neuer_test_button->setEnabled(true);

    QString meldung = text("Der TARVOK-Selbsttest wurde erfolgreich abgeschlossen.\n\nMAC-Adresse: ") +
                      text(aktiver_test->mac);
    const std::string nummer = geraetenummer_trimmen(geraetenummer_var.lesen().toStdString());
    if (!nummer.empty()) {
        meldung += text("\n\nBausatz-/Gerätenummer: ") + text(nummer);
    }
    meldung += text("\n\nDas Ergebnis wurde im Prüfprotokoll gespeichert.");
    box_zeigen(QMessageBox::Information, text("Test erfolgreich"), meldung);
}

void TARVOKSelbsttestGUI::neuen_test_starten() { server->test_zuruecksetzen(); }

void TARVOKSelbsttestGUI::oberflaeche_zuruecksetzen() {
    aktiver_test.reset();
    ergebnis_gespeichert = false;
    mac_label->setText(text("Noch kein TARVOK erkannt"));
    ip_label->setText(text("-"));
    geraetenummer_var.setzen(QString());
    alle_marken_offen();
    neuer_test_button->setEnabled(false);
    hinweis_label->setText(text("Warte auf die UDP-Anmeldung des nächsten TARVOK."));
}

void TARVOKSelbsttestGUI::diagnose_zeigen() {
    const Diagnoseanzeige anzeige = diagnose_.anzeige();
    const auto zeigen = [](QLabel* label, const std::string& zeile) {
        const QString neu = text(zeile);
        if (neu != label->text()) {
            label->setText(neu);
        }
        label->setVisible(!zeile.empty());
    };
    zeigen(beobachtungen_label, anzeige.beobachtungen);
    zeigen(bausatz_label, anzeige.bausatz);
    if (anzeige.wieder_um) {
        diagnose_spaeter(*anzeige.wieder_um);
    }
    const Firewallfrage frage = diagnose_.firewall_frage();
    firewall_wache_.fragen(frage.adressen, frage.gefragt);
}

void TARVOKSelbsttestGUI::diagnose_spaeter(double um) {
    const auto frist = std::chrono::ceil<std::chrono::milliseconds>(std::chrono::duration<double>(um - uhr_()));
    const auto ms = std::max(frist, std::chrono::milliseconds(0));
    if (!diagnose_uhr_.isActive() || ms.count() < diagnose_uhr_.remainingTime()) {
        diagnose_uhr_.start(ms);
    }
}

void TARVOKSelbsttestGUI::programm_beenden() {
    if (beendet_) {
        return;
    }
    beendet_ = true;
    pumpe_.stop();
    server->stoppen();
    // Later, not now: this may run inside the window's own close event or
    // inside a box's event loop. A box that is still open goes with the
    // window, and its handler sees box_zeigen return false.
    if (root) {
        root->deleteLater();
    }
}

void TARVOKSelbsttestGUI::ergebnis_speichern() {
    if (!aktiver_test) {
        return;
    }
    protokollzeile_anhaengen(csv_datei(protokoll_ordner_), *aktiver_test, geraetenummer_var.lesen().toStdString(),
                             speicherzeit_jetzt());
}

void TARVOKSelbsttestGUI::protokollordner_oeffnen() {
    bool geoeffnet = false;
    try {
        geoeffnet = protokollordner_zeigen(protokoll_ordner_);
    } catch (const std::exception& fehler) {
        box_zeigen(QMessageBox::Critical, text("Fehler"),
                   text("Der Protokollordner konnte nicht geöffnet werden:\n\n") + text(fehler.what()));
        return;
    }
    if (!geoeffnet) {
        box_zeigen(QMessageBox::Information, text("Protokollordner"), pfadtext(protokoll_ordner_));
    }
}

void TARVOKSelbsttestGUI::alle_marken_offen() {
    for (const auto& [schluessel, marke] : status_variablen) {
        marke.setzen(text(MARKE_OFFEN));
    }
}

bool TARVOKSelbsttestGUI::box_zeigen(QMessageBox::Icon art, const QString& titel, const QString& inhalt) {
    // On the heap with the window as parent: if the program is ended while
    // the box is open, the window takes the box with it, and exec() returns.
    const QPointer<QMessageBox> box = new QMessageBox(art, titel, inhalt, QMessageBox::Ok, root);
    box->exec();
    delete box.data();
    return !beendet_;
}

} // namespace tarvok
