// The smallest Qt Widgets program that shows a window with a label,
// maximised like the real one: the baseline for the program's memory and
// idle CPU.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel fenster("TARVOK-Selbsttest");
    fenster.showMaximized();
    return QApplication::exec();
}
