// The window shows each of its texts whole, at every window size, maximised
// or not, and at every display scale: no text is cut off by its own box, by
// the group around it, by the window's edge or by the screen's, and none
// covers another.
//
// Each case gets a QApplication of its own on an offscreen screen of the
// case's size, since a display's scale is fixed when the application starts.
// The scale is given as Windows gives it, as the screen's logical DPI (144
// for 150 %), so the window is laid out in device-independent pixels at the
// sizes of the table.

#include "fenster_hilfen.hpp"

#include "model/ereignis.hpp"
#include "model/konfiguration.hpp"
#include "ui/pruefschritte.hpp"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QScreen>
#include <QSet>
#include <QTemporaryFile>
#include <QtTest/QTest>

#include <gmock/gmock.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace tarvok::testfenster {
namespace {

using ::testing::IsEmpty;

constexpr int HINWEIS_UMBRUCH = 760;
constexpr int SCHRITTTEXT_UMBRUCH = 330;

struct Fall {
    QSize groesse; // in device-independent pixels
    bool maximiert;
    double skala;
    // The size in points that the toolkit's font is given while the window
    // is open, as when the operator turns up the system's text size; 0: it
    // keeps the platform's.
    int punkte;
};

std::string fallname(const Fall& f) {
    return std::to_string(f.groesse.width()) + "x" + std::to_string(f.groesse.height()) +
           (f.maximiert ? "_maximiert_" : "_normal_") + std::to_string(std::lround(f.skala * 100)) +
           (f.punkte > 0 ? "_schrift" + std::to_string(f.punkte) : "");
}

void PrintTo(const Fall& f, std::ostream* aus) { *aus << fallname(f); }

// Every size, maximised and not, at every scale.
std::vector<Fall> faelle(const std::vector<QSize>& groessen, int punkte) {
    std::vector<Fall> alle;
    for (const QSize& groesse : groessen) {
        for (const bool maximiert : {false, true}) {
            for (const double skala : {1.0, 1.5, 2.0}) {
                alle.push_back({groesse, maximiert, skala, punkte});
            }
        }
    }
    return alle;
}

std::string rechteck(const QRect& r) {
    std::ostringstream s;
    s << r.width() << "x" << r.height() << "+" << r.x() << "+" << r.y();
    return s.str();
}

std::string name(const QWidget* w) {
    QString text;
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        text = l->text();
    } else if (const auto* k = qobject_cast<const QAbstractButton*>(w)) {
        text = k->text();
    } else if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
        text = g->title();
    }
    const std::string objekt = w->objectName().isEmpty() ? "" : " " + w->objectName().toStdString();
    return w->metaObject()->className() + objekt + " '" + text.toStdString() + "'";
}

QRect im_fenster(const QWidget* w, const QWidget* fenster) { return {w->mapTo(fenster, QPoint(0, 0)), w->size()}; }

// What a widget's text needs, against what it has: a label's text at the
// width the label wraps it at, measured with the font it is drawn in; for
// buttons and the entry field what their style needs around a line of text.
// An empty label has nothing to show.
std::string zu_klein(const QWidget* w) {
    QSize hat = w->size();
    QSize braucht = w->minimumSizeHint();
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().isEmpty()) {
            return {};
        }
        hat = l->contentsRect().size();
        const int breite = l->wordWrap() ? hat.width() : QWIDGETSIZE_MAX;
        const int art = Qt::AlignLeft | Qt::AlignTop | (l->wordWrap() ? Qt::TextWordWrap : 0);
        braucht = l->fontMetrics().boundingRect(QRect(0, 0, breite, QWIDGETSIZE_MAX), art, l->text()).size();
    } else if (const auto* k = qobject_cast<const QAbstractButton*>(w)) {
        braucht = k->sizeHint();
    }
    if (hat.width() >= braucht.width() && hat.height() >= braucht.height()) {
        return {};
    }
    std::ostringstream s;
    s << name(w) << " has " << hat.width() << "x" << hat.height() << ", needs " << braucht.width() << "x"
      << braucht.height();
    return s.str();
}

