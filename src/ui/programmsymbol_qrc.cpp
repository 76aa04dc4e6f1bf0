#include "ui/programmsymbol.hpp"

#include <QApplication>
#include <QDir>
#include <QIcon>

namespace tarvok {

// The icon in every size the build renders from the SVG, built in as Qt
// resources (cmake/Programmdaten.cmake), so that the window manager picks
// the one it draws. A Wayland compositor ignores a window's own icon and
// takes the one of the desktop entry that the desktop file name names
// (packaging/tarvok-selbsttest.desktop, where the program is installed).
void programmsymbol_setzen() {
    QIcon symbol;
    const QDir bilder(QStringLiteral(":/programmsymbol"));
    for (const QString& name : bilder.entryList(QDir::Files)) {
        symbol.addFile(bilder.filePath(name));
    }
    QApplication::setWindowIcon(symbol);
    QGuiApplication::setDesktopFileName(QStringLiteral("tarvok-selbsttest"));
}

} // namespace tarvok
