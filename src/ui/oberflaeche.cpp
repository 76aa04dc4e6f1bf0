// The layout of the main window.

#include "ui/pruefschritte.hpp"
#include "ui/qtext.hpp"
#include "ui/rollrahmen.hpp"
#include "ui/selbsttest_gui.hpp"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSize>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>

namespace tarvok {

namespace {

constexpr QSize MINDESTGROESSE{820, 620};
constexpr int RAND = 15;
constexpr int GRUPPENRAND = 10;
constexpr int GRUPPENABSTAND = 10;
constexpr int SCHRITTE_JE_BLOCK = (PRUEFSCHRITTE.size() + 1) / 2;
constexpr int SCHRITTTEXT_UMBRUCH = 330;
constexpr int HINWEIS_UMBRUCH = 760;
constexpr int KLEINE_SCHRIFT = 8;

// Segoe UI where the system has it, else the toolkit's default family.
QFont schrift(int punkte, bool fett = false) {
    QFont f;
    if (QFontDatabase::hasFamily(QStringLiteral("Segoe UI"))) {
        f.setFamily(QStringLiteral("Segoe UI"));
    }
    f.setPointSize(punkte);
    f.setBold(fett);
    return f;
}

// Width of n average characters (the digit zero) of a font.
int zeichenbreite(const QFont& f, int n) { return QFontMetrics(f).horizontalAdvance(QLatin1Char('0')) * n; }

// A label that wraps its text at a given width and is otherwise as wide as
// its longest line, so short texts stay on one line and long ones never
// grow past the width.
//
// Its height follows its text at the width it will really have. A layout
// asks for the height at the width of its cell, which may be wider than the
// label: there the text would fit on fewer lines than the label then shows.
class UmbruchLabel : public QLabel {
public:
    UmbruchLabel(const QString& inhalt, int umbruch, QWidget* eltern) : QLabel(inhalt, eltern), umbruch_(umbruch) {
        setWordWrap(true);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        const int breite = eigene_breite();
        return {breite, QLabel::heightForWidth(breite)};
    }

    QSize minimumSizeHint() const override { return sizeHint(); }

    // Always, not only once QLabel has set it in the size policy on a new
    // text: the label keeps one negotiation for all of its texts.
    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int breite) const override { return QLabel::heightForWidth(std::min(breite, eigene_breite())); }

private:
    // The longest line, up to the wrapping width.
    int eigene_breite() const {
        const QMargins rand = contentsMargins();
        const int zeile = QFontMetrics(font())
                              .boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), Qt::TextExpandTabs, text())
                              .width();
        return std::min(zeile + rand.left() + rand.right() + 2 * margin(), umbruch_);
    }

    int umbruch_;
};

QLabel* label(QWidget* eltern, const QString& inhalt, const char* name = nullptr) {
    auto* l = new QLabel(inhalt, eltern);
    if (name != nullptr) {
        l->setObjectName(QString::fromLatin1(name));
    }
    return l;
}

// Places w in a grid cell, left aligned, with the given space around it
// inside the cell (the grids themselves have no spacing).
void platzieren(QGridLayout* gitter, QWidget* w, int zeile, int spalte, QMargins abstand) {
    auto* zelle = new QHBoxLayout;
    zelle->setContentsMargins(abstand);
    zelle->setSpacing(0);
    zelle->addWidget(w, 0, Qt::AlignLeft | Qt::AlignVCenter);
    gitter->addLayout(zelle, zeile, spalte, Qt::AlignLeft | Qt::AlignVCenter);
}

QGridLayout* gitter_fuer(QGroupBox* gruppe) {
    auto* gitter = new QGridLayout(gruppe);
    gitter->setContentsMargins(GRUPPENRAND, GRUPPENRAND, GRUPPENRAND, GRUPPENRAND);
    gitter->setHorizontalSpacing(0);
    gitter->setVerticalSpacing(0);
    return gitter;
}

// The main frame, in the scroll area that fills the window and keeps it
// within the screen (Rollrahmen).
QVBoxLayout* hauptrahmen(QWidget* fenster) {
    auto* inhalt = new QWidget;
    auto* haupt = new QVBoxLayout(inhalt);
    haupt->setContentsMargins(RAND, RAND, RAND, RAND);
    haupt->setSpacing(0);
    auto* fuellung = new QVBoxLayout(fenster);
    fuellung->setContentsMargins(0, 0, 0, 0);
    fuellung->addWidget(new Rollrahmen(fenster, inhalt, MINDESTGROESSE));
    return haupt;
}

} // namespace

