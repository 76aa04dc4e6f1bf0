#pragma once

#include "diagnose/diagnose.hpp"
#include "diagnose/firewall_wache.hpp"
#include "model/ereignis_queue.hpp"
#include "model/tarvok_test.hpp"
#include "model/uhr.hpp"
#include "server/selbsttest_server.hpp"
#include "ui/schreibmarke.hpp"
#include "ui/textvariable.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class QGroupBox;
class QHBoxLayout;
class QVBoxLayout;

namespace tarvok {

// Builds the server the window owns, on the window's queue. The program uses
// echten_server_bauen; window tests hand in one that opens no sockets.
using ServerFabrik = std::function<std::unique_ptr<TARVOKSelbsttestServer>(EreignisQueue&)>;
std::unique_ptr<TARVOKSelbsttestServer> echten_server_bauen(EreignisQueue& queue);

// The window controller: builds the window, shows what the server reports,
// saves a passed test to the protocol and ends the program.
//
// Threads: everything here runs on the window's thread. The server reaches
// the window only through ereignis_queue, which the event pump empties. The
// pump sleeps while the queue is empty: an event put into it wakes the pump
// (through the toolkit's event loop), and the pump runs then, but never
// sooner than 100 ms after its last run, so it looks at the queue at most
// ten times a second. The other threads this class starts are
// server_thread, which runs starten() and ends by itself, and the reader
// thread of firewall_wache_ (Windows' firewall for the networks the station
// serves), which reaches the window through the same queue and is never
// waited for (see FirewallWache).
//
// Ownership: the controller owns the window (root), the queue, the server,
// server_thread and the firewall watch. programm_beenden() stops the
// server and destroys the window, which ends the event loop; the
// destructor then joins server_thread before the server is destroyed, and
// the server's destructor joins its own threads (each ends within about a
// second after the stop). The watch goes before the queue, and from then
// on its reader posts nothing.
class TARVOKSelbsttestGUI : public QObject {
    Q_OBJECT

public:
    // Takes over root. The protocol folder has been created at start-up.
    // uhr times the diagnosis' lines; firewall_leser reads Windows' side
    // for them (none: nothing is read).
    TARVOKSelbsttestGUI(QWidget* root, std::filesystem::path protokoll_ordner,
                        const ServerFabrik& server_fabrik = echten_server_bauen, Uhr uhr = monotone_sekunden,
                        FirewallLeserFabrik firewall_leser = firewall_leser_des_systems());
    ~TARVOKSelbsttestGUI() override;
    TARVOKSelbsttestGUI(const TARVOKSelbsttestGUI&) = delete;
    TARVOKSelbsttestGUI& operator=(const TARVOKSelbsttestGUI&) = delete;

    void ereignisse_verarbeiten();
    void ereignis_bearbeiten(const Ereignis& ereignis);
    void test_anzeigen(const TARVOKTest& test);
    void status_aktualisieren();
    void test_erfolgreich();
    void neuen_test_starten();
    void oberflaeche_zuruecksetzen();
    void programm_beenden();
    void ergebnis_speichern();
    void protokollordner_oeffnen();

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private:
    // The window's layout, one function for each part (oberflaeche.cpp).
    void oberflaeche_erstellen();
    void kopf_erstellen(QVBoxLayout* haupt);
    QGroupBox* verbindung_erstellen();
    QGroupBox* geraet_erstellen();
    QGroupBox* pruefschritte_erstellen();
    QGroupBox* naechster_schritt_erstellen();
    QHBoxLayout* knoepfe_erstellen();
    // The queue's wake-up, on the window's thread.
    void pumpe_anstossen();
    void server_bereit_anzeigen(const Ereignis& ereignis);
    void serverdetails_anzeigen(const Ereignis& ereignis);
    void serverfehler_anzeigen(const Ereignis& ereignis);
    // The status line: a start failure shown, else a lost port, else ready
    // once the server said so.
    void serverstatus_zeigen();
    // Shows what the diagnosis says now in beobachtungen_label and
    // bausatz_label, and tells the firewall's watch what to read. Where the
    // lines may change later by time alone, diagnose_uhr_ comes back then.
    void diagnose_zeigen();
    void diagnose_spaeter(double um);
    void alle_marken_offen();
    // Shows a modal box; false if the program was ended while it was open,
    // so the caller must not touch the window any more.
    bool box_zeigen(QMessageBox::Icon art, const QString& titel, const QString& text);

    QPointer<QWidget> root;
    EreignisQueue ereignis_queue;
    std::unique_ptr<TARVOKSelbsttestServer> server;
    std::optional<TARVOKTest> aktiver_test;
    bool ergebnis_gespeichert = false;
    std::map<std::string, Textvariable<QLabel>, std::less<>> status_variablen;
    std::thread server_thread;
    QLabel* serverstatus_label = nullptr;
    QLabel* serverdetails_label = nullptr;
    QLabel* beobachtungen_label = nullptr;
    QLabel* mac_label = nullptr;
    QLabel* ip_label = nullptr;
    Textvariable<QLineEdit> geraetenummer_var;
    QLineEdit* geraetenummer_entry = nullptr;
    QLabel* hinweis_label = nullptr;
    QLabel* bausatz_label = nullptr;
    QPushButton* neuer_test_button = nullptr;
    QPushButton* protokoll_button = nullptr;
    QPushButton* beenden_button = nullptr;

    std::filesystem::path protokoll_ordner_;
    QTimer pumpe_;
    QTimer diagnose_uhr_;
    SchreibmarkenRuhe schreibmarke_;
    bool pumpe_laeuft_ = false;
    std::chrono::steady_clock::time_point letzter_lauf_;
    // Whether the status line already shows a start failure; see
    // server_bereit_anzeigen.
    bool serverfehler_gezeigt_ = false;
    bool server_bereit_ = false;
    bool beendet_ = false;

    Uhr uhr_;
    Diagnose diagnose_;
    // Last, so that it goes first: before the queue it posts into.
    FirewallWache firewall_wache_;
};

} // namespace tarvok
