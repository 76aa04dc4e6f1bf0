#include "platform/rechnername.hpp"

#include "platform/adressinfo.hpp"
#include "platform/os_socket.hpp"
#include "platform/system_fehler.hpp"
#include "platform/windows_text.hpp"

#include <memory>

namespace tarvok {

// The wide calls throughout: gethostname and getaddrinfo speak the ANSI
// code page, in which a PC called "Jürgen-PC" has no UTF-8 name for its
// DNS-SD records and cannot be looked up.
std::string rechnername() {
    DWORD laenge = 0;
    ::GetComputerNameExW(ComputerNameDnsHostname, nullptr, &laenge);
    std::wstring name(laenge, L'\0');
    if (laenge == 0 || !::GetComputerNameExW(ComputerNameDnsHostname, name.data(), &laenge)) {
        throw SystemFehler(static_cast<int>(::GetLastError()));
    }
    name.resize(laenge);
    return os::utf8_aus_breit(name);
}

std::vector<Ipv4Adresse> ipv4_adressen_von(const std::string& name) {
    os::netz_initialisieren();
    ADDRINFOW wunsch{};
    wunsch.ai_family = AF_INET;
    wunsch.ai_socktype = SOCK_STREAM;
    ADDRINFOW* liste = nullptr;
    const int fehler = ::GetAddrInfoW(os::breit_aus_utf8(name).c_str(), nullptr, &wunsch, &liste);
    if (fehler != 0) {
        throw SystemFehler(fehler, os::namensfehler_meldung(fehler));
    }
    const std::unique_ptr<ADDRINFOW, decltype(&::FreeAddrInfoW)> halter(liste, &::FreeAddrInfoW);
    return ipv4_adressen(liste);
}

} // namespace tarvok
