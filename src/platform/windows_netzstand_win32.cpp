// ConvertInterfaceLuidToGuid and the Network List Manager need Vista's API.
#ifndef _WIN32_WINNT
#  define _WIN32_WINNT 0x0601
#endif

#include "platform/windows_netzstand.hpp"

#include "platform/adapterliste_win32.hpp"
#include "platform/windows_text.hpp"

#include <netfw.h>
#include <netlistmgr.h>
#include <objbase.h>
#include <oleauto.h>

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvok::os {

namespace {

// Holds one reference to a COM interface and releases it.
template <class T>
class Com {
public:
    Com() = default;
    ~Com() { loslassen(); }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;

    T* operator->() const { return zeiger_; }
    T& operator*() const { return *zeiger_; }
    explicit operator bool() const { return zeiger_ != nullptr; }
    // For the call that fills it in; what it held is let go first.
    T** ziel() {
        loslassen();
        return &zeiger_;
    }
    void** ziel_void() { return reinterpret_cast<void**>(ziel()); }

private:
    void loslassen() {
        if (zeiger_ != nullptr) {
            zeiger_->Release();
            zeiger_ = nullptr;
        }
    }
    T* zeiger_ = nullptr;
};

class Bstr {
public:
    Bstr() = default;
    ~Bstr() { ::SysFreeString(text_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;

    BSTR* ziel() {
        ::SysFreeString(text_);
        text_ = nullptr;
        return &text_;
    }
    std::wstring breit() const {
        return text_ == nullptr ? std::wstring() : std::wstring(text_, ::SysStringLen(text_));
    }
    std::string utf8() const { return utf8_aus_breit(breit()); }

private:
    BSTR text_ = nullptr;
};

// Initialises COM on this thread for the reading; a thread that has it in
// the other apartment model (RPC_E_CHANGED_MODE) keeps its own, which
// works as well, and is not uninitialised here.
class ComAufDiesemThread {
public:
    ComAufDiesemThread() : ergebnis_(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComAufDiesemThread() {
        if (SUCCEEDED(ergebnis_)) {
            ::CoUninitialize();
        }
    }
    ComAufDiesemThread(const ComAufDiesemThread&) = delete;
    ComAufDiesemThread& operator=(const ComAufDiesemThread&) = delete;

    bool nutzbar() const { return SUCCEEDED(ergebnis_) || ergebnis_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT ergebnis_;
};

struct Adapter {
    GUID kennung{};
    long art = 0;
};

// The adapter that has the address; nothing also when the adapters cannot
// be listed.
std::optional<Adapter> adapter_mit(Ipv4Adresse adresse) {
    std::optional<Adapterliste> liste;
    try {
        liste.emplace();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    for (auto* a = liste->adapter_anfang(); a != nullptr; a = a->Next) {
        for (auto* u = a->FirstUnicastAddress; u != nullptr; u = u->Next) {
            const sockaddr* roh = u->Address.lpSockaddr;
            if (roh == nullptr || roh->sa_family != AF_INET ||
                Ipv4Adresse(ntohl(reinterpret_cast<const sockaddr_in*>(roh)->sin_addr.s_addr)) != adresse) {
                continue;
            }
            Adapter gefunden;
            if (::ConvertInterfaceLuidToGuid(&a->Luid, &gefunden.kennung) != NO_ERROR) {
                return std::nullopt;
            }
            gefunden.art = static_cast<long>(a->IfType);
            return gefunden;
        }
    }
    return std::nullopt;
}

// The category and name of the network the adapter is connected to.
void netz_lesen(const GUID& adapter, WindowsNetzstand& stand) {
    Com<INetworkListManager> netzliste;
    if (FAILED(::CoCreateInstance(CLSID_NetworkListManager, nullptr, CLSCTX_ALL, IID_INetworkListManager,
                                  netzliste.ziel_void()))) {
        return;
    }
    Com<IEnumNetworkConnections> verbindungen;
    if (FAILED(netzliste->GetNetworkConnections(verbindungen.ziel())) || !verbindungen) {
        return;
    }
    for (;;) {
        Com<INetworkConnection> verbindung;
        ULONG geholt = 0;
        if (verbindungen->Next(1, verbindung.ziel(), &geholt) != S_OK || geholt != 1 || !verbindung) {
            return;
        }
        GUID kennung{};
        if (FAILED(verbindung->GetAdapterId(&kennung)) || !::IsEqualGUID(kennung, adapter)) {
            continue;
        }
        Com<INetwork> netz;
        if (FAILED(verbindung->GetNetwork(netz.ziel())) || !netz) {
            return;
        }
        NLM_NETWORK_CATEGORY kategorie{};
        if (SUCCEEDED(netz->GetCategory(&kategorie))) {
            stand.kategorie = static_cast<long>(kategorie);
        }
        Bstr name;
        if (SUCCEEDED(netz->GetName(name.ziel()))) {
            stand.netzname = name.utf8();
        }
        return;
    }
}

std::optional<bool> ja_nein(HRESULT ergebnis, VARIANT_BOOL wert) {
    return SUCCEEDED(ergebnis) ? std::optional<bool>(wert != VARIANT_FALSE) : std::nullopt;
}

FirewallProfil profil_lesen(INetFwPolicy2& richtlinie, NET_FW_PROFILE_TYPE2 profil) {
    FirewallProfil ergebnis;
    VARIANT_BOOL wert = VARIANT_FALSE;
    ergebnis.an = ja_nein(richtlinie.get_FirewallEnabled(profil, &wert), wert);
    wert = VARIANT_FALSE;
    ergebnis.alles_eingehende_blockiert = ja_nein(richtlinie.get_BlockAllInboundTraffic(profil, &wert), wert);
    NET_FW_ACTION aktion{};
    if (SUCCEEDED(richtlinie.get_DefaultInboundAction(profil, &aktion))) {
        ergebnis.eingehend_standard = static_cast<long>(aktion);
    }
    return ergebnis;
}

// This program's exe, as Windows names it.
std::wstring eigener_pfad() {
    std::wstring pfad(MAX_PATH, L'\0');
    for (;;) {
        const DWORD laenge = ::GetModuleFileNameW(nullptr, pfad.data(), static_cast<DWORD>(pfad.size()));
        if (laenge == 0) {
            return {};
        }
        if (laenge < pfad.size()) {
            pfad.resize(laenge);
            return pfad;
        }
        pfad.resize(pfad.size() * 2);
    }
}

std::wstring umgebung_eingesetzt(const std::wstring& text) {
    const DWORD noetig = ::ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (noetig == 0) {
        return text;
    }
    std::wstring ergebnis(noetig, L'\0');
    const DWORD laenge = ::ExpandEnvironmentStringsW(text.c_str(), ergebnis.data(), noetig);
    if (laenge == 0 || laenge > noetig) {
        return text;
    }
    ergebnis.resize(laenge - 1); // without the terminating zero
    return ergebnis;
}

RegelProgramm programm_der_regel(const std::wstring& anwendung, const std::wstring& eigenes) {
    if (anwendung.empty()) {
        return RegelProgramm::alle;
    }
    const std::wstring pfad = umgebung_eingesetzt(anwendung);
    const bool gleich = !eigenes.empty() &&
                        ::CompareStringOrdinal(pfad.c_str(), static_cast<int>(pfad.size()), eigenes.c_str(),
                                               static_cast<int>(eigenes.size()), TRUE) == CSTR_EQUAL;
    return gleich ? RegelProgramm::dieses : RegelProgramm::anderes;
}

// One rule; nothing if any of its properties could not be read.
std::optional<FirewallRegel> regel_lesen(INetFwRule& r, const std::wstring& eigenes) {
    FirewallRegel regel;
    Bstr name, anwendung, dienst, ports, adressen, arten;
    VARIANT_BOOL aktiv = VARIANT_FALSE;
    NET_FW_RULE_DIRECTION richtung{};
    NET_FW_ACTION aktion{};
    long profile = 0;
    long protokoll = 0;
    if (FAILED(r.get_Name(name.ziel())) || FAILED(r.get_Enabled(&aktiv)) || FAILED(r.get_Direction(&richtung)) ||
        FAILED(r.get_Action(&aktion)) || FAILED(r.get_Profiles(&profile)) || FAILED(r.get_Protocol(&protokoll)) ||
        FAILED(r.get_ApplicationName(anwendung.ziel())) || FAILED(r.get_ServiceName(dienst.ziel())) ||
        FAILED(r.get_LocalPorts(ports.ziel())) || FAILED(r.get_RemoteAddresses(adressen.ziel())) ||
        FAILED(r.get_InterfaceTypes(arten.ziel()))) {
        return std::nullopt;
    }
    regel.name = name.utf8();
    regel.aktiv = aktiv != VARIANT_FALSE;
    regel.richtung = static_cast<long>(richtung);
    regel.aktion = static_cast<long>(aktion);
    regel.profile = profile;
    regel.protokoll = protokoll;
    regel.lokale_ports = ports.utf8();
    regel.entfernte_adressen = adressen.utf8();
    regel.schnittstellenarten = arten.utf8();
    regel.dienst = dienst.utf8();
    regel.programm = programm_der_regel(anwendung.breit(), eigenes);
    return regel;
}

std::optional<std::vector<FirewallRegel>> regeln_lesen(INetFwPolicy2& richtlinie) {
    Com<INetFwRules> regeln;
    if (FAILED(richtlinie.get_Rules(regeln.ziel())) || !regeln) {
        return std::nullopt;
    }
    Com<IUnknown> aufzaehlung;
    if (FAILED(regeln->get__NewEnum(aufzaehlung.ziel())) || !aufzaehlung) {
        return std::nullopt;
    }
    Com<IEnumVARIANT> eintraege;
    if (FAILED(aufzaehlung->QueryInterface(IID_IEnumVARIANT, eintraege.ziel_void())) || !eintraege) {
        return std::nullopt;
    }
    const std::wstring eigenes = eigener_pfad();
    std::vector<FirewallRegel> ergebnis;
    for (;;) {
        VARIANT eintrag;
        ::VariantInit(&eintrag);
        ULONG geholt = 0;
        const HRESULT naechster = eintraege->Next(1, &eintrag, &geholt);
        if (naechster == S_FALSE && geholt == 0) {
            return ergebnis;
        }
        if (naechster != S_OK || geholt != 1) {
            ::VariantClear(&eintrag);
            return std::nullopt;
        }
        Com<INetFwRule> regel;
        const bool ist_regel = eintrag.vt == VT_DISPATCH && eintrag.pdispVal != nullptr &&
                               SUCCEEDED(eintrag.pdispVal->QueryInterface(__uuidof(INetFwRule), regel.ziel_void())) &&
                               regel;
        ::VariantClear(&eintrag);
        if (!ist_regel) {
            return std::nullopt;
        }
        std::optional<FirewallRegel> gelesen = regel_lesen(*regel, eigenes);
        if (!gelesen) {
            return std::nullopt;
        }
        ergebnis.push_back(std::move(*gelesen));
    }
}

void firewall_lesen(WindowsNetzstand& stand) {
    Com<INetFwPolicy2> richtlinie;
    if (FAILED(::CoCreateInstance(__uuidof(NetFwPolicy2), nullptr, CLSCTX_INPROC_SERVER, __uuidof(INetFwPolicy2),
                                  richtlinie.ziel_void()))) {
        return;
    }
    INetFwPolicy2& r = *richtlinie;
    stand.domaene = profil_lesen(r, NET_FW_PROFILE2_DOMAIN);
    stand.privat = profil_lesen(r, NET_FW_PROFILE2_PRIVATE);
    stand.oeffentlich = profil_lesen(r, NET_FW_PROFILE2_PUBLIC);
    NET_FW_MODIFY_STATE zustand{};
    if (SUCCEEDED(r.get_LocalPolicyModifyState(&zustand))) {
        stand.lokale_richtlinie = static_cast<long>(zustand);
    }
    stand.regeln = regeln_lesen(r);
}

} // namespace

WindowsNetzstand netzstand_lesen(Ipv4Adresse pc_ip) {
    WindowsNetzstand stand;
    const ComAufDiesemThread com;
    if (!com.nutzbar()) {
        return stand;
    }
    if (const std::optional<Adapter> adapter = adapter_mit(pc_ip)) {
        stand.adapterart = adapter->art;
        netz_lesen(adapter->kennung, stand);
    }
    firewall_lesen(stand);
    return stand;
}

} // namespace tarvok::os
