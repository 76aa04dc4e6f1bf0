// Windows only: what one reading of Windows' firewall costs, the program's
// own reader (the system's, as the window's watch runs it) against the
// firewall stand-in: a reading of a PC with 1,000 rules against one of the
// same PC with none, the fixed cost of COM, the adapters and the Network
// List Manager, in the same run.
//
//   firewall_lesen_bench DLL TAUSEND.txt LEER.txt PC-IP RUNDEN
//
// The scenarios name @PROGRAMM@ for the program's exe; this one's is put in.

#include "diagnose/firewall_leser.hpp"
#include "platform/windows_text.hpp"

#include "attrappe/attrappe_einsetzen.hpp"

#include "../messung.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace tarvok;

namespace {

const std::filesystem::path SZENARIO = std::filesystem::temp_directory_path() / "tarvok_bench_szenario.txt";

std::wstring eigene_exe() {
    std::wstring pfad(32768, L'\0');
    pfad.resize(::GetModuleFileNameW(nullptr, pfad.data(), static_cast<DWORD>(pfad.size())));
    return pfad;
}

void szenario_setzen(const std::string& quelle) {
    std::ifstream datei(quelle, std::ios::binary);
    std::stringstream text;
    text << datei.rdbuf();
    std::string inhalt = text.str();
    const std::string exe = os::utf8_aus_breit(eigene_exe());
    for (std::size_t i = inhalt.find("@PROGRAMM@"); i != std::string::npos; i = inhalt.find("@PROGRAMM@", i + exe.size())) {
        inhalt.replace(i, 10, exe);
    }
    const std::filesystem::path neu = SZENARIO.string() + ".neu";
    std::ofstream(neu, std::ios::binary) << inhalt;
    std::filesystem::rename(neu, SZENARIO);
    ::Sleep(500); // the stand-in follows the file every 50 ms
}

// Milliseconds per reading, one sample per reading; gelesen: whether the
// last one read every rule.
std::vector<double> messen(FirewallLeser& leser, Ipv4Adresse pc, int runden, bool& gelesen) {
    std::vector<double> ms;
    for (int i = 0; i < runden; ++i) {
        const auto beginn = std::chrono::steady_clock::now();
        const FirewallLesung lesung = leser.lesen({pc});
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - beginn).count());
        gelesen = !lesung.netze.empty() && lesung.netze[0].befund.ohne_freigabe.has_value();
    }
    return ms;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 6) {
        std::fputs("usage: firewall_lesen_bench DLL TAUSEND.txt LEER.txt PC-IP RUNDEN\n", stderr);
        return 2;
    }
    const std::optional<Ipv4Adresse> pc = Ipv4Adresse::lesen(os::utf8_aus_breit(argv[4]));
    const int runden = std::stoi(argv[5]);
    if (!pc || runden < 1 || FAILED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
        return 2;
    }
    szenario_setzen(os::utf8_aus_breit(argv[3]));
    ::SetEnvironmentVariableW(L"TARVOK_ATTRAPPE_SZENARIO", SZENARIO.wstring().c_str());
    if (FAILED(attrappe::einsetzen(argv[1]))) {
        std::fputs("the stand-in did not load\n", stderr);
        return 1;
    }
    os::Weckruf weckruf;
    const std::unique_ptr<FirewallLeser> leser = firewall_leser_des_systems()(weckruf);
    bool gelesen = false;
    const std::vector<double> leer = messen(*leser, *pc, runden, gelesen);
    szenario_setzen(os::utf8_aus_breit(argv[2]));
    const std::vector<double> tausend = messen(*leser, *pc, runden, gelesen);
    if (!gelesen) {
        std::fputs("the 1,000 rules were not read\n", stderr);
        return 1;
    }
    std::printf("one reading, median of %d: 1,000 rules %.1f ms, no rule %.1f ms; ratio %.1f\n", runden,
                median(tausend), median(leer), median(tausend) / median(leer));
    return 0;
}
