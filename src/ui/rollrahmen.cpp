#include "ui/rollrahmen.hpp"

#include <QEvent>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include <algorithm>

namespace tarvok {

namespace {

QMargins rahmen_von(const QWidget* fenster) {
    const QWindow* w = fenster->windowHandle();
    return w != nullptr ? w->frameMargins() : QMargins();
}

} // namespace

Rollrahmen::Rollrahmen(QWidget* fenster, QWidget* inhalt, QSize mindestgroesse)
    : QScrollArea(fenster), fenster_(fenster), mindestgroesse_(mindestgroesse) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // The keyboard focus goes to the entry field and the buttons, as in a
    // window without scrolling; Tab brings each into view, the mouse wheel
    // scrolls wherever the pointer is.
    setFocusPolicy(Qt::NoFocus);
    setWidget(inhalt);
    // A new text may change what the content needs.
    inhalt->installEventFilter(this);
    fenster_->installEventFilter(this);
    bildschirm_folgen(fenster_->screen());
}

bool Rollrahmen::eventFilter(QObject* objekt, QEvent* ereignis) {
    if (objekt == widget() && ereignis->type() == QEvent::LayoutRequest) {
        mindestgroesse_anpassen();
    } else if (objekt == fenster_ && ereignis->type() == QEvent::Show && !gezeigt_) {
        // Now the window exists, with its frame and on its screen, but is
        // not on the screen yet.
        gezeigt_ = true;
        connect(fenster_->windowHandle(), &QWindow::screenChanged, this, &Rollrahmen::bildschirm_folgen);
        bildschirm_folgen(fenster_->windowHandle()->screen());
        in_arbeitsflaeche_bringen();
    }
    return QScrollArea::eventFilter(objekt, ereignis);
}

QSize Rollrahmen::platz() const {
    return bildschirm_->availableGeometry().size().shrunkBy(rahmen_von(fenster_));
}

void Rollrahmen::mindestgroesse_anpassen() {
    if (!bildschirm_) {
        return;
    }
    const QSize frei = platz();
    QSize bedarf = widget()->minimumSizeHint();
    // Where the content must scroll, its scroll bar takes room beside it.
    if (bedarf.height() > frei.height()) {
        bedarf.rwidth() += verticalScrollBar()->sizeHint().width();
    }
    if (bedarf.width() > frei.width()) {
        bedarf.rheight() += horizontalScrollBar()->sizeHint().height();
    }
    fenster_->setMinimumSize(bedarf.expandedTo(mindestgroesse_).boundedTo(frei));
}

void Rollrahmen::in_arbeitsflaeche_bringen() {
    if (!bildschirm_) {
        return;
    }
    const QSize groesse = fenster_->size().boundedTo(platz());
    if (groesse != fenster_->size()) {
        fenster_->resize(groesse);
    }
    // Where the system placed it, unless that reaches out of the work area.
    const QRect flaeche = bildschirm_->availableGeometry();
    const QRect aussen(fenster_->frameGeometry().topLeft(), groesse.grownBy(rahmen_von(fenster_)));
    if (!flaeche.contains(aussen)) {
        fenster_->move(std::max(flaeche.left(), std::min(aussen.left(), flaeche.right() + 1 - aussen.width())),
                       std::max(flaeche.top(), std::min(aussen.top(), flaeche.bottom() + 1 - aussen.height())));
    }
}

// A window may be without a screen for a moment, while the last one it
// was on goes away; it keeps its minimum until it has one again.
void Rollrahmen::bildschirm_folgen(QScreen* bildschirm) {
    if (bildschirm != bildschirm_) {
        if (bildschirm_) {
            disconnect(bildschirm_, nullptr, this, nullptr);
        }
        bildschirm_ = bildschirm;
        if (bildschirm_) {
            connect(bildschirm_, &QScreen::availableGeometryChanged, this, &Rollrahmen::mindestgroesse_anpassen);
        }
    }
    mindestgroesse_anpassen();
}

} // namespace tarvok
