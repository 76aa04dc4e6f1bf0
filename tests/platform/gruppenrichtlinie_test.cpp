// Windows only, and only under wine: group policy's firewall key written
// into the registry as the policy's client leaves it
// (HKLM\SOFTWARE\Policies\Microsoft\WindowsFirewall, [MS-GPFAS] 2.2), and
// read back by os::gruppenrichtlinie_lesen. On a real Windows the
// firewall applies that key at once, so the test leaves such a PC alone.

#include "platform/gruppenrichtlinie_win32.hpp"
#include "platform/windows_kopf.hpp"
#include "platform/windows_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tarvok {

// For gtest's messages.
void PrintTo(const Gruppenrichtlinie::Profil& p, std::ostream* aus) {
    const auto wert = [](const auto& w) { return w ? std::to_string(*w) : std::string("-"); };
    *aus << "{an " << wert(p.an) << " blockiert " << wert(p.alles_eingehende_blockiert) << " eingehend "
         << wert(p.eingehend_standard) << " lokale " << wert(p.lokale_regeln_gelten) << "}";
}

void PrintTo(const FirewallRegel& r, std::ostream* aus) {
    *aus << "{\"" << r.name << "\" aktiv " << r.aktiv << " aktion " << r.aktion << " profile " << r.profile
         << " protokoll " << r.protokoll << " ports \"" << r.lokale_ports << "\" dienst \"" << r.dienst
         << "\" programm " << static_cast<int>(r.programm) << "}";
}

void PrintTo(const Gruppenrichtlinie& g, std::ostream* aus) {
    *aus << "{domaene ";
    PrintTo(g.domaene, aus);
    *aus << " privat ";
    PrintTo(g.privat, aus);
    *aus << " oeffentlich ";
    PrintTo(g.oeffentlich, aus);
    *aus << " regeln " << (g.regeln ? std::to_string(g.regeln->size()) : std::string("-")) << "}";
}

namespace {

constexpr long SPERREN = 0, ERLAUBEN = 1; // NET_FW_ACTION_*
constexpr long EIN = 1;                   // NET_FW_RULE_DIR_IN
constexpr long P_OEFFENTLICH = 4;         // NET_FW_PROFILE2_PUBLIC
constexpr long P_ALLE = 0x7FFFFFFF;       // NET_FW_PROFILE2_ALL
constexpr long UDP = 17, JEDES = 256;

constexpr wchar_t RICHTLINIE[] = L"SOFTWARE\\Policies\\Microsoft\\WindowsFirewall";
// Set on the key the test makes, so that one a run left behind (a test
// program killed) is known for the test's own.
constexpr wchar_t MARKE[] = L"TARVOK-Selbsttest-Test";

bool unter_wine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::wstring eigener_pfad() {
    std::wstring pfad(32768, L'\0');
    pfad.resize(::GetModuleFileNameW(nullptr, pfad.data(), static_cast<DWORD>(pfad.size())));
    return pfad;
}

// A value of the policy: a REG_DWORD, or a REG_SZ where text is given.
struct Wert {
    std::wstring schluessel; // below the policy's key
    std::wstring name;
    DWORD zahl = 0;
    std::optional<std::wstring> text{};
};

class GruppenrichtlinieLesen : public testing::Test {
protected:
    void SetUp() override {
        if (!unter_wine()) {
            GTEST_SKIP() << "writes group policy's firewall key, which Windows would apply at once: under wine only";
        }
        HKEY da = nullptr;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, RICHTLINIE, 0, KEY_READ, &da) == ERROR_SUCCESS) {
            const bool unsere = ::RegQueryValueExW(da, MARKE, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
            ::RegCloseKey(da);
            if (!unsere) {
                GTEST_SKIP() << "this system has a firewall policy of its own";
            }
            ASSERT_EQ(::RegDeleteTreeW(HKEY_LOCAL_MACHINE, RICHTLINIE), ERROR_SUCCESS);
        }
    }

