// ConvertInterfaceLuidToGuid and the Network List Manager need Vista's API.
#ifndef _WIN32_WINNT
#  define _WIN32_WINNT 0x0601
#endif

#include "platform/windows_netzstand_win32.hpp"

#include "platform/adapterliste_win32.hpp"
#include "platform/com_win32.hpp"
#include "platform/gruppenrichtlinie_win32.hpp"
#include "platform/programmpfad_win32.hpp"

#include <netfw.h>
#include <netlistmgr.h>

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvok::os {

namespace {

// NET_FW_EDGE_TRAVERSAL_TYPE_DENY of icftypes.h, which mingw-w64 lacks.
constexpr long RAND_VERBOTEN = 0;

struct Adapter {
    GUID kennung{};
    long art = 0;
    int praefix = 32;
};

// The adapter that has the address.
std::optional<Adapter> adapter_mit(const Adapterliste& liste, Ipv4Adresse adresse) {
    for (auto* a = liste.adapter_anfang(); a != nullptr; a = a->Next) {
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
            gefunden.praefix = u->OnLinkPrefixLength;
            return gefunden;
        }
    }
    return std::nullopt;
}

// The category and name of the network the adapter is connected to.
void netz_lesen(INetworkListManager& netzliste, const GUID& adapter, Netzanschluss& anschluss) {
    Com<IEnumNetworkConnections> verbindungen;
    if (FAILED(netzliste.GetNetworkConnections(verbindungen.ziel())) || !verbindungen) {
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
            anschluss.kategorie = static_cast<long>(kategorie);
        }
        Bstr name;
        if (SUCCEEDED(netz->GetName(name.ziel()))) {
            anschluss.netzname = name.utf8();
        }
        return;
    }
}

std::vector<Netzanschluss> netze_lesen(const std::vector<Ipv4Adresse>& adressen, bool mit_com) {
    std::vector<Netzanschluss> netze;
    for (const Ipv4Adresse adresse : adressen) {
        netze.push_back({.adresse = adresse});
    }
    std::optional<Adapterliste> liste;
    try {
        liste.emplace();
    } catch (const std::exception&) {
        return netze;
    }
    Com<INetworkListManager> netzliste;
    const bool mit_netzliste = mit_com && SUCCEEDED(::CoCreateInstance(CLSID_NetworkListManager, nullptr, CLSCTX_ALL,
                                                                       IID_INetworkListManager,
                                                                       netzliste.ziel_void()));
    for (Netzanschluss& anschluss : netze) {
        const std::optional<Adapter> adapter = adapter_mit(*liste, anschluss.adresse);
        if (!adapter) {
            continue;
        }
        anschluss.adapterart = adapter->art;
        anschluss.praefix = adapter->praefix;
        if (mit_netzliste) {
            netz_lesen(*netzliste, adapter->kennung, anschluss);
        }
    }
    return netze;
}

// Every out-value is taken only once its call has returned: the order in
// which a call's arguments are evaluated is not fixed, so a call and the
// copy of what it fills in must never be arguments of one call.
std::optional<bool> ja_nein(HRESULT ergebnis, const VARIANT_BOOL& wert) {
    if (FAILED(ergebnis)) {
        return std::nullopt;
    }
    return wert != VARIANT_FALSE;
}

FirewallProfil profil_lesen(INetFwPolicy2& richtlinie, NET_FW_PROFILE_TYPE2 profil) {
    FirewallProfil ergebnis;
    VARIANT_BOOL an = VARIANT_FALSE;
    const HRESULT an_gelesen = richtlinie.get_FirewallEnabled(profil, &an);
    ergebnis.an = ja_nein(an_gelesen, an);
    VARIANT_BOOL blockiert = VARIANT_FALSE;
    const HRESULT blockiert_gelesen = richtlinie.get_BlockAllInboundTraffic(profil, &blockiert);
    ergebnis.alles_eingehende_blockiert = ja_nein(blockiert_gelesen, blockiert);
    NET_FW_ACTION aktion{};
    if (SUCCEEDED(richtlinie.get_DefaultInboundAction(profil, &aktion))) {
        ergebnis.eingehend_standard = static_cast<long>(aktion);
    }
    return ergebnis;
}

