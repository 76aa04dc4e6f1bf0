#include "firewall_speicher.hpp"

#include "protokoll.hpp"

#include <cwctype>
#include <set>
#include <string_view>

namespace tarvok::attrappe {

namespace {

constexpr const wchar_t* richtlinie_schluessel =
    L"SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy";

// The profiles' subkeys, in the order of Szenario::profile.
constexpr const wchar_t* profil_schluessel[] = {L"DomainProfile", L"StandardProfile", L"PublicProfile"};

class Schluessel {
public:
    Schluessel(HKEY oben, const std::wstring& pfad) {
        if (::RegCreateKeyExW(oben, pfad.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &h_, nullptr) !=
            ERROR_SUCCESS) {
            h_ = nullptr;
        }
    }
    ~Schluessel() {
        if (h_ != nullptr) {
            ::RegCloseKey(h_);
        }
    }
    Schluessel(const Schluessel&) = delete;
    Schluessel& operator=(const Schluessel&) = delete;
    HKEY h() const { return h_; }

private:
    HKEY h_ = nullptr;
};

std::wstring text_lesen(HKEY schluessel, const std::wstring& name) {
    DWORD art = 0;
    DWORD groesse = 0;
    if (::RegQueryValueExW(schluessel, name.c_str(), nullptr, &art, nullptr, &groesse) != ERROR_SUCCESS ||
        art != REG_SZ) {
        return {};
    }
    std::wstring wert(groesse / sizeof(wchar_t) + 1, L'\0');
    groesse = static_cast<DWORD>(wert.size() * sizeof(wchar_t));
    if (::RegQueryValueExW(schluessel, name.c_str(), nullptr, &art, reinterpret_cast<BYTE*>(wert.data()),
                           &groesse) != ERROR_SUCCESS) {
        return {};
    }
    wert.resize(groesse / sizeof(wchar_t));
    while (!wert.empty() && wert.back() == L'\0') {
        wert.pop_back();
    }
    return wert;
}

// Writes the value only where it differs: each write wakes the waiters.
int text_setzen(HKEY schluessel, const std::wstring& name, const std::wstring& wert) {
    if (text_lesen(schluessel, name) == wert) {
        return 0;
    }
    ::RegSetValueExW(schluessel, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wert.c_str()),
                     static_cast<DWORD>((wert.size() + 1) * sizeof(wchar_t)));
    return 1;
}

int zahl_setzen(HKEY schluessel, const wchar_t* name, DWORD wert) {
    DWORD alt = 0;
    DWORD art = 0;
    DWORD groesse = sizeof alt;
    if (::RegQueryValueExW(schluessel, name, nullptr, &art, reinterpret_cast<BYTE*>(&alt), &groesse) ==
            ERROR_SUCCESS &&
        art == REG_DWORD && alt == wert) {
        return 0;
    }
    ::RegSetValueExW(schluessel, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&wert), sizeof wert);
    return 1;
}

std::wstring ja_nein(bool wert) { return wert ? L"TRUE" : L"FALSE"; }

// The address keywords the store names for both IP versions.
bool schluesselwort(std::wstring_view element) {
    return !element.empty() && std::iswalpha(element.front()) && element.find(L':') == std::wstring_view::npos &&
           element.find(L'.') == std::wstring_view::npos;
}

// RA4=/RA6= (or LA4=/LA6=) for each element of an address list; "*" is no
// field at all.
void adressen(std::wstring& ziel, const wchar_t* vorsilbe, const std::wstring& liste) {
    if (liste.empty() || liste == L"*") {
        return;
    }
    std::size_t anfang = 0;
    for (;;) {
        const std::size_t komma = liste.find(L',', anfang);
        const std::wstring element = liste.substr(anfang, komma == std::wstring::npos ? komma : komma - anfang);
        if (schluesselwort(element)) {
            ziel += vorsilbe + std::wstring(L"4=") + element + L"|" + vorsilbe + L"6=" + element + L"|";
        } else {
            ziel += vorsilbe + std::wstring(element.find(L':') == std::wstring::npos ? L"4=" : L"6=") + element + L"|";
        }
        if (komma == std::wstring::npos) {
            return;
        }
        anfang = komma + 1;
    }
}

void feld(std::wstring& ziel, const wchar_t* name, const std::wstring& wert) {
    if (!wert.empty() && wert != L"*") {
        ziel += name + std::wstring(L"=") + wert + L"|";
    }
}

std::wstring stand(const Szenario& s) {
    // FNV-1a over everything written, as text.
    unsigned long long h = 0xcbf29ce484222325ULL;
    auto dazu = [&](const std::wstring& text) {
        for (const wchar_t c : text) {
            h ^= static_cast<unsigned long long>(c);
            h *= 0x100000001b3ULL;
        }
        h ^= 0xFF;
        h *= 0x100000001b3ULL;
    };
    for (const auto& r : s.regeln) {
        dazu(r->kennung);
        dazu(regel_im_speicher(*r));
    }
    for (const ProfilDaten& p : s.profile) {
        dazu(std::to_wstring(p.an) + std::to_wstring(p.alles_blockieren) + std::to_wstring(p.eingehend) +
             std::to_wstring(p.ausgehend) + std::to_wstring(p.benachrichtigungen_aus) +
             std::to_wstring(p.unicast_aus));
    }
    return std::to_wstring(h);
}

} // namespace