// One group box after the other, as the operator reads them; the check
// items take the window's spare height.
void TARVOKSelbsttestGUI::oberflaeche_erstellen() {
    QVBoxLayout* haupt = hauptrahmen(root);
    kopf_erstellen(haupt);
    haupt->addSpacing(12);
    haupt->addWidget(verbindung_erstellen());
    haupt->addSpacing(GRUPPENABSTAND);
    haupt->addWidget(geraet_erstellen());
    haupt->addSpacing(GRUPPENABSTAND);
    haupt->addWidget(pruefschritte_erstellen(), 1);
    haupt->addSpacing(GRUPPENABSTAND);
    haupt->addWidget(naechster_schritt_erstellen());
    haupt->addSpacing(GRUPPENABSTAND);
    haupt->addLayout(knoepfe_erstellen());
}

void TARVOKSelbsttestGUI::kopf_erstellen(QVBoxLayout* haupt) {
    QLabel* titel = label(root, text("TARVOK-Selbsttest"));
    titel->setFont(schrift(20, true));
    haupt->addWidget(titel, 0, Qt::AlignLeft);
    QLabel* untertitel = label(root, text("Funktionsprüfung für selbst aufgebaute TARVOK-Bausätze"));
    untertitel->setFont(schrift(10));
    haupt->addWidget(untertitel, 0, Qt::AlignLeft);
}

QGroupBox* TARVOKSelbsttestGUI::verbindung_erstellen() {
    auto* verbindung = new QGroupBox(text("Verbindung"), root);
    QGridLayout* vg = gitter_fuer(verbindung);
    serverstatus_label = label(verbindung, text("Testserver wird gestartet ..."), "serverstatus_label");
    serverdetails_label = label(verbindung, QString(), "serverdetails_label");
    // What the station sees of the network, in small text. Hidden until the
    // server is ready (diagnose_zeigen), so that the window starts as it
    // always has.
    beobachtungen_label = new UmbruchLabel(QString(), HINWEIS_UMBRUCH, verbindung);
    beobachtungen_label->setObjectName(QStringLiteral("beobachtungen_label"));
    beobachtungen_label->setFont(schrift(KLEINE_SCHRIFT));
    beobachtungen_label->hide();
    platzieren(vg, serverstatus_label, 0, 0, {});
    platzieren(vg, serverdetails_label, 1, 0, {0, 4, 0, 0});
    platzieren(vg, beobachtungen_label, 2, 0, {0, 4, 0, 0});
    vg->setColumnStretch(0, 1);
    return verbindung;
}

QGroupBox* TARVOKSelbsttestGUI::geraet_erstellen() {
    auto* geraet = new QGroupBox(text("Erkanntes Gerät"), root);
    QGridLayout* gg = gitter_fuer(geraet);
    mac_label = label(geraet, text("Noch kein TARVOK erkannt"), "mac_label");
    mac_label->setFont(schrift(10, true));
    ip_label = label(geraet, text("-"), "ip_label");
    geraetenummer_entry = new QLineEdit(geraet);
    geraetenummer_entry->setObjectName(QStringLiteral("geraetenummer_entry"));
    // 30 characters of text plus the frame the style draws around them.
    const QFontMetrics fm(geraetenummer_entry->font());
    const int rahmen = geraetenummer_entry->sizeHint().width() - fm.horizontalAdvance(QLatin1Char('x')) * 17;
    geraetenummer_entry->setFixedWidth(zeichenbreite(geraetenummer_entry->font(), 30) + rahmen);
    geraetenummer_var = Textvariable<QLineEdit>(geraetenummer_entry);
    platzieren(gg, label(geraet, text("MAC-Adresse:")), 0, 0, {});
    platzieren(gg, mac_label, 0, 1, {12, 0, 0, 0});
    platzieren(gg, label(geraet, text("IP-Adresse:")), 1, 0, {0, 5, 0, 0});
    platzieren(gg, ip_label, 1, 1, {12, 5, 0, 0});
    platzieren(gg, label(geraet, text("Bausatz-/Gerätenummer:")), 2, 0, {0, 8, 0, 0});
    platzieren(gg, geraetenummer_entry, 2, 1, {12, 8, 0, 0});
    platzieren(gg, label(geraet, text("Die Eingabe ist optional.")), 3, 1, {12, 3, 0, 0});
    gg->setColumnStretch(1, 1);
    return geraet;
}

