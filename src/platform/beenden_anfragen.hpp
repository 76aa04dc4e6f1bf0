#pragma once

#include <functional>
#include <string_view>

namespace tarvok::os {

// The system's requests to end the program, turned into one call of
// `weiterleiten` so that they end it like its own "Programm beenden" (the
// DNS-SD goodbye is sent and the sockets are closed instead of the process
// just dying).
//
// POSIX: SIGINT, SIGTERM and SIGHUP (the terminal closed, the counterpart
// of the Windows console close). The signal handler only writes a byte to a
// pipe, the one thing that is async-signal-safe; the window's thread watches
// anfrage_deskriptor() and calls abholen(), which calls weiterleiten there.
//
// Windows: Ctrl+C, Ctrl+Break, console close, logoff and shutdown of the
// console. The console's handler runs on a thread of its own; it calls
// weiterleiten there, which must hand the request over to the window's
// thread, and then waits until erledigt() is called, because the system
// ends the process as soon as the handler returns from a close, logoff or
// shutdown. A GUI process learns of the end of the session through the
// window message instead: ist_sitzungsende().
//
// One instance at a time; its destructor restores the default handling.
class BeendenAnfragen {
public:
    explicit BeendenAnfragen(std::function<void()> weiterleiten);
    ~BeendenAnfragen();
    BeendenAnfragen(const BeendenAnfragen&) = delete;
    BeendenAnfragen& operator=(const BeendenAnfragen&) = delete;

    // POSIX: a descriptor that becomes readable when a request came; -1 on
    // Windows, where nothing needs watching.
    int anfrage_deskriptor() const noexcept;

    // POSIX: takes the pending requests and calls weiterleiten once if there
    // was at least one. Nothing on Windows.
    void abholen();

    // The stop is done: a Windows handler waiting for it returns, and the
    // system may end the process. Nothing on POSIX.
    void erledigt() noexcept;
};

// Whether a native message of the toolkit (its type name and the message)
// says the user's session is ending now: WM_ENDSESSION with the end
// confirmed on Windows. Always false elsewhere.
bool ist_sitzungsende(std::string_view nachrichtenart, const void* nachricht) noexcept;

} // namespace tarvok::os
