#pragma once

// Windows only: what the interface list and the reader of the network's
// firewall state both take from the system.

#include "platform/os_socket.hpp"

#include <iphlpapi.h>

#include <vector>

namespace tarvok::os {

// The system's IPv4 adapters with their unicast addresses
// (GetAdaptersAddresses, without anycast, multicast and DNS server
// entries); walk them from adapter_anfang() on, along Next. Empty when the
// computer has no adapter. Throws SystemFehler when the list cannot be read.
class Adapterliste {
public:
    Adapterliste();
    const IP_ADAPTER_ADDRESSES* adapter_anfang() const noexcept;

private:
    std::vector<unsigned char> puffer_;
};

} // namespace tarvok::os