// Interfaces: empty (VT_EMPTY, or an empty array) for every adapter.
bool nennt_schnittstellen(const VARIANT& schnittstellen) {
    if ((schnittstellen.vt & VT_ARRAY) == 0 || schnittstellen.parray == nullptr) {
        return schnittstellen.vt != VT_EMPTY && schnittstellen.vt != VT_NULL;
    }
    LONG unten = 0;
    LONG oben = -1;
    if (FAILED(::SafeArrayGetLBound(schnittstellen.parray, 1, &unten)) ||
        FAILED(::SafeArrayGetUBound(schnittstellen.parray, 1, &oben))) {
        return true; // unreadable: it may name some
    }
    return oben >= unten;
}

// What INetFwRule2 and INetFwRule3 add; false if they are there and a
// property could not be read. A system without them (before Windows 7 and
// 8) has no such rules.
bool spaetere_eigenschaften_lesen(INetFwRule& r, FirewallRegel& regel) {
    Com<INetFwRule2> r2;
    if (SUCCEEDED(r.QueryInterface(__uuidof(INetFwRule2), r2.ziel_void())) && r2) {
        long kanten = 0;
        if (FAILED(r2->get_EdgeTraversalOptions(&kanten))) {
            return false;
        }
        regel.randueberquerung = regel.randueberquerung || kanten != RAND_VERBOTEN;
    }
    Com<INetFwRule3> r3;
    if (FAILED(r.QueryInterface(__uuidof(INetFwRule3), r3.ziel_void())) || !r3) {
        return true;
    }
    Bstr paket, lokale_nutzer, entfernte_nutzer, entfernte_rechner;
    long sicherheit = 0;
    if (FAILED(r3->get_LocalAppPackageId(paket.ziel())) || FAILED(r3->get_SecureFlags(&sicherheit)) ||
        FAILED(r3->get_LocalUserAuthorizedList(lokale_nutzer.ziel())) ||
        FAILED(r3->get_RemoteUserAuthorizedList(entfernte_nutzer.ziel())) ||
        FAILED(r3->get_RemoteMachineAuthorizedList(entfernte_rechner.ziel()))) {
        return false;
    }
    regel.bestimmte_nutzer =
        !lokale_nutzer.breit().empty() || !entfernte_nutzer.breit().empty() || !entfernte_rechner.breit().empty();
    // A Store app's rule names its package, not a path: it is that app's,
    // whatever its ApplicationName says. The owner is who made the rule
    // ([MS-FASP] 2.2.37: "the security principal that owns the rule"), no
    // condition on its traffic.
    if (!paket.breit().empty()) {
        regel.programm = RegelProgramm::anderes;
    }
    regel.sicherheit = sicherheit;
    return true;
}

