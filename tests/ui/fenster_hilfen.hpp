#pragma once

#include "model/ereignis_queue.hpp"
#include "model/tarvok_test.hpp"
#include "server/selbsttest_server.hpp"
#include "ui/selbsttest_gui.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Failures show the text, not its UTF-16 code units.
inline void PrintTo(const QString& text, std::ostream* aus) { *aus << '"' << text.toStdString() << '"'; }

namespace tarvok::testfenster {

// How long a test waits for what the window must do soon. Only a failure
// waits this long; under wine on a busy machine a box can take seconds.
inline constexpr int WARTEGRENZE_MS = 30000;

// What the window did to its server; outlives the server.
struct ServerBeobachtung {
    std::atomic<int> starts{0};
    std::atomic<int> stopps{0};
};

// A server that opens no sockets: starten() only counts, and events are put
// into the window's queue by the test itself.
class StummerServer : public TARVOKSelbsttestServer {
public:
    StummerServer(EreignisQueue& queue, std::shared_ptr<ServerBeobachtung> beobachtung)
        : TARVOKSelbsttestServer(queue), beobachtung_(std::move(beobachtung)) {}
    void starten() noexcept override { ++beobachtung_->starts; }
    void stoppen() override {
        ++beobachtung_->stopps;
        TARVOKSelbsttestServer::stoppen();
    }

private:
    std::shared_ptr<ServerBeobachtung> beobachtung_;
};

// A box the window showed.
struct GezeigteBox {
    QMessageBox::Icon art;
    QString titel;
    QString text;
};

// Watches for modal boxes and closes each one; `waehrend` runs while the box
// is still open (it may wait and look at the window).
class BoxWaechter {
public:
    explicit BoxWaechter(std::function<void(const GezeigteBox&)> waehrend = {});
    std::vector<GezeigteBox> boxen;

private:
    void pruefen();
    std::function<void(const GezeigteBox&)> waehrend_;
    QTimer timer_;
};

TARVOKTest neuer_test(const std::string& mac = "AA:BB:CC:DD:EE:01", const std::string& ip = "10.77.0.2");
TARVOKTest vollstaendiger_test(const std::string& mac = "AA:BB:CC:DD:EE:01", const std::string& ip = "10.77.0.2");

QString q(const char* utf8);

// One window with a silent server, a protocol folder of its own and a clock
// that moves only when the test sets it.
class FensterTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // What the window reads of Windows' firewall: nothing, unless a test
    // gives a stand-in.
    virtual FirewallLeserFabrik firewall_leser() { return {}; }

    void senden(Ereignis e) { queue_->einreihen(std::move(e)); }
    // Puts a marker behind everything sent so far and waits until the pump
    // has reached it (it only changes the details line).
    void abwarten();
    // Sets the clock, lets the pump run and returns the line of what the
    // station sees.
    QString beobachtungen_um(double uhrzeit);

    QLabel* label(const char* name) const;
    QString labeltext(const char* name) const { return label(name)->text(); }
    QString marke(const std::string& schluessel) const;
    QLineEdit* eingabe() const;
    QPushButton* knopf(const char* name) const;
    std::string csv_inhalt() const;

    std::filesystem::path ordner_;
    QPointer<QWidget> fenster_;
    std::unique_ptr<TARVOKSelbsttestGUI> gui_;
    std::shared_ptr<ServerBeobachtung> beobachtung_ = std::make_shared<ServerBeobachtung>();
    StummerServer* server_ = nullptr;
    EreignisQueue* queue_ = nullptr;
    int marken_ = 0;
    double uhr_ = 1000.0; // read on the window's thread, which is the test's
};

} // namespace tarvok::testfenster
