// The window shows each of its texts whole, at every window size, maximised
// or not, and at every display scale: no text is cut off by its own box, by
// the group around it, by the window's edge or by the screen's, and none
// covers another. Where the screen's work area is smaller than what the
// content needs, as on a laptop at 125 %, the window stays within it and
// every text and button can be scrolled into view; on the ordinary sizes no
// scroll bar shows.
//
// Each case gets a QApplication of its own on an offscreen screen of the
// case's size (and a second one where the window changes screens), since a
// display's scale is fixed when the application starts.
// The scale is given as Windows gives it, as the screen's logical DPI (144
// for 150 %), so the window is laid out in device-independent pixels at the
// sizes of the table.

#include "fenster_hilfen.hpp"
#include "../diagnose/firewall_testdaten.hpp"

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
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryFile>
#include <QtTest/QTest>

#include <gmock/gmock.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tarvok::testfenster {
namespace {

using ::testing::IsEmpty;

constexpr int HINWEIS_UMBRUCH = 760;
constexpr int SCHRITTTEXT_UMBRUCH = 330;
constexpr QSize GROESSE{900, 700};
constexpr QSize MINDESTGROESSE{820, 620};

// The scroll bars a window may show.
enum class Rollbalken {
    keine,     // the screen holds all of the content
    senkrecht, // the content is taller than the screen, but not wider
    beide,     // beside a vertical scroll bar the content is wider, too
};

// How the window is shown on its screen.
enum class Zustand {
    normal,    // as large as the screen
    maximiert,
    kleinst,   // as small as it lets itself be made
};

struct Fall {
    QSize groesse; // of the screen, in device-independent pixels
    Zustand zustand;
    double skala;
    // The size in points that the toolkit's font is given while the window
    // is open, as when the operator turns up the system's text size; 0: it
    // keeps the platform's.
    int punkte;
    Rollbalken rollbalken;
};

std::string fallname(const Fall& f) {
    return std::to_string(f.groesse.width()) + "x" + std::to_string(f.groesse.height()) +
           (f.zustand == Zustand::normal      ? "_normal_"
            : f.zustand == Zustand::maximiert ? "_maximiert_"
                                              : "_kleinst_") +
           std::to_string(std::lround(f.skala * 100)) +
           (f.punkte > 0 ? "_schrift" + std::to_string(f.punkte) : "");
}

void PrintTo(const Fall& f, std::ostream* aus) { *aus << fallname(f); }

const std::vector<Zustand> JEDER_ZUSTAND = {Zustand::normal, Zustand::maximiert, Zustand::kleinst};

// Every size, shown in each of the ways given, at every scale.
std::vector<Fall> faelle(const std::vector<QSize>& groessen, int punkte, Rollbalken rollbalken,
                         const std::vector<Zustand>& zustaende = {Zustand::normal, Zustand::maximiert}) {
    std::vector<Fall> alle;
    for (const QSize& groesse : groessen) {
        for (const Zustand zustand : zustaende) {
            for (const double skala : {1.0, 1.5, 2.0}) {
                alle.push_back({groesse, zustand, skala, punkte, rollbalken});
            }
        }
    }
    return alle;
}

std::vector<Fall> und(std::vector<Fall> a, const std::vector<Fall>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The sizes: the window's minimum, where a two-line hint makes the content
// taller than the screen and, beside the vertical scroll bar, wider; the
// ordinary screens, which hold all of the content, and on one of them the
// window as small as it goes, which is then as large as its content; and
// the work areas of laptops whose taskbar leaves less height than the
// content needs: 1366 x 768 at 125 % (1093 x 614, less the taskbar) and
// 1920 x 1080 at 175 %.
const std::vector<Fall> MINDESTENS = faelle({MINDESTGROESSE}, 0, Rollbalken::beide);
const std::vector<Fall> GEWOEHNLICH =
    und(faelle({GROESSE, {1024, 768}, {1280, 800}, {1920, 1080}}, 0, Rollbalken::keine),
        faelle({{1920, 1080}}, 0, Rollbalken::keine, {Zustand::kleinst}));
const std::vector<Fall> KLEINE_ARBEITSFLAECHE =
    faelle({{1093, 580}, {1097, 617}}, 0, Rollbalken::senkrecht, JEDER_ZUSTAND);

std::string rechteck(const QRect& r) {
    std::ostringstream s;
    s << r.width() << "x" << r.height() << "+" << r.x() << "+" << r.y();
    return s.str();
}

std::string name(const QWidget* w) {
    if (w == nullptr) {
        return "no widget";
    }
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

// Scrolls the content, as far as the scroll bars go, until w is in view.
void hinrollen(QScrollArea* bereich, const QWidget* w) {
    const QRect r(w->mapTo(bereich->widget(), QPoint(0, 0)), w->size());
    bereich->ensureVisible(r.left() + r.width() / 2, r.top() + r.height() / 2, (r.width() + 1) / 2,
                           (r.height() + 1) / 2);
}

// Every fault that keeps a text of the window from being seen whole, if need
// be once the content is scrolled to it.
std::vector<std::string> verdeckte_texte(QWidget* fenster) {
    QScrollArea* bereich = fenster->findChild<QScrollArea*>();
    const QWidget* inhalt = bereich != nullptr ? bereich->widget() : fenster;
    std::vector<QWidget*> teile;
    for (QWidget* w : fenster->findChildren<QWidget*>()) {
        const bool mit_text = qobject_cast<const QLabel*>(w) != nullptr ||
                              qobject_cast<const QAbstractButton*>(w) != nullptr ||
                              qobject_cast<const QLineEdit*>(w) != nullptr || qobject_cast<const QGroupBox*>(w) != nullptr;
        if (mit_text && w->isVisibleTo(fenster)) {
            teile.push_back(w);
        }
    }
    const QRect bildschirm = fenster->screen()->availableGeometry();
    std::vector<std::string> fehler;
    if (!bildschirm.contains(fenster->frameGeometry())) {
        fehler.push_back("the window at " + rechteck(fenster->frameGeometry()) + " is off the screen " +
                         rechteck(bildschirm));
    }
    // Else the system holds a maximised window larger than the work area.
    if (const QSize mindestens = fenster->minimumSize();
        mindestens.width() > bildschirm.width() || mindestens.height() > bildschirm.height()) {
        fehler.push_back("the window's minimum size " + std::to_string(mindestens.width()) + "x" +
                         std::to_string(mindestens.height()) + " exceeds the screen " + rechteck(bildschirm));
    }
    const QWidget* sichtfeld = bereich != nullptr ? bereich->viewport() : fenster;
    const QRect sichtbar = QRect(sichtfeld->mapToGlobal(QPoint(0, 0)), sichtfeld->size()) & bildschirm;
    for (const QWidget* w : teile) {
        if (qobject_cast<const QGroupBox*>(w) == nullptr) {
            if (std::string befund = zu_klein(w); !befund.empty()) {
                fehler.push_back(std::move(befund));
            }
        }
        // Inside each box around it, up to the content that scrolls.
        const QRect ort = im_fenster(w, fenster);
        for (const QWidget* um = w->parentWidget(); um != nullptr; um = um == inhalt ? nullptr : um->parentWidget()) {
            const QRect innen = um->contentsRect().translated(um == fenster ? QPoint() : um->mapTo(fenster, QPoint()));
            if (!innen.contains(ort)) {
                fehler.push_back(name(w) + " at " + rechteck(ort) + " sticks out of " + name(um) + ", inside " +
                                 rechteck(innen));
            }
        }
    }
    // In view, once scrolled to, and not covered there.
    for (const QWidget* w : teile) {
        if (bereich != nullptr) {
            hinrollen(bereich, w);
        }
        const QRect global(w->mapToGlobal(QPoint(0, 0)), w->size());
        const QWidget* oben = fenster->childAt(fenster->mapFromGlobal(global.center()));
        if (!sichtbar.contains(global)) {
            fehler.push_back(name(w) + " at " + rechteck(global) + " cannot be brought into view, at " +
                             rechteck(sichtbar));
        } else if (oben != w && !w->isAncestorOf(oben)) {
            fehler.push_back(name(w) + " is covered by " + name(oben));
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

// The scroll area's content has what it needs, its scroll bars reach all
// of it and are shown exactly when they are needed, and only those the case
// allows.
std::vector<std::string> rollfehler(const QWidget* fenster, Rollbalken erlaubt) {
    const QScrollArea* bereich = fenster->findChild<QScrollArea*>();
    if (bereich == nullptr) {
        return {};
    }
    const QWidget* inhalt = bereich->widget();
    const QSize braucht(inhalt->minimumSizeHint().width(),
                        std::max(inhalt->minimumSizeHint().height(), inhalt->heightForWidth(inhalt->width())));
    std::vector<std::string> fehler;
    if (inhalt->width() < braucht.width() || inhalt->height() < braucht.height()) {
        fehler.push_back("the content has " + std::to_string(inhalt->width()) + "x" + std::to_string(inhalt->height()) +
                         ", needs " + std::to_string(braucht.width()) + "x" + std::to_string(braucht.height()));
    }
    const struct {
        const QScrollBar* balken;
        int ueberstand; // how far the content reaches past the view
        bool erlaubt;
        const char* art;
    } richtungen[] = {
        {bereich->horizontalScrollBar(), inhalt->width() - bereich->viewport()->width(), erlaubt == Rollbalken::beide,
         "horizontal"},
        {bereich->verticalScrollBar(), inhalt->height() - bereich->viewport()->height(), erlaubt != Rollbalken::keine,
         "vertical"},
    };
    for (const auto& r : richtungen) {
        const std::string art = r.art;
        if (r.balken->minimum() != 0 || r.balken->maximum() != std::max(r.ueberstand, 0)) {
            fehler.push_back("the " + art + " scroll bar goes from " + std::to_string(r.balken->minimum()) + " to " +
                             std::to_string(r.balken->maximum()) + ", the content reaches " +
                             std::to_string(r.ueberstand) + " px past the view");
        }
        if (r.balken->isVisible() != (r.ueberstand > 0)) {
            fehler.push_back("the " + art + " scroll bar is " + (r.balken->isVisible() ? "shown" : "hidden") +
                             ", the content reaches " + std::to_string(r.ueberstand) + " px past the view");
        }
        if (r.balken->isVisible() && !r.erlaubt) {
            fehler.push_back("a " + art + " scroll bar is shown, the content reaches " + std::to_string(r.ueberstand) +
                             " px past the view");
        }
    }
    return fehler;
}

// Lays the window out as the event loop does after a text has changed, but
// at once. A widget whose layout has changed asks its parent by a posted
// event, which is handled only in the next round of posted events: from the
// label's group to the content, the scroll area and the window, then the
// scroll bars that are to be shown or hidden. Ten rounds are more than the
// window's widgets nest deep.
void auslegen() {
    for (int runde = 0; runde < 10; ++runde) {
        QCoreApplication::sendPostedEvents();
    }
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
        bildschirme_anlegen(bildschirme());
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

    struct Bildschirm {
        QSize groesse; // in device-independent pixels
        double skala;
    };

    // The case's screen.
    virtual std::vector<Bildschirm> bildschirme() const { return {{GetParam().groesse, GetParam().skala}}; }

    // The screens side by side, each at the logical DPI of its scale, and
    // windows without a frame, so a maximised one is as large as its screen.
    void bildschirme_anlegen(const std::vector<Bildschirm>& bildschirme) {
        QJsonArray liste;
        int x = 0;
        for (const Bildschirm& b : bildschirme) {
            const QSize pixel = b.groesse * b.skala;
            liste.append(QJsonObject{{"name", "bildschirm" + QString::number(liste.size())},
                                     {"x", x},
                                     {"y", 0},
                                     {"width", pixel.width()},
                                     {"height", pixel.height()},
                                     {"logicalDpi", static_cast<int>(std::lround(96 * b.skala))},
                                     {"logicalBaseDpi", 96}});
            x += pixel.width();
        }
        const QJsonObject konfiguration{{"windowFrameMargins", false}, {"screens", liste}};
        ASSERT_TRUE(konfiguration_.open());
        konfiguration_.write(QJsonDocument(konfiguration).toJson());
        konfiguration_.close();
    }

    // Shows the window at the case's size and scale, with its font.
    void fenster_zeigen() {
        const Fall& fall = GetParam();
        QSize groesse = fall.groesse;
        switch (fall.zustand) {
        case Zustand::normal:
            fenster_->resize(groesse);
            break;
        case Zustand::maximiert:
            fenster_->showMaximized();
            break;
        case Zustand::kleinst:
            groesse = MINDESTGROESSE.boundedTo(fall.groesse);
            fenster_->resize(1, 1);
            break;
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fenster_));
        ASSERT_TRUE(QTest::qWaitFor([&] { return fenster_->size() == groesse; }, WARTEGRENZE_MS))
            << fenster_->width() << "x" << fenster_->height();
        ASSERT_EQ(fenster_->isMaximized(), fall.zustand == Zustand::maximiert);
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
        auslegen();
        SCOPED_TRACE("hint: " + hinweis->text().toStdString());
        EXPECT_THAT(rollfehler(fenster_, GetParam().rollbalken), IsEmpty());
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

// The window opens at its size and lies within the work area however small
// that is; it can be made as small as its minimum, as far as the work area
// allows, and comes back from maximised within the work area.
class Oeffnen : public FensterGroesse {};

TEST_P(Oeffnen, InnerhalbDerArbeitsflaeche) {
    const QRect flaeche = fenster_->screen()->availableGeometry();
    const QSize groesse = GROESSE.boundedTo(flaeche.size());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fenster_));
    EXPECT_EQ(fenster_->size(), groesse);
    EXPECT_EQ(fenster_->minimumSize(), MINDESTGROESSE.boundedTo(flaeche.size()));
    switch (GetParam().zustand) {
    case Zustand::normal:
        break;
    case Zustand::maximiert:
        fenster_->showMaximized();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fenster_->size() == flaeche.size(); }, WARTEGRENZE_MS));
        fenster_->showNormal();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fenster_->size() == groesse; }, WARTEGRENZE_MS))
            << fenster_->width() << "x" << fenster_->height();
        break;
    case Zustand::kleinst:
        fenster_->resize(1, 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return fenster_->size() == fenster_->minimumSize(); }, WARTEGRENZE_MS));
        break;
    }
    EXPECT_TRUE(flaeche.contains(fenster_->frameGeometry())) << rechteck(fenster_->frameGeometry());
}

