// The windows' icon where Qt sets it (not on Windows: there the program's
// resources carry it, tests/windows/ressourcen_test.sh).

#include "ui/programmsymbol.hpp"

#include <QApplication>
#include <QIcon>
#include <QImage>

#include <gmock/gmock.h>

#include <vector>

namespace tarvok {
namespace {

using ::testing::UnorderedElementsAre;

// The images are made from the SVG while building and built into the
// window's library; one missing from the build, or under another name,
// would leave the windows with the window manager's default icon, and
// nothing else would say so.
TEST(Programmsymbol, GibtDenFensternDasSymbolInJederGroesse) {
    programmsymbol_setzen();
    const QIcon symbol = QApplication::windowIcon();
    std::vector<int> groessen;
    for (const QSize& groesse : symbol.availableSizes()) {
        EXPECT_EQ(groesse.width(), groesse.height());
        groessen.push_back(groesse.width());
    }
    EXPECT_THAT(groessen, UnorderedElementsAre(16, 24, 32, 48, 64, 256));

    // Drawn whole at each size: the rounded corner clear, the middle (the
    // throttle) and the check mark's disc opaque.
    for (const int groesse : groessen) {
        const QImage bild = symbol.pixmap(QSize(groesse, groesse)).toImage();
        ASSERT_EQ(bild.size(), QSize(groesse, groesse));
        EXPECT_LT(bild.pixelColor(0, 0).alpha(), 64) << groesse;
        EXPECT_EQ(bild.pixelColor(groesse / 2, groesse / 2).alpha(), 255) << groesse;
        const QColor scheibe = bild.pixelColor(groesse * 5 / 8, groesse * 7 / 8);
        EXPECT_GT(scheibe.green(), scheibe.red() + 64) << groesse;
    }
}

} // namespace
} // namespace tarvok
