// The window reader: a library that scripts load into the real, unchanged
// program (LD_PRELOAD on Linux; on Windows a test's stand-in COM DLL loads
// it with LoadLibraryW) to see what its window shows. While a QApplication
// exists, it writes each text of a named QLabel that changed to the file
// TARVOK_FENSTERLESER_DATEI names, one line each:
//
//   <milliseconds of the monotonic clock>\t<objectName>\t<text>
//
// in UTF-8, a newline in the text written as the two characters \n. The
// clock is std::chrono::steady_clock: CLOCK_MONOTONIC on Linux, the one of
// Python's time.monotonic(). Without the variable the library does nothing.
//
// The labels are read every 100 ms, so a text that stands for less than
// that may be missed. A label's text is written when the label is first
// seen and then at every change; so a message box's label comes anew with
// each box. The reader ends with the application.

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QLabel>
#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

constexpr const char* DATEI_VARIABLE = "TARVOK_FENSTERLESER_DATEI";

// What the reads on the window's thread keep from one to the next. Made
// once and never freed, like everything here that a thread may still use
// while the process ends: nothing is destroyed under it then.
struct Ablesung {
    QString pfad;
    std::FILE* datei = nullptr;
    bool unbrauchbar = false;
    std::unordered_map<const QLabel*, QString> zuletzt;
};

// Handed from the reader's thread to the window's one with release and
// acquire, so that the path written there is seen here.
std::atomic<Ablesung*> ablesung{nullptr};
// A read is queued and has not run yet: a window thread that is held up
// gets one, not a read for every 100 ms it was away.
std::atomic<bool> ablesung_wartet{false};

// Whether the thread may post to the application, told by Qt's own hooks
// on the window's thread: anwendung_da is set when the QCoreApplication is
// made (its constructor calls the pre-routines once its event dispatcher
// exists), lesen_endet when it is destroyed (~QCoreApplication calls the
// post-routines before instance() returns nullptr). The thread posts only
// under this lock, so no post reaches an application being destroyed; and
// the lock orders the thread's first post after the dispatcher was made,
// an order ThreadSanitizer cannot see through Qt, which is not built with
// it.
std::mutex anwendung_sperre;
bool anwendung_da = false;
bool lesen_endet = false;

// Never destroyed: the thread may still wait on it while the process ends.
std::condition_variable& wecker() {
    static auto* wecker = new std::condition_variable;
    return *wecker;
}

// Wakes the thread, so that it has ended before the process does
// (ThreadSanitizer waits a second at the end for a thread still running).
void ende_der_anwendung() {
    {
        const std::lock_guard lock(anwendung_sperre);
        lesen_endet = true;
    }
    wecker().notify_all();
}

void anwendung_beginnt() {
    qAddPostRoutine(ende_der_anwendung);
    const std::lock_guard lock(anwendung_sperre);
    anwendung_da = true;
}

std::FILE* oeffnen(const QString& pfad) {
#ifdef _WIN32
    return _wfopen(reinterpret_cast<const wchar_t*>(pfad.utf16()), L"ab");
#else
    return std::fopen(QFile::encodeName(pfad).constData(), "ab");
#endif
}

void zeile_schreiben(std::FILE* datei, const QLabel& label, const QString& text) {
    const auto jetzt = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    QString inhalt = text;
    inhalt.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    const QByteArray zeile = QByteArray::number(static_cast<qint64>(jetzt.count())) + '\t' +
                             label.objectName().toUtf8() + '\t' + inhalt.toUtf8() + '\n';
    // Unbuffered: one write per line, so that a script never reads half of
    // one, and every line is in the file as soon as it is written.
    std::fwrite(zeile.constData(), 1, static_cast<std::size_t>(zeile.size()), datei);
}