// With the keyboard alone: the entry field has the focus at the start, and
// Tab brings each of the entry field and the buttons into view in turn.
class Tastatur : public FensterGroesse {};

TEST_P(Tastatur, TabBringtJedenKnopfInSicht) {
    fenster_zeigen();
    fenster_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fenster_));
    auslegen();
    EXPECT_EQ(QApplication::focusWidget(), eingabe()) << name(QApplication::focusWidget());
    const QScrollArea* bereich = fenster_->findChild<QScrollArea*>();
    const QWidget* sichtfeld = bereich != nullptr ? bereich->viewport() : fenster_.data();
    const QRect sichtbar =
        QRect(sichtfeld->mapToGlobal(QPoint(0, 0)), sichtfeld->size()) & fenster_->screen()->availableGeometry();
    std::set<std::string> erreicht;
    for (int i = 0; i < 4; ++i) {
        QWidget* fokus = QApplication::focusWidget();
        ASSERT_NE(fokus, nullptr);
        erreicht.insert(name(fokus));
        EXPECT_TRUE(sichtbar.contains(QRect(fokus->mapToGlobal(QPoint(0, 0)), fokus->size())))
            << name(fokus) << " at " << rechteck(QRect(fokus->mapToGlobal(QPoint(0, 0)), fokus->size()))
            << ", in view " << rechteck(sichtbar);
        QTest::keyClick(fokus, Qt::Key_Tab);
        auslegen();
    }
    // "Neuen Test starten" is disabled until a test has passed.
    EXPECT_EQ(erreicht, (std::set<std::string>{name(eingabe()), name(knopf("protokoll_button")),
                                               name(knopf("beenden_button"))}));
}

