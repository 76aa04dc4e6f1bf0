// OnLinkPrefixLength needs the Vista layout of the adapter structures.
#ifndef _WIN32_WINNT
#  define _WIN32_WINNT 0x0601
#endif

#include "platform/adapterliste_win32.hpp"

#include "platform/system_fehler.hpp"

namespace tarvok::os {

Adapterliste::Adapterliste() {
    constexpr ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    // The list can grow between the size query and the call; try a few times.
    ULONG groesse = 16 * 1024;
    ULONG fehler = ERROR_BUFFER_OVERFLOW;
    for (int versuch = 0; versuch < 4 && fehler == ERROR_BUFFER_OVERFLOW; ++versuch) {
        puffer_.resize(groesse);
        fehler = ::GetAdaptersAddresses(AF_INET, flags, nullptr,
                                        reinterpret_cast<IP_ADAPTER_ADDRESSES*>(puffer_.data()), &groesse);
    }
    if (fehler == ERROR_NO_DATA) {
        puffer_.clear();
        return;
    }
    if (fehler != NO_ERROR) {
        throw SystemFehler(static_cast<int>(fehler));
    }
}

const IP_ADAPTER_ADDRESSES* Adapterliste::adapter_anfang() const noexcept {
    return puffer_.empty() ? nullptr : reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(puffer_.data());
}

} // namespace tarvok::os
