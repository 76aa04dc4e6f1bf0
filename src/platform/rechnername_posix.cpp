#include "platform/rechnername.hpp"

#include "platform/adressinfo.hpp"
#include "platform/os_socket.hpp"
#include "platform/system_fehler.hpp"

#include <memory>

namespace tarvok {

std::string rechnername() {
    os::netz_initialisieren();
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        throw SystemFehler(os::letzter_fehler());
    }
    return name;
}

std::vector<Ipv4Adresse> ipv4_adressen_von(const std::string& name) {
    os::netz_initialisieren();
    addrinfo wunsch{};
    wunsch.ai_family = AF_INET;
    wunsch.ai_socktype = SOCK_STREAM;
    addrinfo* liste = nullptr;
    const int fehler = ::getaddrinfo(name.c_str(), nullptr, &wunsch, &liste);
    if (fehler != 0) {
        throw SystemFehler(fehler, os::namensfehler_meldung(fehler));
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> halter(liste, &::freeaddrinfo);
    return ipv4_adressen(liste);
}

} // namespace tarvok