    // Also when a test failed: the next one, and the other tests of the
    // lane's wine prefix, find no policy.
    void TearDown() override {
        if (geschrieben_) {
            const LONG geloescht = ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, RICHTLINIE);
            EXPECT_TRUE(geloescht == ERROR_SUCCESS || geloescht == ERROR_FILE_NOT_FOUND) << geloescht;
            HKEY da = nullptr;
            EXPECT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, RICHTLINIE, 0, KEY_READ, &da), ERROR_FILE_NOT_FOUND);
        }
    }

    void schreiben(const Wert& w) {
        const std::wstring pfad = w.schluessel.empty() ? RICHTLINIE : std::wstring(RICHTLINIE) + L"\\" + w.schluessel;
        HKEY wurzel = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, RICHTLINIE, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &wurzel,
                                    nullptr),
                  ERROR_SUCCESS)
            << "wine lets a program write HKLM";
        geschrieben_ = true;
        const DWORD marke = 1;
        ::RegSetValueExW(wurzel, MARKE, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&marke), sizeof marke);
        ::RegCloseKey(wurzel);
        HKEY schluessel = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, pfad.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    &schluessel, nullptr),
                  ERROR_SUCCESS);
        const LONG gesetzt =
            w.text ? ::RegSetValueExW(schluessel, w.name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(w.text->c_str()),
                                      static_cast<DWORD>((w.text->size() + 1) * sizeof(wchar_t)))
                   : ::RegSetValueExW(schluessel, w.name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&w.zahl),
                                      sizeof w.zahl);
        ::RegCloseKey(schluessel);
        ASSERT_EQ(gesetzt, ERROR_SUCCESS);
    }

    void schreiben(const std::vector<Wert>& werte) {
        for (const Wert& w : werte) {
            ASSERT_NO_FATAL_FAILURE(schreiben(w));
        }
    }

    static Wert regel(const std::wstring& kennung, const std::string& text) {
        return {.schluessel = L"FirewallRules", .name = kennung, .text = os::breit_aus_utf8(text)};
    }

    static std::optional<Gruppenrichtlinie> lesen() {
        os::Programmvergleich vergleich;
        return os::gruppenrichtlinie_lesen(vergleich);
    }

private:
    bool geschrieben_ = false;
};

TEST_F(GruppenrichtlinieLesen, OhneSchluesselSetztSieNichtsUndHatKeineRegeln) {
    EXPECT_EQ(lesen(), Gruppenrichtlinie{.regeln = std::vector<FirewallRegel>{}});
}

// The profiles' settings as the policy's client writes them: 0 and 1, and
// for the default inbound action 0 for allow and 1 for block.
TEST_F(GruppenrichtlinieLesen, LiestDieEinstellungenDerProfile) {
    ASSERT_NO_FATAL_FAILURE(schreiben({
        {L"DomainProfile", L"EnableFirewall", 1},
        {L"DomainProfile", L"DefaultInboundAction", 1},
        {L"PublicProfile", L"EnableFirewall", 1},
        {L"PublicProfile", L"DoNotAllowExceptions", 1},
        {L"PublicProfile", L"DefaultInboundAction", 0},
        {L"PublicProfile", L"AllowLocalPolicyMerge", 0},
        // Settings the reading has no use for stay out of it.
        {L"PublicProfile", L"DisableNotifications", 1},
        {L"PublicProfile\\Logging", L"LogDroppedPackets", 1},
        // A policy with PrivateProfile or PublicProfile ignores the
        // profile of Windows XP's time.
        {L"StandardProfile", L"EnableFirewall", 0},
    }));
    const std::optional<Gruppenrichtlinie> gelesen = lesen();
    ASSERT_TRUE(gelesen.has_value());
    EXPECT_EQ(gelesen->domaene, (Gruppenrichtlinie::Profil{.an = true, .eingehend_standard = SPERREN}));
    EXPECT_EQ(gelesen->privat, Gruppenrichtlinie::Profil{});
    EXPECT_EQ(gelesen->oeffentlich, (Gruppenrichtlinie::Profil{.an = true,
                                                               .alles_eingehende_blockiert = true,
                                                               .eingehend_standard = ERLAUBEN,
                                                               .lokale_regeln_gelten = false}));
    EXPECT_EQ(gelesen->regeln, std::vector<FirewallRegel>{});
}

TEST_F(GruppenrichtlinieLesen, StandardProfilGiltFuerPrivatUndOeffentlichWoSieFehlen) {
    ASSERT_NO_FATAL_FAILURE(schreiben({{L"DomainProfile", L"EnableFirewall", 1},
                                       {L"StandardProfile", L"EnableFirewall", 0},
                                       {L"StandardProfile", L"DefaultInboundAction", 1}}));
    const std::optional<Gruppenrichtlinie> gelesen = lesen();
    ASSERT_TRUE(gelesen.has_value());
    const Gruppenrichtlinie::Profil standard{.an = false, .eingehend_standard = SPERREN};
    EXPECT_EQ(gelesen->domaene, Gruppenrichtlinie::Profil{.an = true});
    EXPECT_EQ(gelesen->privat, standard);
    EXPECT_EQ(gelesen->oeffentlich, standard);
}

// A setting in another form than the policy's: what Windows makes of it
// is not known, so the policy's part is.
TEST_F(GruppenrichtlinieLesen, EineEinstellungInAndererFormMachtDieRichtlinieUnbekannt) {
    for (const Wert& w : {Wert{L"PublicProfile", L"DefaultInboundAction", 2},
                          Wert{L"PrivateProfile", L"EnableFirewall", 0, L"1"}}) {
        SCOPED_TRACE(w.name);
        ASSERT_NO_FATAL_FAILURE(schreiben(w));
        EXPECT_EQ(lesen(), std::nullopt);
        ASSERT_EQ(::RegDeleteTreeW(HKEY_LOCAL_MACHINE, RICHTLINIE), ERROR_SUCCESS);
    }
}

