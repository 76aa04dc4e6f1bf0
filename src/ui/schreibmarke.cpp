#include "ui/schreibmarke.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

namespace tarvok {

SchreibmarkenRuhe::SchreibmarkenRuhe(std::chrono::milliseconds ruhe) : ruhe_(ruhe) {
    uhr_.setSingleShot(true);
    connect(&uhr_, &QTimer::timeout, this, &SchreibmarkenRuhe::ruhen);
    uhr_.start(ruhe_);
    QGuiApplication::instance()->installEventFilter(this);
}

SchreibmarkenRuhe::~SchreibmarkenRuhe() {
    QGuiApplication::instance()->removeEventFilter(this);
    if (ruht_) {
        QGuiApplication::styleHints()->setCursorFlashTime(blinkzeit_);
    }
}

void SchreibmarkenRuhe::ruhen() {
    blinkzeit_ = QGuiApplication::styleHints()->cursorFlashTime();
    ruht_ = true;
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

bool SchreibmarkenRuhe::eventFilter(QObject* objekt, QEvent* ereignis) {
    switch (ereignis->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
        if (ruht_) {
            ruht_ = false;
            QGuiApplication::styleHints()->setCursorFlashTime(blinkzeit_);
        }
        uhr_.start(ruhe_);
        break;
    default: break;
    }
    return QObject::eventFilter(objekt, ereignis);
}

} // namespace tarvok
