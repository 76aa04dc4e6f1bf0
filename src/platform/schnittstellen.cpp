#include "platform/schnittstellen.hpp"

namespace tarvok {

bool im_netz(const Ipv4Schnittstelle& schnittstelle, Ipv4Adresse adresse) {
    return (schnittstelle.adresse.zahl() & schnittstelle.netzmaske) == (adresse.zahl() & schnittstelle.netzmaske);
}

} // namespace tarvok
