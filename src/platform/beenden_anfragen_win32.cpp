#include "platform/beenden_anfragen.hpp"

#include "platform/windows_kopf.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace tarvok::os {

namespace {

// Long enough for any stop (it closes sockets and sends one goodbye); if the
// window's thread does not answer in that time, the default handling ends
// the process, so Ctrl+C still works on a hung program.
constexpr auto HOECHSTENS_WARTEN = std::chrono::seconds(10);

// Shared between the console's handler thread and the window's thread.
struct Zustand {
    std::mutex sperre; // guards all fields
    std::condition_variable fertig_meldung;
    bool aktiv = false;
    bool weitergeleitet = false;
    bool fertig = false;
    std::function<void()> weiterleitung;
};

Zustand& zustand() {
    // Never destroyed: the handler may still run while the process exits.
    static Zustand* z = new Zustand;
    return *z;
}

BOOL WINAPI konsole_meldet(DWORD art) {
    switch (art) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    Zustand& z = zustand();
    std::unique_lock lock(z.sperre);
    if (!z.aktiv) {
        return FALSE;
    }
    if (!z.weitergeleitet) {
        z.weitergeleitet = true;
        z.weiterleitung();
    }
    if (!z.fertig_meldung.wait_for(lock, HOECHSTENS_WARTEN, [&z] { return z.fertig; })) {
        return FALSE;
    }
    return TRUE;
}

} // namespace

BeendenAnfragen::BeendenAnfragen(std::function<void()> weiterleiten) {
    Zustand& z = zustand();
    {
        const std::lock_guard lock(z.sperre);
        if (z.aktiv) {
            throw std::logic_error("BeendenAnfragen: only one instance at a time");
        }
        z.aktiv = true;
        z.weitergeleitet = false;
        z.fertig = false;
        z.weiterleitung = std::move(weiterleiten);
    }
    ::SetConsoleCtrlHandler(konsole_meldet, TRUE);
}

BeendenAnfragen::~BeendenAnfragen() {
    ::SetConsoleCtrlHandler(konsole_meldet, FALSE);
    Zustand& z = zustand();
    {
        const std::lock_guard lock(z.sperre);
        z.aktiv = false;
        z.fertig = true;
        z.weiterleitung = nullptr;
    }
    z.fertig_meldung.notify_all();
}

int BeendenAnfragen::anfrage_deskriptor() const noexcept { return -1; }

void BeendenAnfragen::abholen() {}

void BeendenAnfragen::erledigt() noexcept {
    Zustand& z = zustand();
    {
        const std::lock_guard lock(z.sperre);
        z.fertig = true;
    }
    z.fertig_meldung.notify_all();
}

bool ist_sitzungsende(std::string_view nachrichtenart, const void* nachricht) noexcept {
    if (nachrichtenart != "windows_generic_MSG" || nachricht == nullptr) {
        return false;
    }
    const MSG* msg = static_cast<const MSG*>(nachricht);
    return msg->message == WM_ENDSESSION && msg->wParam != FALSE;
}

} // namespace tarvok::os
