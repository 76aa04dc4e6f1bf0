#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvok {

namespace os {

// The system's own message for such a number, without a trailing line break.
std::string systemmeldung(int code);

// How the number is quoted in front of the message: "[Errno 13]" on POSIX,
// "[WinError 5]" on Windows, so a support request names the right table.
std::string fehlernummer_text(int code);

} // namespace os

// A failed call of the operating system: files, the shell, sockets and the
// name service alike. what() is what the operator is shown and quotes in a
// support request: the number as its system's table has it, the message,
// and what the caller adds (the path concerned), "[Errno 13] Permission
// denied: '/path'". This is the one place that text is put together; the
// kinds callers tell apart (a timeout, a port taken, the protocol file's
// failures) derive from it.
class SystemFehler : public std::runtime_error {
public:
    // With the system's message for the number.
    explicit SystemFehler(int code);
    // With a message of the caller's (a resolver's, whose numbers have
    // texts of their own; or one kept from an earlier SystemFehler), and
    // zusatz right after it.
    SystemFehler(int code, std::string meldung, std::string_view zusatz = {});

    int code() const noexcept { return code_; }
    // The message alone, without the number and zusatz.
    const std::string& meldung() const noexcept { return meldung_; }

private:
    int code_;
    std::string meldung_;
};

} // namespace tarvok
