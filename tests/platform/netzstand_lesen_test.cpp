// Windows only: the reader of the network's category and the firewall's
// state, called for real (under wine in the Windows lane). Whatever the
// system implements of the Network List Manager and the firewall API, it
// returns, and what it cannot read stays empty. What it read is printed,
// since that is what shows what the system gave.

#include "platform/schnittstellen.hpp"
#include "platform/windows_netzstand_win32.hpp"

#include <objbase.h>

#include <gtest/gtest.h>

#include <bit>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace tarvok;

namespace {

template <class T>
std::string wert(const std::optional<T>& w) {
    return w ? std::to_string(*w) : std::string("?");
}

void ausgeben(const WindowsNetzstand& s) {
    for (const Netzanschluss& n : s.netze) {
        std::cout << "adresse " << n.adresse.text() << "/" << n.praefix << ": kategorie " << wert(n.kategorie)
                  << ", netz \"" << n.netzname << "\", adapterart " << wert(n.adapterart) << '\n';
    }
    std::cout << "  richtlinie " << (s.richtlinie ? "gelesen" : "?") << '\n';
    const std::pair<const char*, const FirewallProfil*> profile[] = {
        {"domaene", &s.domaene}, {"privat", &s.privat}, {"oeffentlich", &s.oeffentlich}};
    for (const auto& [name, p] : profile) {
        std::cout << "  profil " << name << ": an " << wert(p->an) << ", alles blockiert "
                  << wert(p->alles_eingehende_blockiert) << ", eingehend " << wert(p->eingehend_standard) << '\n';
    }
    if (!s.regeln) {
        std::cout << "  regeln: ?\n";
        return;
    }
    std::cout << "  regeln: " << s.regeln->size() << '\n';
    for (const FirewallRegel& r : *s.regeln) {
        std::cout << "    \"" << r.name << "\" aktiv " << r.aktiv << " richtung " << r.richtung << " aktion "
                  << r.aktion << " profile " << r.profile << " protokoll " << r.protokoll << " ports \""
                  << r.lokale_ports << "\" programm " << static_cast<int>(r.programm) << '\n';
    }
}

TEST(NetzstandLesen, EineAdresseOhneAdapterHatKeinNetz) {
    const std::vector<Ipv4Adresse> adressen{Ipv4Adresse("192.0.2.1"), Ipv4Adresse("0.0.0.0"),
                                            Ipv4Adresse("255.255.255.255")};
    const WindowsNetzstand s = os::netzstand_lesen(adressen);
    ausgeben(s);
    ASSERT_EQ(s.netze.size(), adressen.size());
    for (std::size_t i = 0; i < adressen.size(); ++i) {
        EXPECT_EQ(s.netze[i], Netzanschluss{.adresse = adressen[i]}) << adressen[i].text();
    }
}

// The PC-IP's adapter is found; its network, as far as the system tells.
// The window's thread has COM apartment-threaded, the reader's thread
// none: both read the same.
TEST(NetzstandLesen, LiestDasNetzDerPcIpUndDieFirewall) {
    const std::vector<Ipv4Schnittstelle> schnittstellen = ipv4_schnittstellen(Schnittstellenwahl::multicast);
    if (schnittstellen.empty()) {
        GTEST_SKIP() << "no IPv4 interface";
    }
    const std::vector<Ipv4Adresse> pc_ip{schnittstellen.front().adresse};
    const WindowsNetzstand ohne_com = os::netzstand_lesen(pc_ip);
    ausgeben(ohne_com);
    ASSERT_EQ(ohne_com.netze.size(), 1U);
    EXPECT_NE(ohne_com.netze[0].adapterart, std::nullopt);
    EXPECT_EQ(ohne_com.netze[0].praefix, std::popcount(schnittstellen.front().netzmaske));
    if (ohne_com.netze[0].kategorie) {
        EXPECT_GE(*ohne_com.netze[0].kategorie, 0);
        EXPECT_LE(*ohne_com.netze[0].kategorie, 2);
    }

    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(SUCCEEDED(com));
    const WindowsNetzstand im_sta = os::netzstand_lesen(pc_ip);
    ::CoUninitialize();
    EXPECT_EQ(im_sta, ohne_com);
}

} // namespace
