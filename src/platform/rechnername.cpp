#include "platform/rechnername.hpp"

namespace tarvok {

std::vector<Ipv4Adresse> eigene_namensadressen() { return ipv4_adressen_von(rechnername()); }

} // namespace tarvok
