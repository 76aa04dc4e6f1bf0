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

// NET_FW_ACTION of icftypes.h.
constexpr long AKTION_SPERREN = 0;
constexpr long AKTION_ERLAUBEN = 1;

// A switch of the policy's, 0 or 1 as [MS-GPFAS] 2.2.3 has them: empty
// where the policy does not set it; false where it is set but not in that
// form, which Windows' own reading of it is not known for.
bool schalter_lesen(HKEY schluessel, const wchar_t* name, std::optional<DWORD>& wert) {
    DWORD daten = 0;
    DWORD groesse = sizeof daten;
    DWORD art = 0;
    const LONG gelesen =
        ::RegQueryValueExW(schluessel, name, nullptr, &art, reinterpret_cast<BYTE*>(&daten), &groesse);
    if (gelesen == ERROR_FILE_NOT_FOUND) {
        return true;
    }
    if (gelesen != ERROR_SUCCESS || art != REG_DWORD || groesse != sizeof daten || daten > 1) {
        return false;
    }
    wert = daten;
    return true;
}

bool ja_nein_lesen(HKEY schluessel, const wchar_t* name, std::optional<bool>& wert) {
    std::optional<DWORD> daten;
    if (!schalter_lesen(schluessel, name, daten)) {
        return false;
    }
    if (daten) {
        wert = *daten == 1;
    }
    return true;
}

enum class Gefunden { nein, ja, unlesbar };

// A profile's settings.
Gefunden profil_lesen(HKEY richtlinie, const wchar_t* name, Gruppenrichtlinie::Profil& profil) {
    Schluessel s;
    const LONG geoeffnet = s.oeffnen(richtlinie, name);
    if (geoeffnet == ERROR_FILE_NOT_FOUND) {
        return Gefunden::nein;
    }
    std::optional<DWORD> standard;
    if (geoeffnet != ERROR_SUCCESS || !ja_nein_lesen(s.get(), L"EnableFirewall", profil.an) ||
        !ja_nein_lesen(s.get(), L"DoNotAllowExceptions", profil.alles_eingehende_blockiert) ||
        !schalter_lesen(s.get(), L"DefaultInboundAction", standard) ||
        !ja_nein_lesen(s.get(), L"AllowLocalPolicyMerge", profil.lokale_regeln_gelten)) {
        return Gefunden::unlesbar;
    }
    // The policy writes 0 for allow and 1 for block ([MS-FASP] 2.2.38,
    // FW_PROFILE_CONFIG_DEFAULT_INBOUND_ACTION), the other way round
    // from NET_FW_ACTION.
    if (standard) {
        profil.eingehend_standard = *standard == 1 ? AKTION_SPERREN : AKTION_ERLAUBEN;
    }
    return Gefunden::ja;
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
    const Gefunden domaene = profil_lesen(richtlinie.get(), L"DomainProfile", gelesen.domaene);
    const Gefunden privat = profil_lesen(richtlinie.get(), L"PrivateProfile", gelesen.privat);
    const Gefunden oeffentlich = profil_lesen(richtlinie.get(), L"PublicProfile", gelesen.oeffentlich);
    if (domaene == Gefunden::unlesbar || privat == Gefunden::unlesbar || oeffentlich == Gefunden::unlesbar) {
        return std::nullopt;
    }
    // Policies written for Windows XP's two profiles: StandardProfile holds
    // for the private and the public profile where the policy has neither
    // of those ([MS-GPFAS] 2.2.3).
    if (privat == Gefunden::nein && oeffentlich == Gefunden::nein) {
        if (profil_lesen(richtlinie.get(), L"StandardProfile", gelesen.privat) == Gefunden::unlesbar) {
            return std::nullopt;
        }
        gelesen.oeffentlich = gelesen.privat;
    }
    gelesen.regeln = regeln_lesen(richtlinie.get(), vergleich);
    return gelesen;
}

} // namespace tarvok::os