// Counts with the longest addresses there are, each with two more before
// them ("a, b und weiteren").
Absender viele_absender() {
    Absender a;
    for (const Ipv4Adresse adresse : {Ipv4Adresse("192.168.178.101"), Ipv4Adresse("192.168.178.102"),
                                      Ipv4Adresse("192.168.178.103")}) {
        a.merken(adresse);
    }
    return a;
}

Beobachtungen lange_beobachtungen() {
    Beobachtungen b;
    Zaehlung& z = b.seit_start;
    z.anmeldungen = z.ohne_mac = z.ohne_produktwort = z.dnssd_anfragen = z.verbindungen = z.fremde_aktionen = 1234567;
    z.anmeldung_von = z.unbrauchbar_von = z.anfrage_von = z.verbindung_von = z.fremde_von = viele_absender();
    b.schnittstellen = {Ipv4Adresse("192.168.178.200"), Ipv4Adresse("172.16.254.201"), Ipv4Adresse("10.254.254.202")};
    b.dienstname = "TARVOK-Selbsttest (2)";
    return b;
}

Ereignis gesehen(const Beobachtungen& b) {
    return {.art = ereignisart::BEOBACHTUNGEN, .beobachtungen = std::make_shared<const Beobachtungen>(b)};
}

// The line of what the station sees at its longest: every count with its
// addresses, then each kind of sentence, the longest ones last (nothing
// since the last test, with the PC's addresses; Windows' firewall; both
// ports lost). It makes the content taller, beyond what the smaller
// screens hold.
class BeobachtungszeileGroesse : public FensterGroesse {};

