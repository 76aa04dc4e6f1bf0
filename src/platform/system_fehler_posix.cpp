#include "platform/system_fehler.hpp"

#include <cerrno>
#include <system_error>

namespace tarvok::os {

int letzter_systemfehler() { return errno; }

std::string systemmeldung(int code) { return std::system_category().message(code); }

std::string fehlernummer_text(int code) { return "[Errno " + std::to_string(code) + "]"; }

} // namespace tarvok::os
