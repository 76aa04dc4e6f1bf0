// A termination request from the system ends the program like
// "Programm beenden".

#include "fenster_hilfen.hpp"

#include "ui/beenden_anbindung.hpp"

#include <QApplication>
#include <QtTest/QTest>

#include <csignal>

namespace tarvok::testfenster {
namespace {

class BeendenAnbindungTest : public FensterTest, public ::testing::WithParamInterface<int> {};

TEST_P(BeendenAnbindungTest, SignalStopptDenServerUndSchliesstDasFenster) {
    const BeendenAnbindung anbindung(*gui_);
    ASSERT_EQ(::raise(GetParam()), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fenster_.isNull(); }, 5000));
    EXPECT_EQ(beobachtung_->stopps, 1);
}

// A box holds up the pump, not the stop: the box goes with the window, and
// its handler touches nothing afterwards.
TEST_P(BeendenAnbindungTest, SignalWaehrendEinerBoxBeendetAuchDieBox) {
    const BeendenAnbindung anbindung(*gui_);
    bool box_offen = false;
    QTimer ausloeser;
    ausloeser.setInterval(5);
    QObject::connect(&ausloeser, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != nullptr && !box_offen) {
            box_offen = true;
            ::raise(GetParam());
        }
    });
    ausloeser.start();
    senden({.art = ereignisart::SERVER_FEHLER, .fehler = "kaputt"});
    senden({.art = ereignisart::TEST_GESTARTET, .test = neuer_test()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return fenster_.isNull(); }, 5000));
    EXPECT_TRUE(box_offen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(beobachtung_->stopps, 1);
}

INSTANTIATE_TEST_SUITE_P(Signale, BeendenAnbindungTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

TEST_F(FensterTest, SignalNachDemBeendenAendertNichtsMehr) {
    const BeendenAnbindung anbindung(*gui_);
    QTest::mouseClick(knopf("beenden_button"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fenster_.isNull(); }, 5000));
    ASSERT_EQ(::raise(SIGTERM), 0);
    QTest::qWait(100);
    EXPECT_EQ(beobachtung_->stopps, 1);
}

} // namespace
} // namespace tarvok::testfenster