// One rule; nothing if any of its properties could not be read.
std::optional<FirewallRegel> regel_lesen(INetFwRule& r, Programmvergleich& vergleich) {
    FirewallRegel regel;
    Bstr name, anwendung, dienst, ports, entfernte_ports, lokale_adressen, adressen, arten;
    VARIANT_BOOL aktiv = VARIANT_FALSE;
    VARIANT_BOOL kanten = VARIANT_FALSE;
    NET_FW_RULE_DIRECTION richtung{};
    NET_FW_ACTION aktion{};
    long profile = 0;
    long protokoll = 0;
    VARIANT schnittstellen;
    ::VariantInit(&schnittstellen);
    const bool gelesen =
        SUCCEEDED(r.get_Name(name.ziel())) && SUCCEEDED(r.get_Enabled(&aktiv)) &&
        SUCCEEDED(r.get_Direction(&richtung)) && SUCCEEDED(r.get_Action(&aktion)) &&
        SUCCEEDED(r.get_Profiles(&profile)) && SUCCEEDED(r.get_Protocol(&protokoll)) &&
        SUCCEEDED(r.get_ApplicationName(anwendung.ziel())) && SUCCEEDED(r.get_ServiceName(dienst.ziel())) &&
        SUCCEEDED(r.get_LocalPorts(ports.ziel())) && SUCCEEDED(r.get_RemotePorts(entfernte_ports.ziel())) &&
        SUCCEEDED(r.get_LocalAddresses(lokale_adressen.ziel())) && SUCCEEDED(r.get_RemoteAddresses(adressen.ziel())) &&
        SUCCEEDED(r.get_InterfaceTypes(arten.ziel())) && SUCCEEDED(r.get_Interfaces(&schnittstellen)) &&
        SUCCEEDED(r.get_EdgeTraversal(&kanten));
    regel.bestimmte_schnittstellen = gelesen && nennt_schnittstellen(schnittstellen);
    ::VariantClear(&schnittstellen);
    if (!gelesen) {
        return std::nullopt;
    }
    regel.name = name.utf8();
    regel.aktiv = aktiv != VARIANT_FALSE;
    regel.richtung = static_cast<long>(richtung);
    regel.aktion = static_cast<long>(aktion);
    regel.profile = profile;
    regel.protokoll = protokoll;
    regel.lokale_ports = ports.utf8();
    regel.entfernte_ports = entfernte_ports.utf8();
    regel.lokale_adressen = lokale_adressen.utf8();
    regel.entfernte_adressen = adressen.utf8();
    regel.schnittstellenarten = arten.utf8();
    regel.randueberquerung = kanten != VARIANT_FALSE;
    regel.dienst = dienst.utf8();
    regel.programm = vergleich.pruefen(anwendung.breit());
    if (!spaetere_eigenschaften_lesen(r, regel)) {
        return std::nullopt;
    }
    return regel;
}

std::optional<std::vector<FirewallRegel>> regeln_lesen(INetFwPolicy2& richtlinie, Programmvergleich& vergleich) {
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
        std::optional<FirewallRegel> gelesen = regel_lesen(*regel, vergleich);
        if (!gelesen) {
            return std::nullopt;
        }
        ergebnis.push_back(std::move(*gelesen));
    }
}

void firewall_lesen(WindowsNetzstand& stand, Programmvergleich& vergleich) {
    Com<INetFwPolicy2> richtlinie;
    if (FAILED(::CoCreateInstance(__uuidof(NetFwPolicy2), nullptr, CLSCTX_INPROC_SERVER, __uuidof(INetFwPolicy2),
                                  richtlinie.ziel_void()))) {
        return;
    }
    INetFwPolicy2& r = *richtlinie;
    stand.domaene = profil_lesen(r, NET_FW_PROFILE2_DOMAIN);
    stand.privat = profil_lesen(r, NET_FW_PROFILE2_PRIVATE);
    stand.oeffentlich = profil_lesen(r, NET_FW_PROFILE2_PUBLIC);
    stand.regeln = regeln_lesen(r, vergleich);
}

} // namespace

WindowsNetzstand netzstand_lesen(const std::vector<Ipv4Adresse>& adressen) {
    WindowsNetzstand stand;
    const ComAufDiesemThread com;
    // The adapters and group policy's registry key need no COM: each
    // address keeps its entry and its prefix, and the policy is read,
    // also where COM cannot be had on this thread.
    stand.netze = netze_lesen(adressen, com.nutzbar());
    Programmvergleich vergleich;
    if (com.nutzbar()) {
        firewall_lesen(stand, vergleich);
    }
    stand.richtlinie = gruppenrichtlinie_lesen(vergleich);
    return stand;
}

} // namespace tarvok::os
