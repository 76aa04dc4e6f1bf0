#pragma once

#include "platform/beenden_anfragen.hpp"

#include <QAbstractNativeEventFilter>
#include <QObject>

class QSocketNotifier;

namespace tarvok {

class TARVOKSelbsttestGUI;

// Lets the system's requests to end the program (signals, console close,
// logoff, shutdown) end it like "Programm beenden": the request is carried
// over to the window's thread, which stops the server and destroys the
// window. Create it after the controller, so that it goes first.
class BeendenAnbindung : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit BeendenAnbindung(TARVOKSelbsttestGUI& gui);
    ~BeendenAnbindung() override;
    BeendenAnbindung(const BeendenAnbindung&) = delete;
    BeendenAnbindung& operator=(const BeendenAnbindung&) = delete;

    // The end of the user's session arrives as a window message on the
    // window's thread; the system ends the process as soon as it has been
    // handled, so the stop happens right here.
    bool nativeEventFilter(const QByteArray& art, void* nachricht, qintptr* ergebnis) override;

private:
    void beenden();

    TARVOKSelbsttestGUI& gui_;
    os::BeendenAnfragen anfragen_;
    QSocketNotifier* anfrage_melder_ = nullptr;
};

} // namespace tarvok
