#include "ui/beenden_anbindung.hpp"

#include "ui/selbsttest_gui.hpp"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <string_view>

namespace tarvok {

// The request may come on any thread (the console's handler thread on
// Windows); a queued call takes it to the window's thread in every case.
BeendenAnbindung::BeendenAnbindung(TARVOKSelbsttestGUI& gui)
    : gui_(gui), anfragen_([this] { QMetaObject::invokeMethod(this, [this] { beenden(); }, Qt::QueuedConnection); }) {
    if (anfragen_.anfrage_deskriptor() >= 0) {
        anfrage_melder_ = new QSocketNotifier(anfragen_.anfrage_deskriptor(), QSocketNotifier::Read, this);
        connect(anfrage_melder_, &QSocketNotifier::activated, this, [this] { anfragen_.abholen(); });
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

BeendenAnbindung::~BeendenAnbindung() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
    // The descriptor goes with anfragen_; the notifier must not outlive it.
    delete anfrage_melder_;
}

bool BeendenAnbindung::nativeEventFilter(const QByteArray& art, void* nachricht, qintptr*) {
    if (os::ist_sitzungsende(std::string_view(art.constData(), static_cast<std::size_t>(art.size())), nachricht)) {
        beenden();
    }
    // The toolkit handles the message as well (it ends its own event loop).
    return false;
}

void BeendenAnbindung::beenden() {
    gui_.programm_beenden();
    anfragen_.erledigt();
}

} // namespace tarvok
