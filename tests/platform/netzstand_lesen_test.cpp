// Windows only: the reader of the networks' categories, the firewall's
// state and group policy's part, called for real (under wine in the
// Windows lane). Whatever the system implements of the Network List
// Manager and the firewall API, it returns, and what it cannot read stays
// empty. What it read is printed, since that is what shows what the
// system gave.

#include "platform/schnittstellen.hpp"
#include "platform/windows_kopf.hpp"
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
    std::cout << "  richtlinie " << (s.richtlinie ? "gelesen" : "?") << ", ihre regeln "
              << (s.richtlinie && s.richtlinie->regeln ? std::to_string(s.richtlinie->regeln->size()) : "?") << '\n';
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

bool unter_wine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The PC's addresses in one call, with one it does not have among them:
// each keeps its place, and each the PC has is found on its adapter with
// its subnet's prefix; its network as far as the system tells. The
// window's thread has COM apartment-threaded, the reader's thread none:
// both read the same.
TEST(NetzstandLesen, LiestDieNetzeMehrererAdressenUndDieFirewall) {
    const std::vector<Ipv4Schnittstelle> schnittstellen = ipv4_schnittstellen(Schnittstellenwahl::alle);
    if (schnittstellen.empty()) {
        GTEST_SKIP() << "no IPv4 interface";
    }
    const Ipv4Adresse fremd("192.0.2.1");
    std::vector<Ipv4Adresse> adressen{schnittstellen.front().adresse, fremd, Ipv4Adresse("127.0.0.1")};
    for (std::size_t i = 1; i < schnittstellen.size(); ++i) {
        adressen.push_back(schnittstellen[i].adresse);
    }
    const WindowsNetzstand ohne_com = os::netzstand_lesen(adressen);
    ausgeben(ohne_com);
    ASSERT_EQ(ohne_com.netze.size(), adressen.size());
    for (std::size_t i = 0; i < adressen.size(); ++i) {
        const Netzanschluss& n = ohne_com.netze[i];
        SCOPED_TRACE(adressen[i].text());
        EXPECT_EQ(n.adresse, adressen[i]);
        if (n.kategorie) {
            EXPECT_GE(*n.kategorie, 0);
            EXPECT_LE(*n.kategorie, 2);
        }
    }
    EXPECT_EQ(ohne_com.netze[1], Netzanschluss{.adresse = fremd});
    EXPECT_EQ(ohne_com.netze[2].adapterart, 24L); // IF_TYPE_SOFTWARE_LOOPBACK
    EXPECT_EQ(ohne_com.netze[2].praefix, 8);
    for (std::size_t i = 0; i < schnittstellen.size(); ++i) {
        const Netzanschluss& n = ohne_com.netze[i == 0 ? 0 : i + 2];
        SCOPED_TRACE(n.adresse.text());
        EXPECT_NE(n.adapterart, std::nullopt);
        EXPECT_EQ(n.praefix, std::popcount(schnittstellen[i].netzmaske));
    }
    // Every user may read the policy's key; the lane's wine prefix has
    // none, and its tests that write one take turns with these.
    ASSERT_TRUE(ohne_com.richtlinie.has_value());
    if (unter_wine()) {
        EXPECT_EQ(*ohne_com.richtlinie, Gruppenrichtlinie{.regeln = std::vector<FirewallRegel>{}});
    }

    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(SUCCEEDED(com));
    const WindowsNetzstand im_sta = os::netzstand_lesen(adressen);
    ::CoUninitialize();
    EXPECT_EQ(im_sta, ohne_com);
}

// What wine 8 answers, pinned so that a wine that answers more shows up:
// its Network List Manager calls the adapter's network public and has no
// names (INetwork::GetName: E_NOTIMPL), and its NetFwPolicy2 gives
// E_NOTIMPL for the profiles' settings and for the rule list's
// enumerator. The reader leaves all of that empty and goes on.
TEST(NetzstandLesen, UnterWineBleibtLeerWasWineNichtKann) {
    if (!unter_wine()) {
        GTEST_SKIP() << "what wine answers";
    }
    const std::vector<Ipv4Schnittstelle> schnittstellen = ipv4_schnittstellen(Schnittstellenwahl::multicast);
    if (schnittstellen.empty()) {
        GTEST_SKIP() << "no IPv4 interface";
    }
    const WindowsNetzstand s = os::netzstand_lesen({schnittstellen.front().adresse});
    ASSERT_EQ(s.netze.size(), 1U);
    EXPECT_EQ(s.netze[0].kategorie, 0L); // NLM_NETWORK_CATEGORY_PUBLIC
    EXPECT_EQ(s.netze[0].netzname, "");
    for (const FirewallProfil* p : {&s.domaene, &s.privat, &s.oeffentlich}) {
        EXPECT_EQ(*p, FirewallProfil{});
    }
    EXPECT_EQ(s.regeln, std::nullopt);
}

} // namespace