QGroupBox* TARVOKSelbsttestGUI::pruefschritte_erstellen() {
    auto* schritte = new QGroupBox(text("Prüfschritte"), root);
    QGridLayout* sg = gitter_fuer(schritte);
    const QFont markenschrift = schrift(13, true);
    for (int i = 0; i < static_cast<int>(PRUEFSCHRITTE.size()); ++i) {
        const Pruefschritt& schritt = PRUEFSCHRITTE[static_cast<std::size_t>(i)];
        const int block = i / SCHRITTE_JE_BLOCK;
        const int zeile = i % SCHRITTE_JE_BLOCK;
        QLabel* marke = label(schritte, text(MARKE_OFFEN));
        marke->setObjectName(QStringLiteral("marke_") + text(schritt.schluessel));
        marke->setFont(markenschrift);
        marke->setFixedWidth(zeichenbreite(markenschrift, 3));
        auto* beschreibung = new UmbruchLabel(text(schritt.text), SCHRITTTEXT_UMBRUCH, schritte);
        platzieren(sg, marke, zeile, 3 * block, {0, 3, 2, 3});
        platzieren(sg, beschreibung, zeile, 3 * block + 1, {0, 3, 20, 3});
        status_variablen.emplace(std::string(schritt.schluessel), Textvariable<QLabel>(marke));
    }
    sg->setColumnStretch(1, 1);
    sg->setColumnStretch(4, 1);
    // The items keep to the top; the group takes the window's spare height.
    sg->setRowStretch(SCHRITTE_JE_BLOCK, 1);
    return schritte;
}

QGroupBox* TARVOKSelbsttestGUI::naechster_schritt_erstellen() {
    auto* naechster = new QGroupBox(text("Nächster Schritt"), root);
    QGridLayout* ng = gitter_fuer(naechster);
    hinweis_label = new UmbruchLabel(
        text("Bitte den TARVOK einschalten und mit dem gleichen WLAN wie diesen PC verbinden."), HINWEIS_UMBRUCH,
        naechster);
    hinweis_label->setObjectName(QStringLiteral("hinweis_label"));
    hinweis_label->setFont(schrift(10, true));
    // What the bound kit sent, in small text below the step it is for,
    // where the builder looks while pressing the keys. Hidden while no kit
    // is bound (diagnose_zeigen), so that the window starts as it always
    // has.
    bausatz_label = new UmbruchLabel(QString(), HINWEIS_UMBRUCH, naechster);
    bausatz_label->setObjectName(QStringLiteral("bausatz_label"));
    bausatz_label->setFont(schrift(KLEINE_SCHRIFT));
    // Its gap above is its own, so that hidden it takes no room at all.
    bausatz_label->setContentsMargins(0, 4, 0, 0);
    bausatz_label->hide();
    platzieren(ng, hinweis_label, 0, 0, {});
    platzieren(ng, bausatz_label, 1, 0, {});
    ng->setColumnStretch(0, 1);
    return naechster;
}

QHBoxLayout* TARVOKSelbsttestGUI::knoepfe_erstellen() {
    auto* knoepfe = new QHBoxLayout;
    knoepfe->setSpacing(0);
    neuer_test_button = new QPushButton(text("Neuen Test starten"), root);
    neuer_test_button->setObjectName(QStringLiteral("neuer_test_button"));
    neuer_test_button->setEnabled(false);
    protokoll_button = new QPushButton(text("Protokollordner öffnen"), root);
    protokoll_button->setObjectName(QStringLiteral("protokoll_button"));
    beenden_button = new QPushButton(text("Programm beenden"), root);
    beenden_button->setObjectName(QStringLiteral("beenden_button"));
    knoepfe->addWidget(neuer_test_button);
    knoepfe->addSpacing(10);
    knoepfe->addWidget(protokoll_button);
    knoepfe->addStretch(1);
    knoepfe->addWidget(beenden_button);
    connect(neuer_test_button, &QPushButton::clicked, this, &TARVOKSelbsttestGUI::neuen_test_starten);
    connect(protokoll_button, &QPushButton::clicked, this, &TARVOKSelbsttestGUI::protokollordner_oeffnen);
    connect(beenden_button, &QPushButton::clicked, this, &TARVOKSelbsttestGUI::programm_beenden);
    return knoepfe;
}

} // namespace tarvok
