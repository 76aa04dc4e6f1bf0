#pragma once

#include <stdexcept>
#include <string>

namespace tarvok {

// A failed socket call. what() is the operating system's own text, prefixed
// with its error number, so the operator can quote both in a support request.
class NetzFehler : public std::runtime_error {
public:
    NetzFehler(int code, const std::string& text);

    // Builds the error from an operating-system error number.
    static NetzFehler aus_code(int code);

    int code() const noexcept { return code_; }

private:
    int code_;
};

// A blocking call ran into its time limit. Kept apart from other failures
// because callers treat a timeout as "try again" rather than "give up".
class Zeitueberschreitung : public NetzFehler {
public:
    Zeitueberschreitung();
};

// The system had no descriptor, buffer or memory left for a new connection
// (EMFILE, ENFILE, ENOBUFS, ENOMEM; WSAEMFILE, WSAENOBUFS). The listener
// itself is fine: the connection waits in its queue until resources are
// free again, so the caller pauses and tries again instead of giving up.
class Ueberlastung : public NetzFehler {
public:
    explicit Ueberlastung(int code);
};

// Another socket holds the address and port a bind asked for (EADDRINUSE;
// WSAEADDRINUSE or WSAEACCES, see os::adresse_belegt). Kept apart because
// for a server's own port that is most often the same program, started a
// second time.
class AdresseBelegt : public NetzFehler {
public:
    explicit AdresseBelegt(int code);
};

} // namespace tarvok
