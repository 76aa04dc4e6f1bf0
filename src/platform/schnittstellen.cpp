#include "platform/schnittstellen.hpp"

namespace tarvok {

bool im_netz(const Ipv4Schnittstelle& schnittstelle, std::uint32_t adresse) {
    return (schnittstelle.adresse & schnittstelle.netzmaske) == (adresse & schnittstelle.netzmaske);
}

} // namespace tarvok
