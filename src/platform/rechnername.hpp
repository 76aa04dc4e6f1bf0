#pragma once

#include "platform/ipv4_adresse.hpp"

#include <string>
#include <vector>

namespace tarvok {

// The computer's host name; throws SystemFehler.
std::string rechnername();

// The IPv4 stream addresses that name resolves to, in the resolver's order;
// throws SystemFehler when the look-up fails. It may wait for seconds when
// the name service does not answer.
std::vector<Ipv4Adresse> ipv4_adressen_von(const std::string& name);

// Those of the computer's own host name.
std::vector<Ipv4Adresse> eigene_namensadressen();

} // namespace tarvok