TEST_P(BeobachtungszeileGroesse, IstGanzZuSehen) {
    fenster_zeigen();
    QLabel* zeile = label("beobachtungen_label");
    const auto zeigen = [&](const Ereignis& e, const char* satz) {
        senden(e);
        gui_->ereignisse_verarbeiten();
        uhr_ += 30; // past the quiet time, and the line may change again
        gui_->ereignisse_verarbeiten();
        auslegen();
        SCOPED_TRACE("line: " + zeile->text().toStdString());
        EXPECT_TRUE(zeile->text().contains(q(satz))) << satz;
        EXPECT_THAT(rollfehler(fenster_, GetParam().rollbalken), IsEmpty());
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

    // Windows' longest firewall sentence, with a name as long as a WLAN's
    // can be (32 bytes).
    FirewallBefund windows = testdaten::freies_heimnetz();
    windows.netzname = "FRITZ!Box 7590 Gästezugang 5GHz";
    windows.art = Verbindungsart::unbekannt;
    windows.ohne_freigabe = testdaten::ALLE_PORTS;
    senden({.art = ereignisart::FIREWALL_BEFUND,
            .firewall = std::make_shared<const FirewallLesung>(FirewallLesung{{testdaten::im_heimnetz(windows)}})});
    zeigen(gesehen(b), "beim TARVOK-Selbsttest „Öffentlich“ ankreuzen.");

    // Both ports lost, each with Windows' text for a taken port: the
    // status line at its longest, and the line with both sentences.
    const std::string belegt = "[WinError 10048] Normalerweise darf jede Socketadresse (Protokoll, "
                               "Netzwerkadresse oder Anschluss) nur jeweils einmal verwendet werden.";
    senden({.art = ereignisart::PORT_VERLOREN, .tcp_port = 12090, .fehler = belegt});
    senden({.art = ereignisart::PORT_VERLOREN, .udp_port = 51289, .fehler = belegt});
    zeigen(gesehen(b), "bis sie wieder offen sind, kann sich kein TARVOK verbinden und kein Test beginnen.");
    EXPECT_EQ(labeltext("serverstatus_label"),
              q("Testserver gestört: WiThrottle-Port 12090 und UDP-Port 51289 werden neu geöffnet."));
}

// What a bound kit sent, at its longest: the last line one the test does
// not use, cut to its length; eight functions instead of the awaited one;
// C + STOP with every other function missing; and a count of lines. Below
// the next step, while the line of what the station sees names the
// commands of others.
class BausatzzeileGroesse : public FensterGroesse {};

BausatzVerlauf langer_verlauf() {
    BausatzVerlauf v;
    v.zuletzt = BausatzVerlauf::Zeile{.text = std::string(BausatzVerlauf::ZEILENLAENGE, 'W'), .zeit = 1000.0};
    v.statt_fuer = 12;
    v.statt = {13, 15, 17, 19, 21, 23, 25, 27};
    v.reset_lauf = 2;
    v.reset_bestes = 14;
    for (std::size_t n = 0; n < 28; n += 2) {
        v.reset_fehlend.set(n);
    }
    v.unbenutzt = 1234567;
    return v;
}

TEST_P(BausatzzeileGroesse, IstGanzZuSehen) {
    fenster_zeigen();
    QLabel* zeile = label("bausatz_label");
    TARVOKTest t = neuer_test("AA:BB:CC:DD:EE:01", "192.168.178.100");
    t.stop_ok = true;
    t.funktionen = {0, 1, 2, 3, 4, 8};
    senden({.art = ereignisart::SERVER_BEREIT, .ip = "192.168.178.200", .tcp_port = 12090, .udp_port = 51289});
    senden(mit_test(ereignisart::TEST_GESTARTET, t));
    Beobachtungen b = lange_beobachtungen();
    b.seit_testbeginn = b.seit_start;
    b.bausatz = langer_verlauf();
    const auto zeigen = [&](const TARVOKTest& test, const char* satz) {
        senden(mit_test(ereignisart::TEST_UMGEZOGEN, test));
        senden(gesehen(b));
        gui_->ereignisse_verarbeiten();
        uhr_ += 2; // the line may change again
        gui_->ereignisse_verarbeiten();
        auslegen();
        SCOPED_TRACE("line: " + zeile->text().toStdString());
        EXPECT_TRUE(zeile->text().contains(q(satz))) << satz;
        EXPECT_TRUE(labeltext("beobachtungen_label").contains(q("Befehle kommen auch von")));
        EXPECT_THAT(rollfehler(fenster_, GetParam().rollbalken), IsEmpty());
        EXPECT_THAT(verdeckte_texte(fenster_), IsEmpty());
        EXPECT_LE(zeile->width(), HINWEIS_UMBRUCH);
    };
    zeigen(t, "Statt F12 kam F13, F15, F17 und 5 weitere an");
    t.funktionen = {0, 1, 2, 3, 4, 8, 12, 16};
    t.richtung_gewechselt = t.richtung_zurueck = t.geschwindigkeit_126 = t.geschwindigkeit_zurueck_0 = true;
    zeigen(t, "es fehlen F0, F2, F4 und 11 weitere.");
}

// A laptop at the case's work area and scale beside a monitor of 1920 x
// 1080 at 100 %: the window, maximised with the content at its tallest, goes
// from the monitor to the laptop and back, as when the laptop is undocked
// and docked again. On the laptop it keeps within the work area and its
// content scrolls; back on the monitor it shows all of it again.
class Bildschirmwechsel : public FensterGroesse {
protected:
    std::vector<Bildschirm> bildschirme() const override {
        return {{{1920, 1080}, 1.0}, {GetParam().groesse, GetParam().skala}};
    }

    void maximiert_auf(const QScreen* bildschirm) {
        fenster_->showNormal();
        fenster_->move(bildschirm->availableGeometry().topLeft());
        fenster_->showMaximized();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return fenster_->screen() == bildschirm && fenster_->size() == bildschirm->availableGeometry().size();
            },
            WARTEGRENZE_MS))
            << fenster_->screen()->name().toStdString() << " " << fenster_->width() << "x" << fenster_->height();
        auslegen();
    }
};

