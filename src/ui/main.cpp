// The program's entry: process set-up, the protocol folder, the window.

#include "model/konfiguration.hpp"
#include "platform/prozess.hpp"
#include "ui/beenden_anbindung.hpp"
#include "ui/programmsymbol.hpp"
#include "ui/protokoll.hpp"
#include "ui/selbsttest_gui.hpp"

#include <QApplication>
#include <QStyleFactory>
#include <QWidget>

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// The protocol folder, created now; nothing if that failed, and the reason
// has been reported (on the console, and in a box on Windows).
std::optional<std::filesystem::path> protokollordner_vorbereiten() {
    try {
        std::filesystem::path ordner = tarvok::protokoll_ordner(tarvok::dokumente_ordner_ermitteln());
        tarvok::protokollordner_anlegen(ordner);
        return ordner;
    } catch (const std::exception& fehler) {
        tarvok::os::startfehler_melden(tarvok::PROGRAMMNAME, "\nDer Protokollordner konnte nicht angelegt werden:\n" +
                                                               std::string(fehler.what()) + "\n");
        return std::nullopt;
    }
}

// The native look on Windows: "windows11" where this Qt has it, else
// "windowsvista". Elsewhere, or if neither exists, the default style stays.
void nativen_stil_waehlen() {
    const QStringList stile = QStyleFactory::keys();
    for (const QString& name : {QStringLiteral("windows11"), QStringLiteral("windowsvista")}) {
        if (stile.contains(name, Qt::CaseInsensitive)) {
            QApplication::setStyle(name);
            return;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // First, before any window (the start-up error box included) and
    // before Qt, which would otherwise make the process per-monitor aware.
    tarvok::os::dpi_bewusstsein_erklaeren();
    const std::optional<std::filesystem::path> ordner = protokollordner_vorbereiten();
    if (!ordner) {
        return 1;
    }

    QApplication app(argc, argv);
    tarvok::programmsymbol_setzen();
    auto* root = new QWidget;
    nativen_stil_waehlen();
    tarvok::TARVOKSelbsttestGUI gui(root, *ordner);
    const tarvok::BeendenAnbindung anbindung(gui);
    // Destroying the window (programm_beenden) ends the program.
    QObject::connect(root, &QObject::destroyed, &app, &QCoreApplication::quit);
    root->showMaximized();
    return QApplication::exec();
}
