// Windows only: whether a firewall rule's program is this one, for this
// test program's own exe under the names Windows knows it by, and for
// paths that only look like it. Under wine in the Windows lane, which
// makes short names of its own kind (LONG~ZAT for "long folder name")
// and has no subst: DefineDosDeviceW succeeds there and QueryDosDeviceW
// reports the letter, but the letter leads to no file.

#include "platform/programmpfad_win32.hpp"
#include "platform/windows_kopf.hpp"

#include <gtest/gtest.h>

#include <cwctype>
#include <functional>
#include <ostream>
#include <string>

namespace tarvok {

namespace {

std::wstring eigener_pfad() {
    std::wstring pfad(32768, L'\0');
    pfad.resize(::GetModuleFileNameW(nullptr, pfad.data(), static_cast<DWORD>(pfad.size())));
    return pfad;
}

std::wstring ordner_von(const std::wstring& pfad) { return pfad.substr(0, pfad.find_last_of(L'\\')); }
std::wstring name_von(const std::wstring& pfad) { return pfad.substr(pfad.find_last_of(L'\\') + 1); }

std::wstring kurzer_pfad(const std::wstring& pfad) {
    std::wstring kurz(32768, L'\0');
    kurz.resize(::GetShortPathNameW(pfad.c_str(), kurz.data(), static_cast<DWORD>(kurz.size())));
    return kurz;
}

// Made once for the suite: the environment and current folder the rules'
// paths are taken in, and, where a case asks for it, a copy of this exe
// under its own name in a folder of its own.
class Umgebung {
public:
    static Umgebung& get() {
        static Umgebung u;
        return u;
    }
    const std::wstring eigenes = eigener_pfad();