TEST_P(Bildschirmwechsel, FensterFolgtDerArbeitsflaeche) {
    const QList<QScreen*> bildschirme = QGuiApplication::screens();
    ASSERT_EQ(bildschirme.size(), 2);
    senden({.art = ereignisart::SERVER_BEREIT, .ip = "192.168.178.200", .tcp_port = 12090, .udp_port = 51289});
    senden(gesehen(lange_beobachtungen()));
    gui_->ereignisse_verarbeiten();
    uhr_ += 30; // nothing since the start: the longest line
    gui_->ereignisse_verarbeiten();
    ASSERT_TRUE(labeltext("beobachtungen_label").contains(q("Seit dem letzten Test ist nichts angekommen.")))
        << labeltext("beobachtungen_label").toStdString();

    for (const auto& [bildschirm, rollbalken] : {std::pair{bildschirme[0], Rollbalken::keine},
                                                 std::pair{bildschirme[1], GetParam().rollbalken},
                                                 std::pair{bildschirme[0], Rollbalken::keine}}) {
        SCOPED_TRACE(bildschirm->name().toStdString());
        maximiert_auf(bildschirm);
        EXPECT_THAT(rollfehler(fenster_, rollbalken), IsEmpty());
        EXPECT_THAT(verdeckte_texte(fenster_), IsEmpty());
    }
}

