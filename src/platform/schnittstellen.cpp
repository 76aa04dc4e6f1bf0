#include "platform/schnittstellen.hpp"

#include <algorithm>

namespace tarvok {

bool im_lokalen_netz(const std::vector<Ipv4Schnittstelle>& schnittstellen, std::uint32_t adresse) {
    return std::ranges::any_of(schnittstellen, [adresse](const Ipv4Schnittstelle& s) {
        return (s.adresse & s.netzmaske) == (adresse & s.netzmaske);
    });
}

} // namespace tarvok
