#include "fenster_hilfen.hpp"

#include "ui/protokoll.hpp"

#include <QApplication>
#include <QtTest/QTest>

#include <fstream>
#include <random>
#include <sstream>

namespace tarvok::testfenster {

BoxWaechter::BoxWaechter(std::function<void(const GezeigteBox&)> waehrend) : waehrend_(std::move(waehrend)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { pruefen(); });
    timer_.start();
}

void BoxWaechter::pruefen() {
    const QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
        return;
    }
    timer_.stop();
    boxen.push_back({box->icon(), box->windowTitle(), box->text()});
    if (waehrend_) {
        waehrend_(boxen.back());
    }
    if (box) {
        box->done(QMessageBox::Ok);
    }
    timer_.start();
}

TARVOKTest neuer_test(const std::string& mac, const std::string& ip) { return TARVOKTest{.mac = mac, .ip = ip}; }

TARVOKTest vollstaendiger_test(const std::string& mac, const std::string& ip) {
    TARVOKTest t = neuer_test(mac, ip);
    t.stop_ok = true;
    t.funktionen = {0, 1, 2, 3, 4, 8, 12, 16};
    t.richtung_gewechselt = true;
    t.richtung_zurueck = true;
    t.geschwindigkeit_126 = true;
    t.geschwindigkeit_zurueck_0 = true;
    t.reset_ok = true;
    t.erfolg_gemeldet = true;
    return t;
}

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

void FensterTest::SetUp() {
    std::random_device zufall;
    ordner_ = std::filesystem::temp_directory_path() / ("tarvok_fenster_" + std::to_string(zufall()));
    std::filesystem::create_directories(ordner_);
    fenster_ = new QWidget;
    gui_ = std::make_unique<TARVOKSelbsttestGUI>(
        fenster_, ordner_,
        [this](EreignisQueue& queue) {
            queue_ = &queue;
            auto server = std::make_unique<StummerServer>(queue, beobachtung_);
            server_ = server.get();
            return server;
        },
        [this] { return uhr_; }, firewall_leser());
    fenster_->show();
}

void FensterTest::TearDown() {
    gui_.reset();
    std::filesystem::remove_all(ordner_);
}

void FensterTest::abwarten() {
    const std::string marke = "marke-" + std::to_string(++marken_);
    senden({.art = ereignisart::SERVER_BEREIT, .ip = marke, .tcp_port = 1, .udp_port = 2});
    ASSERT_TRUE(QTest::qWaitFor([&] { return fenster_ && labeltext("serverdetails_label").contains(q(marke.c_str())); },
                                WARTEGRENZE_MS));
}

QString FensterTest::beobachtungen_um(double uhrzeit) {
    uhr_ = uhrzeit;
    abwarten();
    return labeltext("beobachtungen_label");
}

QLabel* FensterTest::label(const char* name) const {
    auto* l = fenster_->findChild<QLabel*>(QString::fromLatin1(name));
    EXPECT_NE(l, nullptr) << name;
    return l;
}

QString FensterTest::marke(const std::string& schluessel) const {
    return labeltext(("marke_" + schluessel).c_str());
}

QLineEdit* FensterTest::eingabe() const {
    return fenster_->findChild<QLineEdit*>(QStringLiteral("geraetenummer_entry"));
}

QPushButton* FensterTest::knopf(const char* name) const {
    return fenster_->findChild<QPushButton*>(QString::fromLatin1(name));
}

std::string FensterTest::csv_inhalt() const {
    std::ifstream datei(csv_datei(ordner_), std::ios::binary);
    std::ostringstream inhalt;
    inhalt << datei.rdbuf();
    return inhalt.str();
}

} // namespace tarvok::testfenster