std::string testname(const ::testing::TestParamInfo<Fall>& info) { return fallname(info.param); }

INSTANTIATE_TEST_SUITE_P(Groessen, Oeffnen,
                         ::testing::ValuesIn(und(und(MINDESTENS, faelle({GROESSE, {1920, 1080}}, 0,
                                                                         Rollbalken::keine, JEDER_ZUSTAND)),
                                                 KLEINE_ARBEITSFLAECHE)),
                         testname);

INSTANTIATE_TEST_SUITE_P(Groessen, Tastatur,
                         ::testing::ValuesIn(und(faelle({{1093, 580}}, 0, Rollbalken::senkrecht, {Zustand::maximiert}),
                                                 faelle({GROESSE}, 0, Rollbalken::keine, {Zustand::normal}))),
                         testname);

INSTANTIATE_TEST_SUITE_P(Groessen, FensterGroesse, ::testing::ValuesIn(und(MINDESTENS, GEWOEHNLICH)), testname);
INSTANTIATE_TEST_SUITE_P(KleineArbeitsflaeche, FensterGroesse, ::testing::ValuesIn(KLEINE_ARBEITSFLAECHE), testname);

// At 12 points the longest check-item texts need two lines at 330 px; the
// window needs more height then than the smaller sizes give.
INSTANTIATE_TEST_SUITE_P(GroessereSchrift, FensterGroesse,
                         ::testing::ValuesIn(und(und(faelle({{1024, 768}, {1920, 1080}}, 12, Rollbalken::keine),
                                                     faelle({{1920, 1080}}, 12, Rollbalken::keine, {Zustand::kleinst})),
                                                 faelle({{1093, 580}}, 12, Rollbalken::senkrecht, JEDER_ZUSTAND))),
                         testname);

