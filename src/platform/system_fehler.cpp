#include "platform/system_fehler.hpp"

namespace tarvok {

SystemFehler::SystemFehler(int code) : SystemFehler(code, os::systemmeldung(code)) {}

SystemFehler::SystemFehler(int code, std::string meldung, std::string_view zusatz)
    : std::runtime_error(os::fehlernummer_text(code) + " " + meldung + std::string(zusatz)), code_(code),
      meldung_(std::move(meldung)) {}

} // namespace tarvok