    const std::wstring& kopie() {
        if (kopie_.empty()) {
            std::wstring temp(MAX_PATH + 1, L'\0');
            temp.resize(::GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
            const std::wstring ordner = temp + L"tarvok-vergleich-" + std::to_wstring(::GetCurrentProcessId());
            const std::wstring datei = ordner + L"\\" + name_von(eigenes);
            if (::CreateDirectoryW(ordner.c_str(), nullptr) && ::CopyFileW(eigenes.c_str(), datei.c_str(), TRUE)) {
                kopie_ = datei;
            }
        }
        return kopie_;
    }

    void aufraeumen() {
        if (!kopie_.empty()) {
            ::DeleteFileW(kopie_.c_str());
            ::RemoveDirectoryW(ordner_von(kopie_).c_str());
        }
    }

private:
    Umgebung() {
        ::SetEnvironmentVariableW(L"TARVOK_PRUEFORDNER", ordner_von(eigenes).c_str());
        ::SetCurrentDirectoryW(ordner_von(eigenes).c_str());
    }
    std::wstring kopie_{};
};

struct Fall {
    const char* name;
    std::function<std::wstring(Umgebung&)> pfad;
    RegelProgramm erwartet;
};

void PrintTo(const Fall& fall, std::ostream* aus) { *aus << fall.name; }

class Programmvergleich : public testing::TestWithParam<Fall> {
protected:
    static void TearDownTestSuite() { Umgebung::get().aufraeumen(); }
};

TEST_P(Programmvergleich, ErkenntDiesesProgrammWieWindowsDieDateiFindet) {
    Umgebung& u = Umgebung::get();
    ASSERT_FALSE(u.eigenes.empty());
    const std::wstring pfad = GetParam().pfad(u);
    if (pfad.empty() && GetParam().erwartet != RegelProgramm::alle) {
        GTEST_SKIP() << "this volume makes no short names";
    }
    os::Programmvergleich vergleich;
    EXPECT_EQ(vergleich.pruefen(pfad), GetParam().erwartet) << testing::PrintToString(pfad);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, Programmvergleich,
    testing::Values(
        Fall{"eigener_pfad", [](Umgebung& u) { return u.eigenes; }, RegelProgramm::dieses},
        Fall{"andere_schreibung",
             [](Umgebung& u) {
                 std::wstring gross = u.eigenes;
                 for (wchar_t& c : gross) {
                     c = static_cast<wchar_t>(std::towupper(c));
                 }
                 return gross;
             },
             RegelProgramm::dieses},
        Fall{"umgebungsvariable",
             [](Umgebung& u) { return L"%TARVOK_PRUEFORDNER%\\" + name_von(u.eigenes); },
             RegelProgramm::dieses},
        // Found on the disk: the short name (its own under wine), and the
        // short folder with the long file name.
        Fall{"kurzer_name",
             [](Umgebung& u) {
                 const std::wstring kurz = kurzer_pfad(u.eigenes);
                 return kurz == u.eigenes ? std::wstring() : kurz;
             },
             RegelProgramm::dieses},
        Fall{"kurzer_ordner",
             [](Umgebung& u) {
                 const std::wstring kurz = kurzer_pfad(ordner_von(u.eigenes));
                 return kurz == ordner_von(u.eigenes) ? std::wstring() : kurz + L"\\" + name_von(u.eigenes);
             },
             RegelProgramm::dieses},
        // The same name is not the same file.
        Fall{"kopie_gleichen_namens",
             [](Umgebung& u) {
                 EXPECT_FALSE(u.kopie().empty()) << "a copy of this exe in a folder of its own";
                 return u.kopie();
             },
             RegelProgramm::anderes},
        Fall{"gibt_es_nicht",
             [](Umgebung& u) { return L"C:\\Gibt es nicht\\" + name_von(u.eigenes); },
             RegelProgramm::anderes},
        // Taken from the current folder, which is this exe's, it would be
        // this file; the firewall has no current folder of this program's.
        Fall{"relativ", [](Umgebung& u) { return name_von(u.eigenes); }, RegelProgramm::anderes},
        Fall{"anderes_programm", [](Umgebung&) { return std::wstring(L"%SystemRoot%\\system32\\svchost.exe"); },
             RegelProgramm::anderes},
        Fall{"kein_programm", [](Umgebung&) { return std::wstring(); }, RegelProgramm::alle}),
    [](const auto& info) { return std::string(info.param.name); });

// A drive letter for this exe's folder, as subst makes one.
TEST(ProgrammvergleichLaufwerk, ErkenntDiesesProgrammUeberEinenLaufwerksbuchstabenVonSubst) {
    const std::wstring eigenes = eigener_pfad();
    const DWORD belegt = ::GetLogicalDrives();
    wchar_t buchstabe = L'\0';
    for (wchar_t b = L'Y'; b > L'D' && buchstabe == L'\0'; --b) {
        if ((belegt & (1U << (b - L'A'))) == 0) {
            buchstabe = b;
        }
    }
    ASSERT_NE(buchstabe, L'\0') << "a free drive letter";
    const std::wstring laufwerk{buchstabe, L':'};
    const std::wstring ordner = ordner_von(eigenes);
    ASSERT_TRUE(::DefineDosDeviceW(0, laufwerk.c_str(), ordner.c_str())) << ::GetLastError();
    struct Entfernen {
        const std::wstring& laufwerk;
        const std::wstring& ordner;
        ~Entfernen() {
            EXPECT_TRUE(::DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, laufwerk.c_str(),
                                           ordner.c_str()));
        }
    } entfernen{laufwerk, ordner};

    std::wstring ziel(1024, L'\0');
    ziel.resize(::QueryDosDeviceW(laufwerk.c_str(), ziel.data(), static_cast<DWORD>(ziel.size())));
    EXPECT_NE(ziel.find(ordner), std::wstring::npos) << testing::PrintToString(ziel);
    const std::wstring ueber_laufwerk = laufwerk + L"\\" + name_von(eigenes);
    if (::GetFileAttributesW(ueber_laufwerk.c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "the system defines the drive letter but finds no file through it (wine 8)";
    }
    os::Programmvergleich vergleich;
    EXPECT_EQ(vergleich.pruefen(ueber_laufwerk), RegelProgramm::dieses);
}

} // namespace

} // namespace tarvok