INSTANTIATE_TEST_SUITE_P(Groessen, BeobachtungszeileGroesse, ::testing::ValuesIn(und(MINDESTENS, GEWOEHNLICH)),
                         testname);
INSTANTIATE_TEST_SUITE_P(KleineArbeitsflaeche, BeobachtungszeileGroesse, ::testing::ValuesIn(KLEINE_ARBEITSFLAECHE),
                         testname);
INSTANTIATE_TEST_SUITE_P(KleineArbeitsflaeche, Bildschirmwechsel,
                         ::testing::ValuesIn(faelle({{1093, 580}, {1097, 617}}, 0, Rollbalken::senkrecht,
                                                    {Zustand::maximiert})),
                         testname);
INSTANTIATE_TEST_SUITE_P(Groessen, BausatzzeileGroesse, ::testing::ValuesIn(und(MINDESTENS, GEWOEHNLICH)), testname);
INSTANTIATE_TEST_SUITE_P(KleineArbeitsflaeche, BausatzzeileGroesse, ::testing::ValuesIn(KLEINE_ARBEITSFLAECHE),
                         testname);
INSTANTIATE_TEST_SUITE_P(GroessereSchrift, BausatzzeileGroesse,
                         ::testing::ValuesIn(faelle({{1024, 768}, {1920, 1080}}, 12, Rollbalken::keine)), testname);
INSTANTIATE_TEST_SUITE_P(GroessereSchrift, BeobachtungszeileGroesse,
                         ::testing::ValuesIn(faelle({{1024, 768}, {1920, 1080}}, 12, Rollbalken::keine)), testname);

} // namespace
} // namespace tarvok::testfenster
