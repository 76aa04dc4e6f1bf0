#include "platform/system_fehler.hpp"

#include <system_error>

namespace tarvok::os {

std::string systemmeldung(int code) { return std::system_category().message(code); }

std::string fehlernummer_text(int code) { return "[Errno " + std::to_string(code) + "]"; }

} // namespace tarvok::os