std::wstring regel_im_speicher(const RegelDaten& r) {
    std::wstring z = L"v2.33|Action=" + std::wstring(r.aktion == 0 ? L"Block" : L"Allow") + L"|Active=" +
                     ja_nein(r.aktiv) + L"|Dir=" + (r.richtung == 2 ? L"Out" : L"In") + L"|";
    if (r.protokoll != 256) {
        z += L"Protocol=" + std::to_wstring(r.protokoll) + L"|";
    }
    if ((r.profile & 7) != 7) {
        constexpr const wchar_t* namen[] = {L"Domain", L"Private", L"Public"};
        for (std::size_t i = 0; i < 3; ++i) {
            if ((r.profile & profilbits[i]) != 0) {
                z += L"Profile=" + std::wstring(namen[i]) + L"|";
            }
        }
    }
    feld(z, L"LPort", r.lokale_ports);
    feld(z, L"RPort", r.entfernte_ports);
    adressen(z, L"LA", r.lokale_adressen);
    adressen(z, L"RA", r.entfernte_adressen);
    if (r.protokoll == 1) {
        feld(z, L"ICMP4", r.icmp);
    } else if (r.protokoll == 58) {
        feld(z, L"ICMP6", r.icmp);
    }
    for (const std::wstring& schnittstelle : r.schnittstellen) {
        feld(z, L"IF", schnittstelle);
    }
    if (r.schnittstellenarten != L"All") {
        feld(z, L"IFType", r.schnittstellenarten);
    }
    feld(z, L"App", r.anwendung);
    if (r.dienst == L"*") {
        z += L"Svc=*|";
    } else {
        feld(z, L"Svc", r.dienst);
    }
    feld(z, L"Name", r.name);
    feld(z, L"Desc", r.beschreibung);
    feld(z, L"EmbedCtxt", r.gruppe);
    if (r.randdurchlauf == 1) {
        z += L"Edge=TRUE|";
    } else if (r.randdurchlauf == 2) {
        z += L"Defer=App|";
    } else if (r.randdurchlauf == 3) {
        z += L"Defer=User|";
    }
    feld(z, L"AppPkgId", r.paket);
    feld(z, L"LUOwn", r.besitzer);
    feld(z, L"LUAuth", r.lokale_benutzer);
    feld(z, L"RUAuth", r.entfernte_benutzer);
    feld(z, L"RMauth", r.entfernte_rechner);
    if (r.sicherheit != 0) {
        z += L"Security=" + std::to_wstring(r.sicherheit) + L"|";
    }
    return z;
}

void firewall_speicher_schreiben(const Szenario& s) {
    const Schluessel richtlinie(HKEY_LOCAL_MACHINE, richtlinie_schluessel);
    if (richtlinie.h() == nullptr) {
        protokollieren("speicher_fehler the firewall's key cannot be opened");
        return;
    }
    const std::wstring neuer_stand = stand(s);
    if (text_lesen(richtlinie.h(), L"TarvokAttrappeStand") == neuer_stand) {
        return;
    }
    int geschrieben = 0;
    {
        const Schluessel regeln(richtlinie.h(), L"FirewallRules");
        std::set<std::wstring> gewollt;
        for (const auto& r : s.regeln) {
            gewollt.insert(r->kennung);
        }
        // Rules no longer there first, as the service deletes them.
        std::vector<std::wstring> weg;
        wchar_t name[16384];
        for (DWORD i = 0;; ++i) {
            DWORD laenge = 16384;
            if (::RegEnumValueW(regeln.h(), i, name, &laenge, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
                break;
            }
            if (gewollt.count(std::wstring(name, laenge)) == 0) {
                weg.emplace_back(name, laenge);
            }
        }
        for (const std::wstring& w : weg) {
            ::RegDeleteValueW(regeln.h(), w.c_str());
            ++geschrieben;
        }
        for (const auto& r : s.regeln) {
            geschrieben += text_setzen(regeln.h(), r->kennung, regel_im_speicher(*r));
        }
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const Schluessel profil(richtlinie.h(), profil_schluessel[i]);
        const ProfilDaten& p = s.profile[i];
        geschrieben += zahl_setzen(profil.h(), L"EnableFirewall", p.an ? 1 : 0);
        geschrieben += zahl_setzen(profil.h(), L"DoNotAllowExceptions", p.alles_blockieren ? 1 : 0);
        // In the store 1 is block, the other way round from NET_FW_ACTION.
        geschrieben += zahl_setzen(profil.h(), L"DefaultInboundAction", p.eingehend == 0 ? 1 : 0);
        geschrieben += zahl_setzen(profil.h(), L"DefaultOutboundAction", p.ausgehend == 0 ? 1 : 0);
        geschrieben += zahl_setzen(profil.h(), L"DisableNotifications", p.benachrichtigungen_aus ? 1 : 0);
        geschrieben += zahl_setzen(profil.h(), L"DisableUnicastResponsesToMulticastBroadcast", p.unicast_aus ? 1 : 0);
    }
    text_setzen(richtlinie.h(), L"TarvokAttrappeStand", neuer_stand);
    protokollieren("speicher_geschrieben werte=" + std::to_string(geschrieben));
}

} // namespace tarvok::attrappe
