// Windows only: the system's firewall reader, the one the program runs,
// against the stand-in for NetFwPolicy2 and the Network List Manager
// (tests/windows/attrappe), fed from scenarios of what Windows 11 PCs
// have: COM's answers read, judged and worded as the diagnosis line would
// say them, and Windows' reports of a network's new category and of the
// firewall's changes reaching the reader's wait.

#include "diagnose/firewall_hinweis.hpp"
#include "firewall_testdaten.hpp"
#include "diagnose/firewall_leser.hpp"
#include "platform/windows_text.hpp"

#include "attrappe/attrappe_einsetzen.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace tarvok;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

namespace {

const Ipv4Adresse PC{TARVOK_TESTLAN_PC};
const Ipv4Adresse WLAN{TARVOK_TESTLAN_BAUSATZ}; // the lane's second adapter

const std::filesystem::path SZENARIO = std::filesystem::temp_directory_path() / "tarvok_szenario.txt";
const std::filesystem::path PROTOKOLL = std::filesystem::temp_directory_path() / "tarvok_attrappe.txt";

// How often the stand-in has loaded its scenario so far, by its log.
int geladen() {
    std::ifstream protokoll(PROTOKOLL);
    int anzahl = 0;
    for (std::string zeile; std::getline(protokoll, zeile);) {
        anzahl += zeile.find("szenario_geladen") != std::string::npos ||
                  zeile.find("szenario_neu_geladen") != std::string::npos;
    }
    return anzahl;
}

std::wstring eigene_exe() {
    std::wstring pfad(32768, L'\0');
    pfad.resize(::GetModuleFileNameW(nullptr, pfad.data(), static_cast<DWORD>(pfad.size())));
    return pfad;
}

// A scenario made at build time (szenario.py), with this test's exe in
// place of the program's and the changes given, as the file the stand-in
// reads: written anew and renamed, so that it never reads half of it.
void szenario_setzen(const std::string& name, const std::vector<std::pair<std::string, std::string>>& aenderungen = {}) {
    std::ifstream vorlage(std::filesystem::path(TARVOK_SZENARIEN) / (name + ".txt"), std::ios::binary);
    std::stringstream text;
    text << vorlage.rdbuf();
    std::string inhalt = text.str();
    const std::string exe = os::utf8_aus_breit(eigene_exe());
    std::vector<std::pair<std::string, std::string>> ersetzen{{"@PROGRAMM@", exe}};
    ersetzen.insert(ersetzen.end(), aenderungen.begin(), aenderungen.end());
    for (const auto& [alt, neu] : ersetzen) {
        for (std::size_t i = inhalt.find(alt); i != std::string::npos; i = inhalt.find(alt, i + neu.size())) {
            inhalt.replace(i, alt.size(), neu);
        }
    }
    const int vorher = geladen();
    const std::filesystem::path neu = SZENARIO.string() + ".neu";
    std::ofstream(neu, std::ios::binary) << inhalt;
    std::filesystem::rename(neu, SZENARIO);
    // The stand-in follows the file every 50 ms; its first loading is
    // the first object's.
    const auto frist = std::chrono::steady_clock::now() + 10s;
    while (vorher > 0 && geladen() == vorher && std::chrono::steady_clock::now() < frist) {
        ::Sleep(10);
    }
}

// The stand-in for this process, once, with the scenario file it follows.
class MitAttrappe : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        std::filesystem::remove(PROTOKOLL);
        szenario_setzen("standard");
        ::SetEnvironmentVariableW(L"TARVOK_ATTRAPPE_SZENARIO", SZENARIO.wstring().c_str());
        ::SetEnvironmentVariableW(L"TARVOK_ATTRAPPE_PROTOKOLL", PROTOKOLL.wstring().c_str());
        ASSERT_EQ(attrappe::einsetzen(os::breit_aus_utf8(TARVOK_ATTRAPPE)), S_OK);
    }

    os::Weckruf weckruf;
    std::unique_ptr<FirewallLeser> leser = firewall_leser_des_systems()(weckruf);
};

struct Fall {
    const char* szenario;
    const char* satz; // what the line says of the PC-IP's network; empty: nothing
};

