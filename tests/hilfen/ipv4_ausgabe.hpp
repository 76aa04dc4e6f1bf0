#pragma once

#include "platform/ipv4_adresse.hpp"

#include <ostream>

namespace tarvok {

// GoogleTest shows an address in a failure as a person reads it.
inline void PrintTo(Ipv4Adresse adresse, std::ostream* aus) { *aus << adresse.text(); }

} // namespace tarvok
