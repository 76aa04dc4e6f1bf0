#include "platform/gruppenrichtlinie_win32.hpp"

#include "platform/firewall_regeltext.hpp"
#include "platform/windows_kopf.hpp"
#include "platform/windows_text.hpp"

#include <string>
#include <utility>
#include <vector>

namespace tarvok::os {

namespace {

constexpr wchar_t RICHTLINIE[] = L"SOFTWARE\\Policies\\Microsoft\\WindowsFirewall";

// An open registry key that closes itself.
class Schluessel {
public:
    // ERROR_SUCCESS, ERROR_FILE_NOT_FOUND (not there) or what else Windows said.
    LONG oeffnen(HKEY ueber, const wchar_t* name) {
        return ::RegOpenKeyExW(ueber, name, 0, KEY_READ, &schluessel_);
    }
    ~Schluessel() {
        if (schluessel_ != nullptr) {
            ::RegCloseKey(schluessel_);
        }
    }
    HKEY get() const { return schluessel_; }

private:
    HKEY schluessel_ = nullptr;
};

std::optional<DWORD> dword_lesen(HKEY schluessel, const wchar_t* name) {
    DWORD wert = 0;
    DWORD groesse = sizeof wert;
    DWORD art = 0;
    if (::RegQueryValueExW(schluessel, name, nullptr, &art, reinterpret_cast<BYTE*>(&wert), &groesse) !=
            ERROR_SUCCESS ||
        art != REG_DWORD) {
        return std::nullopt;
    }
    return wert;
}

std::optional<bool> schalter(HKEY schluessel, const wchar_t* name) {
    const std::optional<DWORD> wert = dword_lesen(schluessel, name);
    return wert ? std::optional<bool>(*wert != 0) : std::nullopt;
}

// A profile's settings; false where its key exists but cannot be read.
bool profil_lesen(HKEY richtlinie, const wchar_t* name, Gruppenrichtlinie::Profil& profil) {
    Schluessel s;
    const LONG geoeffnet = s.oeffnen(richtlinie, name);
    if (geoeffnet == ERROR_FILE_NOT_FOUND) {
        return true;
    }
    if (geoeffnet != ERROR_SUCCESS) {
        return false;
    }
    profil.an = schalter(s.get(), L"EnableFirewall");
    profil.alles_eingehende_blockiert = schalter(s.get(), L"DoNotAllowExceptions");
    if (const std::optional<DWORD> standard = dword_lesen(s.get(), L"DefaultInboundAction")) {
        profil.eingehend_standard = static_cast<long>(*standard);
    }
    profil.lokale_regeln_gelten = schalter(s.get(), L"AllowLocalPolicyMerge");
    return true;
}

// The policy's rules, one REG_SZ value each; nothing if one of them could
// not be read or understood.
std::optional<std::vector<FirewallRegel>> regeln_lesen(HKEY richtlinie, Programmvergleich& vergleich) {
    Schluessel s;
    const LONG geoeffnet = s.oeffnen(richtlinie, L"FirewallRules");
    if (geoeffnet == ERROR_FILE_NOT_FOUND) {
        return std::vector<FirewallRegel>{};
    }
    if (geoeffnet != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD anzahl = 0;
    DWORD laengster_name = 0;
    DWORD laengster_wert = 0;
    if (::RegQueryInfoKeyW(s.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &anzahl, &laengster_name,
                           &laengster_wert, nullptr, nullptr) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::vector<FirewallRegel> regeln;
    std::wstring name(laengster_name + 1, L'\0');
    std::vector<BYTE> wert(laengster_wert + sizeof(wchar_t));
    for (DWORD i = 0; i < anzahl; ++i) {
        DWORD name_laenge = static_cast<DWORD>(name.size());
        DWORD wert_laenge = static_cast<DWORD>(wert.size());
        DWORD art = 0;
        if (::RegEnumValueW(s.get(), i, name.data(), &name_laenge, nullptr, &art, wert.data(), &wert_laenge) !=
                ERROR_SUCCESS ||
            art != REG_SZ) {
            return std::nullopt;
        }
        std::wstring text(reinterpret_cast<const wchar_t*>(wert.data()), wert_laenge / sizeof(wchar_t));
        while (!text.empty() && text.back() == L'\0') {
            text.pop_back();
        }
        std::optional<Regeltext> gelesen = regeltext_lesen(utf8_aus_breit(text));
        if (!gelesen) {
            return std::nullopt;
        }
        if (gelesen->regel.programm != RegelProgramm::anderes) {
            gelesen->regel.programm = vergleich.pruefen(breit_aus_utf8(gelesen->anwendung));
        }
        regeln.push_back(std::move(gelesen->regel));
    }
    return regeln;
}

} // namespace

std::optional<Gruppenrichtlinie> gruppenrichtlinie_lesen(Programmvergleich& vergleich) {
    Schluessel richtlinie;
    const LONG geoeffnet = richtlinie.oeffnen(HKEY_LOCAL_MACHINE, RICHTLINIE);
    // No policy: it sets nothing and has no rules.
    if (geoeffnet == ERROR_FILE_NOT_FOUND) {
        return Gruppenrichtlinie{.regeln = std::vector<FirewallRegel>{}};
    }
    if (geoeffnet != ERROR_SUCCESS) {
        return std::nullopt;
    }
    Gruppenrichtlinie gelesen;
    if (!profil_lesen(richtlinie.get(), L"DomainProfile", gelesen.domaene) ||
        !profil_lesen(richtlinie.get(), L"PrivateProfile", gelesen.privat) ||
        !profil_lesen(richtlinie.get(), L"PublicProfile", gelesen.oeffentlich)) {
        return std::nullopt;
    }
    gelesen.regeln = regeln_lesen(richtlinie.get(), vergleich);
    return gelesen;
}

} // namespace tarvok::os