// Every fault that keeps a text of the window from being seen whole.
std::vector<std::string> verdeckte_texte(const QWidget* fenster) {
    std::vector<const QWidget*> teile;
    for (const QWidget* w : fenster->findChildren<QWidget*>()) {
        const bool mit_text = qobject_cast<const QLabel*>(w) != nullptr ||
                              qobject_cast<const QAbstractButton*>(w) != nullptr ||
                              qobject_cast<const QLineEdit*>(w) != nullptr || qobject_cast<const QGroupBox*>(w) != nullptr;
        if (mit_text && w->isVisibleTo(fenster)) {
            teile.push_back(w);
        }
    }
    const QRect bildschirm = fenster->screen()->availableGeometry();
    std::vector<std::string> fehler;
    for (const QWidget* w : teile) {
        if (qobject_cast<const QGroupBox*>(w) == nullptr) {
            if (std::string befund = zu_klein(w); !befund.empty()) {
                fehler.push_back(std::move(befund));
            }
        }
        const QRect ort = im_fenster(w, fenster);
        for (const QWidget* um = w->parentWidget(); um != nullptr; um = um == fenster ? nullptr : um->parentWidget()) {
            const QRect innen = um->contentsRect().translated(um == fenster ? QPoint() : um->mapTo(fenster, QPoint()));
            if (!innen.contains(ort)) {
                fehler.push_back(name(w) + " at " + rechteck(ort) + " sticks out of " + name(um) + ", inside " +
                                 rechteck(innen));
            }
        }
        if (const QRect global(w->mapToGlobal(QPoint(0, 0)), w->size()); !bildschirm.contains(global)) {
            fehler.push_back(name(w) + " at " + rechteck(global) + " is off the screen " + rechteck(bildschirm));
        }
    }
    for (std::size_t i = 0; i < teile.size(); ++i) {
        for (std::size_t j = i + 1; j < teile.size(); ++j) {
            const QWidget* a = teile[i];
            const QWidget* b = teile[j];
            if (!a->isAncestorOf(b) && !b->isAncestorOf(a) &&
                im_fenster(a, fenster).intersects(im_fenster(b, fenster))) {
                fehler.push_back(name(a) + " at " + rechteck(im_fenster(a, fenster)) + " overlaps " + name(b) + " at " +
                                 rechteck(im_fenster(b, fenster)));
            }
        }
    }
    return fehler;
}

// Lays the window out as the event loop does after a text has changed, but
// at once: each group's layout first, since what a group needs is what the
// window's layout works with, then the window's.
void auslegen(QWidget* fenster) {
    QCoreApplication::sendPostedEvents();
    for (QWidget* w : fenster->findChildren<QWidget*>()) {
        if (w->layout() != nullptr) {
            w->layout()->activate();
        }
    }
    fenster->layout()->activate();
}

Ereignis mit_test(const char* art, const TARVOKTest& test) { return {.art = art, .test = test}; }

// Events that lead the hint through every text it can show, and the server
// and device lines through theirs: a start failure, the waiting hint, a test
// from the first to the last item with the hint on another kit in between,
// the success, the reset. The addresses are as long as they can be.
std::vector<Ereignis> durch_alle_texte() {
    TARVOKTest t = neuer_test("AA:BB:CC:DD:EE:01", "192.168.178.100");
    std::vector<Ereignis> folge = {
        {.art = ereignisart::SERVER_FEHLER, .fehler = "[Errno 98] Address already in use"},
        {.art = ereignisart::SERVER_BEREIT, .ip = "192.168.178.200", .tcp_port = 12090, .udp_port = 51289},
        mit_test(ereignisart::TEST_GESTARTET, t),
        {.art = ereignisart::WEITERES_GERAET},
    };
    t.stop_ok = true;
    folge.push_back(mit_test(ereignisart::TEST_AKTUALISIERT, t));
    for (const int funktion : ERFORDERLICHE_FUNKTIONEN) {
        t.funktionen.insert(funktion);
        folge.push_back(mit_test(ereignisart::TEST_AKTUALISIERT, t));
    }
    t.richtung_gewechselt = true;
    t.richtung_zurueck = true;
    folge.push_back(mit_test(ereignisart::TEST_AKTUALISIERT, t));
    t.geschwindigkeit_126 = true;
    folge.push_back(mit_test(ereignisart::TEST_AKTUALISIERT, t));
    t.geschwindigkeit_zurueck_0 = true;
    folge.push_back(mit_test(ereignisart::TEST_AKTUALISIERT, t));
    t.reset_ok = true;
    t.erfolg_gemeldet = true;
    folge.push_back(mit_test(ereignisart::TEST_ERFOLGREICH, t));
    folge.push_back({.art = ereignisart::TEST_ZURUECKGESETZT});
    return folge;
}

