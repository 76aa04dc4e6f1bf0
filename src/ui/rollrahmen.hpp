#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QSize>

class QScreen;

namespace tarvok {

// The scroll area that fills the window and holds its content.
//
// The window is never smaller than its minimum nor than what the content
// needs, as far as the screen's work area (the screen without the taskbar,
// less the window's own frame) has room: on an ordinary screen every text
// is in view and no scroll bar shows. Where the work area is smaller, as on
// a laptop at 125 %, the window keeps within it, so that a maximised window
// is held to the work area instead of reaching below the taskbar, and the
// content scrolls: every text and button can still be reached.
//
// Ownership: a child of the window; the content becomes its child. It
// follows the screen the window is on and that screen's work area.
class Rollrahmen : public QScrollArea {
public:
    // inhalt has its layout already.
    Rollrahmen(QWidget* fenster, QWidget* inhalt, QSize mindestgroesse);

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private:
    // The window's client area at most: the work area less the window's
    // frame, which the system knows only once the window exists.
    QSize platz() const;
    void mindestgroesse_anpassen();
    // Before the window first appears: its size and place within the work
    // area, so that it also comes back from maximised within it.
    void in_arbeitsflaeche_bringen();
    void bildschirm_folgen(QScreen* bildschirm);

    QWidget* fenster_;
    QSize mindestgroesse_;
    QPointer<QScreen> bildschirm_; // the one the window is on
    bool gezeigt_ = false;
};

} // namespace tarvok
