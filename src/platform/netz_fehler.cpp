#include "platform/netz_fehler.hpp"

#include "platform/os_socket.hpp"

namespace tarvok {

Zeitueberschreitung::Zeitueberschreitung() : SystemFehler(os::zeitlimit_code()) {}

} // namespace tarvok