void PrintTo(const Fall& f, std::ostream* aus) { *aus << f.szenario; }

class SystemLeser : public MitAttrappe, public testing::WithParamInterface<Fall> {};

TEST_P(SystemLeser, LiestUndDeutetWasWindowsSagt) {
    szenario_setzen(GetParam().szenario);
    const FirewallLesung lesung = leser->lesen({PC});
    ASSERT_EQ(lesung.netze.size(), 1U);
    EXPECT_EQ(lesung.netze[0].adresse, PC);
    EXPECT_EQ(lesung.netze[0].befund.netzname, "Heimnetz");
    SCOPED_TRACE(testing::PrintToString(lesung));
    const std::optional<std::string> satz = firewall_hinweis(lesung.netze[0], false, EINGANGSPORTS);
    if (*GetParam().satz == '\0') {
        EXPECT_EQ(satz, std::nullopt);
    } else {
        EXPECT_THAT(satz.value_or("(none)"), HasSubstr(GetParam().satz));
    }
}

// A fresh Windows 11 has Store apps' rules that allow every port and
// services' rules: none lets the kit through to this program, and Windows
// has not asked about it yet.
INSTANTIATE_TEST_SUITE_P(
    Windows11, SystemLeser,
    testing::Values(Fall{"standard", "fragt Windows, ob der TARVOK-Selbsttest kommunizieren darf"},
                    Fall{"installer", ""},
                    Fall{"nur_privat", "sperrt die Windows-Firewall den TARVOK-Selbsttest, in privaten Netzwerken nicht. "
                                       "Abhilfe: Einstellungen > Netzwerk und Internet > "},
                    Fall{"abgebrochen", "beide Einträge „TARVOK-Selbsttest“ (TCP und UDP) löschen."}),
    [](const auto& info) { return std::string(info.param.szenario); });

// Each network by its own adapter, in its own profile.
TEST_F(MitAttrappe, ZweiAdapterZweiNetze) {
    szenario_setzen("zwei_adapter");
    const FirewallLesung lesung = leser->lesen({PC, WLAN});
    ASSERT_EQ(lesung.netze.size(), 2U);
    EXPECT_EQ(lesung.netze[0].befund.kategorie, Netzkategorie::privat);
    EXPECT_EQ(lesung.netze[1].befund.kategorie, Netzkategorie::oeffentlich);
    EXPECT_EQ(lesung.netze[1].befund.netzname, "Bausatz-WLAN");
    EXPECT_EQ(lesung.netze[0].praefix, 24);
}

// Windows reports a network's new category and a change of the firewall's
// rules; the reader's wait ends with the report, and what it reads next
// is the new state.
TEST_F(MitAttrappe, MeldungenVonWindowsBeendenDasWarten) {
    szenario_setzen("nur_privat");
    ASSERT_TRUE(leser->lesen({PC}).netze[0].befund.sperrregeln.has_value());
    EXPECT_TRUE(leser->meldet_firewall()) << "the firewall's store in the registry cannot be watched";
    while (leser->warten(300ms) != FirewallLeser::Anlass::frist) {
        // what the scenario's first loading reported
    }

    szenario_setzen("nur_privat", {{"kategorie=oeffentlich", "kategorie=privat"}});
    const auto beginn = std::chrono::steady_clock::now();
    EXPECT_EQ(leser->warten(10s), FirewallLeser::Anlass::gemeldet);
    EXPECT_LT(std::chrono::steady_clock::now() - beginn, 2s);
    EXPECT_EQ(leser->lesen({PC}).netze[0].befund.kategorie, Netzkategorie::privat);
    while (leser->warten(300ms) != FirewallLeser::Anlass::frist) {
    }

    szenario_setzen("installer");
    EXPECT_EQ(leser->warten(10s), FirewallLeser::Anlass::gemeldet);
    EXPECT_EQ(firewall_hinweis(leser->lesen({PC}).netze[0], false, EINGANGSPORTS), std::nullopt);

    weckruf.wecken();
    EXPECT_EQ(leser->warten(10s), FirewallLeser::Anlass::geweckt);
}

} // namespace