// The policy's rules, this test program's own among them, named by a path
// through an environment variable as the policy's editor keeps them.
TEST_F(GruppenrichtlinieLesen, LiestDieRegelnUndErkenntDiesesProgramm) {
    const std::wstring pfad = eigener_pfad();
    const std::size_t trenner = pfad.find_last_of(L'\\');
    ASSERT_NE(trenner, std::wstring::npos);
    ASSERT_TRUE(::SetEnvironmentVariableW(L"TARVOK_PRUEFORDNER", pfad.substr(0, trenner).c_str()));
    const std::string mit_variable = "%TARVOK_PRUEFORDNER%" + os::utf8_aus_breit(pfad.substr(trenner));
    ASSERT_NO_FATAL_FAILURE(schreiben({
        {L"PublicProfile", L"EnableFirewall", 1},
        regel(L"{6B1E2D2F-0001-4F7A-9C0D-1E2F3A4B5C6D}",
              "v2.30|Action=Allow|Active=TRUE|Dir=In|Protocol=17|Profile=Public|LPort=51289|App=" + mit_variable +
                  "|Name=A Ankündigung|"),
        regel(L"{6B1E2D2F-0002-4F7A-9C0D-1E2F3A4B5C6D}",
              "v2.10|Action=Block|Active=TRUE|Dir=In|Protocol=17|LPort=5353|App=%SystemRoot%\\system32\\svchost.exe|"
              "Svc=Dnscache|Name=B mDNS|"),
        regel(L"{6B1E2D2F-0003-4F7A-9C0D-1E2F3A4B5C6D}",
              "v2.33|Action=Allow|Active=TRUE|Dir=In|PFN=Microsoft.WindowsCalculator_8wekyb3d8bbwe|Name=C Rechner|"
              "AppPkgId=S-1-15-2-4250338420-2468297640-3297311981-3399556813-3153625541-4071811893-1311585283|"),
    }));
    const std::optional<Gruppenrichtlinie> gelesen = lesen();
    ASSERT_TRUE(gelesen.has_value());
    ASSERT_TRUE(gelesen->regeln.has_value());
    std::vector<FirewallRegel> regeln = *gelesen->regeln;
    std::ranges::sort(regeln, {}, &FirewallRegel::name);
    const std::vector<FirewallRegel> erwartet{
        {.name = "A Ankündigung", .aktiv = true, .richtung = EIN, .aktion = ERLAUBEN, .profile = P_OEFFENTLICH,
         .protokoll = UDP, .lokale_ports = "51289", .programm = RegelProgramm::dieses},
        {.name = "B mDNS", .aktiv = true, .richtung = EIN, .aktion = SPERREN, .profile = P_ALLE, .protokoll = UDP,
         .lokale_ports = "5353", .dienst = "Dnscache", .programm = RegelProgramm::anderes},
        {.name = "C Rechner", .aktiv = true, .richtung = EIN, .aktion = ERLAUBEN, .profile = P_ALLE,
         .protokoll = JEDES, .programm = RegelProgramm::anderes},
    };
    EXPECT_EQ(regeln, erwartet);
    EXPECT_EQ(gelesen->oeffentlich, Gruppenrichtlinie::Profil{.an = true});
}

// One rule not understood, or not a rule text at all, and the list is
// nothing: it might be the one that matters. The profiles still count.
TEST_F(GruppenrichtlinieLesen, EineUnverstandeneRegelMachtDieRegelnUnbekannt) {
    const Wert verstanden = regel(L"{6B1E2D2F-0001-4F7A-9C0D-1E2F3A4B5C6D}",
                                  "v2.30|Action=Allow|Active=TRUE|Dir=In|Protocol=6|LPort=12090|Name=TCP 12090|");
    for (const Wert& unverstanden :
         {regel(L"{6B1E2D2F-0002-4F7A-9C0D-1E2F3A4B5C6D}",
                "v2.30|Action=Block|Active=TRUE|Dir=In|LUAuth=O:LSD:(A;;CC;;;S-1-5-21-1-2-3-1001)|Name=Nur Jürgen|"),
          Wert{L"FirewallRules", L"{6B1E2D2F-0003-4F7A-9C0D-1E2F3A4B5C6D}", 1}}) {
        SCOPED_TRACE(unverstanden.name);
        ASSERT_NO_FATAL_FAILURE(schreiben({{L"DomainProfile", L"EnableFirewall", 0}, verstanden, unverstanden}));
        const std::optional<Gruppenrichtlinie> gelesen = lesen();
        ASSERT_TRUE(gelesen.has_value());
        EXPECT_EQ(gelesen->regeln, std::nullopt);
        EXPECT_EQ(gelesen->domaene, Gruppenrichtlinie::Profil{.an = false});
        ASSERT_EQ(::RegDeleteTreeW(HKEY_LOCAL_MACHINE, RICHTLINIE), ERROR_SUCCESS);
    }
}

} // namespace

} // namespace tarvok