class FensterGroesse : public FensterTest, public ::testing::WithParamInterface<Fall> {
protected:
    void SetUp() override {
        const Fall& fall = GetParam();
        bildschirm_anlegen(fall.groesse * fall.skala, static_cast<int>(std::lround(96 * fall.skala)));
        // Qt splits the platform argument at colons, so the file goes by a
        // path relative to here: a Windows one would bring its drive's colon.
        // It lies here too, since on another drive (as the temporary folder
        // under wine, C: beside the build's Z:) no relative path leads to it.
        const QString datei = QDir::current().relativeFilePath(konfiguration_.fileName());
        argumente_ = {"oberflaeche_test", "-platform", "offscreen:configfile=" + datei.toStdString()};
        for (std::string& a : argumente_) {
            argv_.push_back(a.data());
        }
        argc_ = static_cast<int>(argv_.size());
        app_ = std::make_unique<QApplication>(argc_, argv_.data());
        FensterTest::SetUp();
        // Without a font the toolkit draws every character as a box of the
        // font's height, and no size measured here means anything. So it
        // is under wine: Qt's offscreen platform for Windows reads its fonts
        // with FreeType from QT_QPA_FONTDIR or Qt's own folder, and finds
        // none there even when given a folder of them.
        if (QFontDatabase::families().isEmpty()) {
            GTEST_SKIP() << "no fonts for the offscreen platform";
        }
    }

    void TearDown() override {
        FensterTest::TearDown();
        app_.reset();
    }

    // One screen of the given size in pixels, at the given logical DPI, and
    // windows without a frame, so a maximised one is as large as the screen.
    void bildschirm_anlegen(QSize pixel, int dpi) {
        const QJsonObject bildschirm{{"name", "bildschirm"},     {"x", 0},           {"y", 0},
                                     {"width", pixel.width()},   {"height", pixel.height()},
                                     {"logicalDpi", dpi},        {"logicalBaseDpi", 96}};
        const QJsonObject konfiguration{{"windowFrameMargins", false}, {"screens", QJsonArray{bildschirm}}};
        ASSERT_TRUE(konfiguration_.open());
        konfiguration_.write(QJsonDocument(konfiguration).toJson());
        konfiguration_.close();
    }

    // Shows the window at the case's size and scale, with its font.
    void fenster_zeigen() {
        const Fall& fall = GetParam();
        if (fall.maximiert) {
            fenster_->showMaximized();
        } else {
            fenster_->resize(fall.groesse);
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fenster_));
        ASSERT_TRUE(QTest::qWaitFor([&] { return fenster_->size() == fall.groesse; }, 5000))
            << fenster_->width() << "x" << fenster_->height();
        ASSERT_EQ(fenster_->isMaximized(), fall.maximiert);
        ASSERT_DOUBLE_EQ(fenster_->devicePixelRatioF(), fall.skala);
        if (fall.punkte > 0) {
            QFont schrift = QApplication::font();
            schrift.setPointSize(fall.punkte);
            QApplication::setFont(schrift);
        }
    }

    QTemporaryFile konfiguration_{QDir::current().filePath(QStringLiteral("tarvok_bildschirm_XXXXXX.json"))};
    std::vector<std::string> argumente_;
    std::vector<char*> argv_;
    int argc_ = 0;
    std::unique_ptr<QApplication> app_;
};

TEST_P(FensterGroesse, JederTextIstGanzZuSehen) {
    BoxWaechter waechter;
    fenster_zeigen();

    QLabel* hinweis = label("hinweis_label");
    std::vector<QLabel*> schritttexte;
    for (const QGroupBox* gruppe : fenster_->findChildren<QGroupBox*>()) {
        if (gruppe->title() == q("Prüfschritte")) {
            for (QLabel* l : gruppe->findChildren<QLabel*>()) {
                if (!l->objectName().startsWith(QStringLiteral("marke_"))) {
                    schritttexte.push_back(l);
                }
            }
        }
    }
    ASSERT_EQ(schritttexte.size(), PRUEFSCHRITTE.size());

    const auto pruefen = [&] {
        auslegen(fenster_);
        SCOPED_TRACE("hint: " + hinweis->text().toStdString());
        EXPECT_THAT(verdeckte_texte(fenster_), IsEmpty());
        EXPECT_LE(hinweis->width(), HINWEIS_UMBRUCH);
        for (const QLabel* l : schritttexte) {
            EXPECT_LE(l->width(), SCHRITTTEXT_UMBRUCH) << l->text().toStdString();
        }
    };
    pruefen();
    QSet<QString> hinweise{hinweis->text()};
    for (const Ereignis& e : durch_alle_texte()) {
        gui_->ereignis_bearbeiten(e);
        pruefen();
        hinweise.insert(hinweis->text());
    }
    // The first one, waiting, STOP, another kit, eight function keys, the
    // direction, the speed up and back, C and STOP, success, the next one.
    EXPECT_EQ(hinweise.size(), 18);
    EXPECT_EQ(waechter.boxen.size(), 2U); // the server failure and the success
}

