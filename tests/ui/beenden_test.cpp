// A termination request from the system ends the program like
// "Programm beenden".

#include "fenster_hilfen.hpp"

#include "ui/beenden_anbindung.hpp"

#include <QApplication>
#include <QtTest/QTest>

#include <csignal>
#include <string>

#ifdef _WIN32
#  include "platform/windows_kopf.hpp"
#endif

namespace tarvok::testfenster {
namespace {

#ifndef _WIN32

class BeendenAnbindungTest : public FensterTest, public ::testing::WithParamInterface<int> {};

TEST_P(BeendenAnbindungTest, SignalStopptDenServerUndSchliesstDasFenster) {
    const BeendenAnbindung anbindung(*gui_);
    ASSERT_EQ(::raise(GetParam()), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fenster_.isNull(); }, WARTEGRENZE_MS));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return fenster_.isNull(); }, WARTEGRENZE_MS));
    EXPECT_TRUE(box_offen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(beobachtung_->stopps, 1);
}

INSTANTIATE_TEST_SUITE_P(Signale, BeendenAnbindungTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

TEST_F(FensterTest, SignalNachDemBeendenAendertNichtsMehr) {
    const BeendenAnbindung anbindung(*gui_);
    QTest::mouseClick(knopf("beenden_button"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fenster_.isNull(); }, WARTEGRENZE_MS));
    ASSERT_EQ(::raise(SIGTERM), 0);
    QTest::qWait(100);
    EXPECT_EQ(beobachtung_->stopps, 1);
}

#else

// Windows ends a GUI program's session with WM_ENDSESSION to its windows;
// the toolkit's event loop shows every message of the thread to the native
// filter, which stops the program before the system ends the process. A
// logoff that another program cancelled comes with FALSE and changes
// nothing.
struct Sitzungsende {
    const char* name;
    WPARAM beendet;
    bool fenster_zu;
};

class SitzungsendeTest : public FensterTest, public ::testing::WithParamInterface<Sitzungsende> {};

TEST_P(SitzungsendeTest, BeendetDasProgrammNurWennDieSitzungWirklichEndet) {
    const BeendenAnbindung anbindung(*gui_);
    ASSERT_TRUE(::PostThreadMessageW(::GetCurrentThreadId(), WM_ENDSESSION, GetParam().beendet, ENDSESSION_LOGOFF));
    if (GetParam().fenster_zu) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return fenster_.isNull(); }, WARTEGRENZE_MS));
        EXPECT_EQ(beobachtung_->stopps, 1);
    } else {
        QTest::qWait(300);
        EXPECT_FALSE(fenster_.isNull());
        EXPECT_EQ(beobachtung_->stopps, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Abmelden, SitzungsendeTest,
                         ::testing::Values(Sitzungsende{"beendet", TRUE, true},
                                           Sitzungsende{"abgebrochen", FALSE, false}),
                         [](const auto& fall) { return std::string(fall.param.name); });

#endif

} // namespace
} // namespace tarvok::testfenster
