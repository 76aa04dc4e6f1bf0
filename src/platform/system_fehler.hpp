#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace tarvok {

namespace os {

// The system's own message for such a number, without a trailing line break.
std::string systemmeldung(int code);

// How the number is quoted in front of the message: "[Errno 13]" on POSIX,
// "[WinError 5]" on Windows, so a support request names the right table.
std::string fehlernummer_text(int code);

} // namespace os

// A failed file-system or shell call: the system's error number and message.
// Callers that know the path concerned wrap it into their own error.
class SystemFehler : public std::runtime_error {
public:
    explicit SystemFehler(int code) : SystemFehler(code, os::systemmeldung(code)) {}

    int code() const noexcept { return code_; }
    const std::string& meldung() const noexcept { return meldung_; }

private:
    SystemFehler(int code, std::string meldung)
        : std::runtime_error(os::fehlernummer_text(code) + " " + meldung), code_(code), meldung_(std::move(meldung)) {}

    int code_;
    std::string meldung_;
};

} // namespace tarvok