// Counts with the longest addresses there are, each with two more before
// them ("a, b und weiteren").
Absender viele_absender() {
    Absender a;
    for (const char* adresse : {"192.168.178.101", "192.168.178.102", "192.168.178.103"}) {
        a.merken(adresse);
    }
    return a;
}

Beobachtungen lange_beobachtungen() {
    Beobachtungen b;
    Zaehlung& z = b.seit_start;
    z.anmeldungen = z.ohne_mac = z.ohne_produktwort = z.dnssd_anfragen = z.verbindungen = z.fremde_aktionen = 1234567;
    z.anmeldung_von = z.unbrauchbar_von = z.anfrage_von = z.verbindung_von = z.fremde_von = viele_absender();
    b.schnittstellen = {"192.168.178.200", "172.16.254.201", "10.254.254.202"};
    b.dienstname = "TARVOK-Selbsttest (2)";
    return b;
}

Ereignis gesehen(const Beobachtungen& b) {
    return {.art = ereignisart::BEOBACHTUNGEN, .beobachtungen = std::make_shared<const Beobachtungen>(b)};
}

// The line of what the station sees at its longest: every count with its
// addresses, then each kind of sentence, the longest last (nothing since
// the last test, with the PC's addresses). It makes the window taller, and
// the window is never smaller than its content: on a screen of 820 x 620,
// which the rest of the window fills already, it would reach below the
// screen, so it is checked on the larger ones.
class BeobachtungszeileGroesse : public FensterGroesse {};

TEST_P(BeobachtungszeileGroesse, IstGanzZuSehen) {
    fenster_zeigen();
    QLabel* zeile = label("beobachtungen_label");
    const auto zeigen = [&](const Ereignis& e, const char* satz) {
        senden(e);
        gui_->ereignisse_verarbeiten();
        uhr_ += 30; // past the quiet time, and the line may change again
        gui_->ereignisse_verarbeiten();
        auslegen(fenster_);
        SCOPED_TRACE("line: " + zeile->text().toStdString());
        EXPECT_TRUE(zeile->text().contains(q(satz))) << satz;
        EXPECT_THAT(verdeckte_texte(fenster_), IsEmpty());
        EXPECT_LE(zeile->width(), HINWEIS_UMBRUCH);
    };
    senden({.art = ereignisart::SERVER_BEREIT, .ip = "192.168.178.200", .tcp_port = 12090, .udp_port = 51289});

    Beobachtungen b = lange_beobachtungen();
    b.seit_testbeginn = b.seit_start;
    b.seit_testbeginn.anmeldungen = 0;
    zeigen(gesehen(b), "als Anmeldung zählt nur eines mit MAC-Adresse und dem Wort „TARVOK“.");
    senden(mit_test(ereignisart::TEST_GESTARTET, neuer_test("AA:BB:CC:DD:EE:01", "192.168.178.100")));
    zeigen(gesehen(b), "für den Test zählen nur die des angemeldeten TARVOK (192.168.178.100).");
    b.seit_testbeginn = {};
    zeigen(gesehen(b), "dieser PC ist als „TARVOK-Selbsttest (2)“ zu finden.");
    senden({.art = ereignisart::TEST_ZURUECKGESETZT});
    zeigen(gesehen(b), "Seit dem letzten Test ist nichts angekommen.");
}

std::string testname(const ::testing::TestParamInfo<Fall>& info) { return fallname(info.param); }

INSTANTIATE_TEST_SUITE_P(Groessen, BeobachtungszeileGroesse,
                         ::testing::ValuesIn(faelle({{900, 700}, {1024, 768}, {1280, 800}, {1920, 1080}}, 0)), testname);
INSTANTIATE_TEST_SUITE_P(GroessereSchrift, BeobachtungszeileGroesse,
                         ::testing::ValuesIn(faelle({{1024, 768}, {1920, 1080}}, 12)), testname);

INSTANTIATE_TEST_SUITE_P(Groessen, FensterGroesse,
                         ::testing::ValuesIn(faelle({{820, 620}, {900, 700}, {1024, 768}, {1280, 800}, {1920, 1080}}, 0)),
                         testname);

// At 12 points the longest check-item texts need two lines at 330 px; the
// window needs more height then than the smaller sizes give.
INSTANTIATE_TEST_SUITE_P(GroessereSchrift, FensterGroesse, ::testing::ValuesIn(faelle({{1024, 768}, {1920, 1080}}, 12)),
                         testname);

} // namespace
} // namespace tarvok::testfenster