// On the window's thread; nothing once the application is being destroyed.
void ablesen() {
    ablesung_wartet.store(false);
    Ablesung* a = ablesung.load(std::memory_order_acquire);
    if (a == nullptr || a->unbrauchbar || QCoreApplication::closingDown()) {
        return;
    }
    if (a->datei == nullptr) {
        a->datei = oeffnen(a->pfad);
        if (a->datei == nullptr) {
            std::fprintf(stderr, "fensterleser: %s cannot be opened for writing\n", a->pfad.toLocal8Bit().constData());
            a->unbrauchbar = true;
            return;
        }
        std::setvbuf(a->datei, nullptr, _IONBF, 0);
    }
    std::unordered_set<const QLabel*> gesehen;
    for (QWidget* w : QApplication::allWidgets()) {
        const auto* label = qobject_cast<const QLabel*>(w);
        if (label == nullptr || label->objectName().isEmpty()) {
            continue;
        }
        gesehen.insert(label);
        const QString text = label->text();
        const auto [eintrag, neu] = a->zuletzt.try_emplace(label, text);
        if (neu || eintrag->second != text) {
            eintrag->second = text;
            zeile_schreiben(a->datei, *label, text);
        }
    }
    // A destroyed label's address may come back as a new label's.
    std::erase_if(a->zuletzt, [&gesehen](const auto& eintrag) { return !gesehen.contains(eintrag.first); });
}

// The reader's own thread. It touches no Qt object: while the application
// exists it posts the read to it, never waiting for it, since the program
// may be ending. It ends with the application; a process that ends before
// takes it along, wherever it is.
void beobachten(const QString& pfad) {
    auto* neu = new Ablesung;
    neu->pfad = pfad;
    ablesung.store(neu, std::memory_order_release);
    std::unique_lock lock(anwendung_sperre);
    while (!lesen_endet) {
        QCoreApplication* anwendung = QCoreApplication::instance();
        if (anwendung_da && anwendung != nullptr && !ablesung_wartet.exchange(true)) {
            QMetaObject::invokeMethod(anwendung, [] { ablesen(); }, Qt::QueuedConnection);
        }
        wecker().wait_for(lock, std::chrono::milliseconds(100), [] { return lesen_endet; });
    }
}

void beobachten_ohne_ausnahme(const QString& pfad) noexcept {
    try {
        beobachten(pfad);
    } catch (const std::exception& fehler) {
        std::fprintf(stderr, "fensterleser: %s\n", fehler.what());
    }
}

} // namespace

#ifdef _WIN32

namespace {

// Loaded while the program runs, the application exists already: Qt then
// calls anwendung_beginnt at once, here.
DWORD WINAPI lesefaden(LPVOID) {
    qAddPreRoutine(anwendung_beginnt);
    beobachten_ohne_ausnahme(qEnvironmentVariable(DATEI_VARIABLE));
    return 0;
}

} // namespace

// Under the loader lock: nothing here may wait, so the thread only starts
// once this has returned. The module is pinned first: a FreeLibrary of the
// DLL that loaded this one would otherwise take the thread's code away
// under it.
extern "C" BOOL WINAPI DllMain(HINSTANCE modul, DWORD grund, LPVOID) {
    if (grund != DLL_PROCESS_ATTACH) {
        return TRUE;
    }
    DisableThreadLibraryCalls(modul);
    wchar_t erstes[2];
    if (GetEnvironmentVariableW(L"TARVOK_FENSTERLESER_DATEI", erstes, 2) == 0) {
        return TRUE;
    }
    HMODULE festgehalten = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&lesefaden), &festgehalten);
    if (HANDLE faden = CreateThread(nullptr, 0, &lesefaden, nullptr, 0, nullptr)) {
        CloseHandle(faden);
    }
    return TRUE;
}

#else

namespace {

// Before the program's main. The variable is taken out of the
// environment: a program the window starts inherits LD_PRELOAD, and the
// reader is to write what this process shows, not what that one does.
__attribute__((constructor)) void laden() {
    const char* wert = std::getenv(DATEI_VARIABLE);
    if (wert == nullptr || *wert == '\0') {
        return;
    }
    QString pfad = QFile::decodeName(wert);
    unsetenv(DATEI_VARIABLE);
    qAddPreRoutine(anwendung_beginnt);
    std::thread(beobachten_ohne_ausnahme, std::move(pfad)).detach();
}

} // namespace

#endif
