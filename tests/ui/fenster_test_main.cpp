#include <QApplication>

#include <gmock/gmock.h>

// Window tests need a QApplication; the offscreen platform lets them run
// without a display.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    testing::InitGoogleMock(&argc, argv);
    const QApplication app(argc, argv);
    // Closing the last box of a test must not end the tests' event loops.
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
