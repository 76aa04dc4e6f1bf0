#include "platform/rechnername.hpp"

namespace tarvok {

std::vector<std::string> eigene_namensadressen() { return ipv4_adressen_von(rechnername()); }

} // namespace tarvok
