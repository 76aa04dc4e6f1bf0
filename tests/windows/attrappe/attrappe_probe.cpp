// The stand-in seen from outside, through COM as the program uses it:
//
//   attrappe_probe lesen                   prints all that the Network List
//                                          Manager and NetFwPolicy2 say, one
//                                          line per object, in the
//                                          scenario's notation ("-" for a
//                                          NULL BSTR)
//   attrappe_probe pruefen                 checks how the objects answer
//                                          where Windows has rules of its
//                                          own (wrong arguments, the
//                                          enumerators, the connection
//                                          points, readings from several
//                                          threads); one line per check
//   attrappe_probe ereignisse NEU SEKUNDEN advises a sink on every
//                                          connection point, puts the file
//                                          NEU in the place of the scenario
//                                          and prints each event that comes
//                                          within SEKUNDEN, with the
//                                          milliseconds since; then the
//                                          number of rules it answers, and
//                                          whether the firewall's store
//                                          changed meanwhile
//   attrappe_probe warten SEKUNDEN         waits with RegNotifyChangeKeyValue
//                                          on the firewall's store; prints
//                                          "geweckt MS" or "nicht_geweckt"
//
// "--dll PFAD" first: the objects come from that DLL, registered for this
// process only (CoRegisterClassObject), not from the registry; and they are
// used from a thread other than the one that registered them.
//
// Output is UTF-8; exit status 0 when everything worked, 1 otherwise, 2 on
// wrong use. Windows only, statically linked: it runs in sessions that
// have none of the program's DLLs.

#include "attrappe_einsetzen.hpp" // <windows.h> without winsock.h

#include <winsock2.h>

#include <fcntl.h>
#include <iphlpapi.h>
#include <io.h>
#include <netfw.h>
#include <netioapi.h>
#include <netlistmgr.h>
#include <objbase.h>
#include <ocidl.h>
#include <olectl.h>
#include <oleauto.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// --- small things ------------------------------------------------------------

template <class T>
class Com {
public:
    Com() = default;
    ~Com() { loslassen(); }
    Com(const Com& anderer) : z_(anderer.z_) {
        if (z_ != nullptr) {
            z_->AddRef();
        }
    }
    Com& operator=(const Com&) = delete;
    T* operator->() const { return z_; }
    T* get() const { return z_; }
    explicit operator bool() const { return z_ != nullptr; }
    T** ziel() {
        loslassen();
        return &z_;
    }
    void** ziel_void() { return reinterpret_cast<void**>(ziel()); }

private:
    void loslassen() {
        if (z_ != nullptr) {
            z_->Release();
            z_ = nullptr;
        }
    }
    T* z_ = nullptr;
};

std::string utf8(const wchar_t* text, std::size_t laenge) {
    if (laenge == 0) {
        return {};
    }
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(laenge), nullptr, 0, nullptr, nullptr);
    std::string ergebnis(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(laenge), ergebnis.data(), n, nullptr, nullptr);
    return ergebnis;
}

std::wstring breit(const std::string& text) {
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring ergebnis(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), ergebnis.data(), n);
    return ergebnis;
}

void ausgeben(const std::string& zeile) {
    const std::string mit_ende = zeile + "\n";
    std::fwrite(mit_ende.data(), 1, mit_ende.size(), stdout);
    std::fflush(stdout);
}

std::string hex(unsigned long wert) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", wert);
    return text;
}

std::string guid_text(const GUID& g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                  g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

// A string as the scenario writes it, quoted; "-" for a NULL BSTR, which is
// what Windows gives for an empty property.
std::string zitiert(BSTR text) {
    if (text == nullptr) {
        return "-";
    }
    std::string ergebnis = "\"";
    for (const char c : utf8(text, ::SysStringLen(text))) {
        ergebnis += c;
        if (c == '"') {
            ergebnis += '"';
        }
    }
    return ergebnis + "\"";
}

class Text {
public:
    Text() = default;
    ~Text() { ::SysFreeString(t_); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    BSTR* ziel() {
        ::SysFreeString(t_);
        t_ = nullptr;
        return &t_;
    }
    BSTR get() const { return t_; }

private:
    BSTR t_ = nullptr;
};

std::string fehler(HRESULT h) { return hex(static_cast<unsigned long>(h)); }

// A string property as "key=value", or "key=!0x..." when the call failed.
template <class Objekt>
std::string text_feld(const char* name, Objekt* o, HRESULT (STDMETHODCALLTYPE Objekt::*get)(BSTR*)) {
    Text t;
    const HRESULT h = (o->*get)(t.ziel());
    return std::string(" ") + name + "=" + (FAILED(h) ? "!" + fehler(h) : zitiert(t.get()));
}

template <class Objekt, class Wert>
std::string zahl_feld(const char* name, Objekt* o, HRESULT (STDMETHODCALLTYPE Objekt::*get)(Wert*), bool als_hex = false) {
    Wert w{};
    const HRESULT h = (o->*get)(&w);
    if (FAILED(h)) {
        return std::string(" ") + name + "=!" + fehler(h);
    }
    const long zahl = static_cast<long>(w);
    return std::string(" ") + name + "=" + (als_hex ? hex(static_cast<unsigned long>(zahl)) : std::to_string(zahl));
}

template <class Objekt>
std::string ja_nein_feld(const char* name, Objekt* o, HRESULT (STDMETHODCALLTYPE Objekt::*get)(VARIANT_BOOL*)) {
    VARIANT_BOOL w = 2; // neither: a getter that leaves it shows
    const HRESULT h = (o->*get)(&w);
    if (FAILED(h)) {
        return std::string(" ") + name + "=!" + fehler(h);
    }
    return std::string(" ") + name + "=" + (w == VARIANT_TRUE ? "ja" : w == VARIANT_FALSE ? "nein" : "?");
}

// A list of names (VT_ARRAY of VARIANT BSTRs), comma-joined; "-" for none.
std::string namen_text(HRESULT h, VARIANT& v) {
    if (FAILED(h)) {
        return "!" + fehler(h);
    }
    if (v.vt == VT_EMPTY) {
        return "-";
    }
    if (v.vt != (VT_ARRAY | VT_VARIANT) || v.parray == nullptr) {
        return "?vt=" + std::to_string(v.vt);
    }
    LONG unten = 0, oben = -1;
    ::SafeArrayGetLBound(v.parray, 1, &unten);
    ::SafeArrayGetUBound(v.parray, 1, &oben);
    std::string ergebnis = "\"";
    for (LONG i = unten; i <= oben; ++i) {
        VARIANT element;
        ::VariantInit(&element);
        ::SafeArrayGetElement(v.parray, &i, &element);
        if (i > unten) {
            ergebnis += ",";
        }
        ergebnis += element.vt == VT_BSTR ? utf8(element.bstrVal, ::SysStringLen(element.bstrVal)) : "?";
        ::VariantClear(&element);
    }
    return ergebnis + "\"";
}

// --- where the objects come from ------------------------------------------------

HRESULT erzeugen(const CLSID& klasse, const IID& iid, void** ziel) {
    return ::CoCreateInstance(klasse, nullptr, CLSCTX_INPROC_SERVER, iid, ziel);
}

// --- lesen --------------------------------------------------------------------

// The IPv4 address of each adapter, by the GUID the program computes for
// it (GetAdaptersAddresses, ConvertInterfaceLuidToGuid).
std::map<std::string, std::string> adapter_adressen() {
    std::map<std::string, std::string> ergebnis;
    std::vector<unsigned char> puffer(64 * 1024);
    ULONG groesse = static_cast<ULONG>(puffer.size());
    if (::GetAdaptersAddresses(AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER, nullptr,
                               reinterpret_cast<IP_ADAPTER_ADDRESSES*>(puffer.data()), &groesse) != NO_ERROR) {
        return ergebnis;
    }
    for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(puffer.data()); a != nullptr; a = a->Next) {
        GUID g{};
        if (a->FirstUnicastAddress == nullptr || ::ConvertInterfaceLuidToGuid(&a->Luid, &g) != NO_ERROR) {
            continue;
        }
        const auto* b = reinterpret_cast<const unsigned char*>(
            &reinterpret_cast<const sockaddr_in*>(a->FirstUnicastAddress->Address.lpSockaddr)->sin_addr);
        char text[16];
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
        ergebnis[guid_text(g)] = text;
    }
    return ergebnis;
}


int lesen() {
    int fehlschlaege = 0;
    Com<INetworkListManager> liste;
    HRESULT h = erzeugen(CLSID_NetworkListManager, __uuidof(INetworkListManager), liste.ziel_void());
    if (FAILED(h)) {
        ausgeben("FAIL: NetworkListManager: " + fehler(h));
        ++fehlschlaege;
    } else {
        ausgeben("liste" + ja_nein_feld("verbunden", liste.get(), &INetworkListManager::IsConnected) +
                 ja_nein_feld("internet", liste.get(), &INetworkListManager::IsConnectedToInternet) +
                 zahl_feld("konnektivitaet", liste.get(), &INetworkListManager::GetConnectivity, true));
        Com<IEnumNetworks> netze;
        h = liste->GetNetworks(NLM_ENUM_NETWORK_ALL, netze.ziel());
        for (;;) {
            Com<INetwork> netz;
            ULONG geholt = 0;
            if (FAILED(h) || netze->Next(1, netz.ziel(), &geholt) != S_OK || geholt != 1) {
                break;
            }
            GUID kennung{};
            netz->GetNetworkId(&kennung);
            Com<IEnumNetworkConnections> eigene;
            int anzahl = 0;
            if (SUCCEEDED(netz->GetNetworkConnections(eigene.ziel()))) {
                for (Com<INetworkConnection> v; eigene->Next(1, v.ziel(), nullptr) == S_OK;) {
                    ++anzahl;
                }
            }
            DWORD zeiten[4] = {};
            netz->GetTimeCreatedAndConnected(&zeiten[0], &zeiten[1], &zeiten[2], &zeiten[3]);
            ausgeben("netz" + text_feld("name", netz.get(), &INetwork::GetName) +
                     text_feld("beschreibung", netz.get(), &INetwork::GetDescription) +
                     zahl_feld("kategorie", netz.get(), &INetwork::GetCategory) +
                     zahl_feld("konnektivitaet", netz.get(), &INetwork::GetConnectivity, true) +
                     ja_nein_feld("verbunden", netz.get(), &INetwork::get_IsConnected) +
                     ja_nein_feld("internet", netz.get(), &INetwork::get_IsConnectedToInternet) +
                     zahl_feld("domaenentyp", netz.get(), &INetwork::GetDomainType) +
                     " kennung=" + guid_text(kennung) + " verbindungen=" + std::to_string(anzahl) +
                     (zeiten[1] != 0 && zeiten[3] != 0 ? "" : " zeiten=0"));
        }
        const std::map<std::string, std::string> adressen = adapter_adressen();
        Com<IEnumNetworkConnections> verbindungen;
        h = liste->GetNetworkConnections(verbindungen.ziel());
        for (;;) {
            Com<INetworkConnection> v;
            ULONG geholt = 0;
            if (FAILED(h) || verbindungen->Next(1, v.ziel(), &geholt) != S_OK || geholt != 1) {
                break;
            }
            GUID adapter{}, kennung{};
            v->GetAdapterId(&adapter);
            v->GetConnectionId(&kennung);
            const auto a = adressen.find(guid_text(adapter));
            Com<INetwork> netz;
            Text name;
            if (SUCCEEDED(v->GetNetwork(netz.ziel())) && netz) {
                netz->GetName(name.ziel());
            }
            ausgeben("verbindung netz=" + zitiert(name.get()) +
                     " adapter=" + (a == adressen.end() ? "unbekannt" : a->second) +
                     " kennung=" + (IsEqualGUID(adapter, kennung) ? "wie_adapter" : guid_text(kennung)) +
                     zahl_feld("konnektivitaet", v.get(), &INetworkConnection::GetConnectivity, true) +
                     ja_nein_feld("verbunden", v.get(), &INetworkConnection::get_IsConnected) +
                     ja_nein_feld("internet", v.get(), &INetworkConnection::get_IsConnectedToInternet) +
                     zahl_feld("domaenentyp", v.get(), &INetworkConnection::GetDomainType));
        }
    }

    Com<INetFwPolicy2> richtlinie;
    h = erzeugen(__uuidof(NetFwPolicy2), __uuidof(INetFwPolicy2), richtlinie.ziel_void());
    if (FAILED(h)) {
        ausgeben("FAIL: NetFwPolicy2: " + fehler(h));
        return 1;
    }
    ausgeben("richtlinie" + zahl_feld("aktuelle_profile", richtlinie.get(), &INetFwPolicy2::get_CurrentProfileTypes, true) +
             zahl_feld("modifizierbarkeit", richtlinie.get(), &INetFwPolicy2::get_LocalPolicyModifyState));
    for (const auto& [bit, name] : {std::pair{NET_FW_PROFILE2_DOMAIN, "domaene"}, std::pair{NET_FW_PROFILE2_PRIVATE, "privat"},
                                    std::pair{NET_FW_PROFILE2_PUBLIC, "oeffentlich"}}) {
        INetFwPolicy2* r = richtlinie.get();
        std::string zeile = std::string("profil ") + name;
        auto ja_nein = [&](const char* feld, HRESULT (STDMETHODCALLTYPE INetFwPolicy2::*get)(NET_FW_PROFILE_TYPE2, VARIANT_BOOL*)) {
            VARIANT_BOOL w = 2;
            const HRESULT e = (r->*get)(bit, &w);
            zeile += std::string(" ") + feld + "=" +
                     (FAILED(e) ? "!" + fehler(e) : w == VARIANT_TRUE ? "ja" : w == VARIANT_FALSE ? "nein" : "?");
        };
        auto aktion = [&](const char* feld, HRESULT (STDMETHODCALLTYPE INetFwPolicy2::*get)(NET_FW_PROFILE_TYPE2, NET_FW_ACTION*)) {
            NET_FW_ACTION w{};
            const HRESULT e = (r->*get)(bit, &w);
            zeile += std::string(" ") + feld + "=" + (FAILED(e) ? "!" + fehler(e) : std::to_string(w));
        };
        ja_nein("an", &INetFwPolicy2::get_FirewallEnabled);
        ja_nein("alles_blockieren", &INetFwPolicy2::get_BlockAllInboundTraffic);
        aktion("eingehend", &INetFwPolicy2::get_DefaultInboundAction);
        aktion("ausgehend", &INetFwPolicy2::get_DefaultOutboundAction);
        ja_nein("benachrichtigungen_aus", &INetFwPolicy2::get_NotificationsDisabled);
        ja_nein("unicast_aus", &INetFwPolicy2::get_UnicastResponsesToMulticastBroadcastDisabled);
        VARIANT ausgenommen;
        ::VariantInit(&ausgenommen);
        zeile += " ausgenommen=" + namen_text(r->get_ExcludedInterfaces(bit, &ausgenommen), ausgenommen);
        ::VariantClear(&ausgenommen);
        ausgeben(zeile);
    }

    // The rules, read the way the program reads them.
    const auto beginn = std::chrono::steady_clock::now();
    Com<INetFwRules> regeln;
    Com<IUnknown> roh;
    Com<IEnumVARIANT> eintraege;
    if (FAILED(h = richtlinie->get_Rules(regeln.ziel())) || FAILED(h = regeln->get__NewEnum(roh.ziel())) ||
        FAILED(h = roh->QueryInterface(IID_IEnumVARIANT, eintraege.ziel_void()))) {
        ausgeben("FAIL: the rules: " + fehler(h));
        return 1;
    }
    LONG anzahl = -1;
    regeln->get_Count(&anzahl);
    std::vector<std::string> zeilen;
    for (;;) {
        VARIANT eintrag;
        ::VariantInit(&eintrag);
        ULONG geholt = 0;
        h = eintraege->Next(1, &eintrag, &geholt);
        if (h == S_FALSE && geholt == 0) {
            break;
        }
        Com<INetFwRule> r1;
        Com<INetFwRule2> r2;
        Com<INetFwRule3> r3;
        if (h != S_OK || geholt != 1 || eintrag.vt != VT_DISPATCH ||
            FAILED(eintrag.pdispVal->QueryInterface(__uuidof(INetFwRule), r1.ziel_void())) ||
            FAILED(eintrag.pdispVal->QueryInterface(__uuidof(INetFwRule2), r2.ziel_void())) ||
            FAILED(eintrag.pdispVal->QueryInterface(__uuidof(INetFwRule3), r3.ziel_void()))) {
            ::VariantClear(&eintrag);
            ausgeben("FAIL: an entry of the rules is no rule: " + fehler(h) + " vt=" + std::to_string(eintrag.vt));
            return 1;
        }
        ::VariantClear(&eintrag);
        INetFwRule* r = r1.get();
        VARIANT schnittstellen;
        ::VariantInit(&schnittstellen);
        const std::string liste_text = namen_text(r->get_Interfaces(&schnittstellen), schnittstellen);
        ::VariantClear(&schnittstellen);
        zeilen.push_back(
            "regel" + text_feld("name", r, &INetFwRule::get_Name) + text_feld("beschreibung", r, &INetFwRule::get_Description) +
            text_feld("anwendung", r, &INetFwRule::get_ApplicationName) + text_feld("dienst", r, &INetFwRule::get_ServiceName) +
            zahl_feld("protokoll", r, &INetFwRule::get_Protocol) + text_feld("lokale_ports", r, &INetFwRule::get_LocalPorts) +
            text_feld("entfernte_ports", r, &INetFwRule::get_RemotePorts) +
            text_feld("lokale_adressen", r, &INetFwRule::get_LocalAddresses) +
            text_feld("entfernte_adressen", r, &INetFwRule::get_RemoteAddresses) +
            text_feld("icmp", r, &INetFwRule::get_IcmpTypesAndCodes) + zahl_feld("richtung", r, &INetFwRule::get_Direction) +
            " schnittstellen=" + liste_text + text_feld("schnittstellenarten", r, &INetFwRule::get_InterfaceTypes) +
            ja_nein_feld("aktiv", r, &INetFwRule::get_Enabled) + text_feld("gruppe", r, &INetFwRule::get_Grouping) +
            zahl_feld("profile", r, &INetFwRule::get_Profiles, true) +
            ja_nein_feld("randdurchlauf", r, &INetFwRule::get_EdgeTraversal) +
            zahl_feld("randdurchlauf_optionen", r2.get(), &INetFwRule2::get_EdgeTraversalOptions) +
            zahl_feld("aktion", r, &INetFwRule::get_Action) + text_feld("paket", r3.get(), &INetFwRule3::get_LocalAppPackageId) +
            text_feld("besitzer", r3.get(), &INetFwRule3::get_LocalUserOwner) +
            text_feld("lokale_benutzer", r3.get(), &INetFwRule3::get_LocalUserAuthorizedList) +
            text_feld("entfernte_benutzer", r3.get(), &INetFwRule3::get_RemoteUserAuthorizedList) +
            text_feld("entfernte_rechner", r3.get(), &INetFwRule3::get_RemoteMachineAuthorizedList) +
            zahl_feld("sicherheit", r3.get(), &INetFwRule3::get_SecureFlags));
    }
    const auto dauer = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - beginn).count();
    char zeit[32];
    std::snprintf(zeit, sizeof zeit, "%.1f", dauer);
    ausgeben("regeln anzahl=" + std::to_string(anzahl) + " gelesen=" + std::to_string(zeilen.size()));
    std::fprintf(stderr, "the rules read in %s ms\n", zeit);
    for (const std::string& z : zeilen) {
        ausgeben(z);
    }
    return fehlschlaege == 0 && anzahl == static_cast<LONG>(zeilen.size()) ? 0 : 1;
}

// --- pruefen ------------------------------------------------------------------

int fehlschlaege = 0;

void pruefe(bool gut, const std::string& was) {
    ausgeben((gut ? "ok: " : "FAIL: ") + was);
    fehlschlaege += gut ? 0 : 1;
}

// A sink of all three kinds; counts what it gets, with the time.
class Senke : public INetworkEvents, public INetworkConnectionEvents, public INetworkListManagerEvents {
public:
    explicit Senke(bool alle_arten = true) : alle_arten_(alle_arten) {}
    virtual ~Senke() = default;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++zaehler_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG rest = --zaehler_;
        if (rest == 0) {
            delete this;
        }
        return rest;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ziel) override {
        *ziel = nullptr;
        if (IsEqualIID(iid, IID_IUnknown)) {
            *ziel = static_cast<INetworkEvents*>(this);
        } else if (alle_arten_ && IsEqualIID(iid, __uuidof(INetworkEvents))) {
            *ziel = static_cast<INetworkEvents*>(this);
        } else if (alle_arten_ && IsEqualIID(iid, __uuidof(INetworkConnectionEvents))) {
            *ziel = static_cast<INetworkConnectionEvents*>(this);
        } else if (alle_arten_ && IsEqualIID(iid, __uuidof(INetworkListManagerEvents))) {
            *ziel = static_cast<INetworkListManagerEvents*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NetworkAdded(GUID netz) override { return merken("NetworkAdded netz=" + guid_text(netz)); }
    HRESULT STDMETHODCALLTYPE NetworkDeleted(GUID netz) override {
        return merken("NetworkDeleted netz=" + guid_text(netz));
    }
    HRESULT STDMETHODCALLTYPE NetworkConnectivityChanged(GUID netz, NLM_CONNECTIVITY k) override {
        return merken("NetworkConnectivityChanged netz=" + guid_text(netz) + " konnektivitaet=" + hex(k));
    }
    HRESULT STDMETHODCALLTYPE NetworkPropertyChanged(GUID netz, NLM_NETWORK_PROPERTY_CHANGE flags) override {
        return merken("NetworkPropertyChanged netz=" + guid_text(netz) + " flags=" + hex(flags));
    }
    HRESULT STDMETHODCALLTYPE NetworkConnectionConnectivityChanged(GUID, NLM_CONNECTIVITY k) override {
        return merken("NetworkConnectionConnectivityChanged konnektivitaet=" + hex(k));
    }
    HRESULT STDMETHODCALLTYPE NetworkConnectionPropertyChanged(GUID, NLM_CONNECTION_PROPERTY_CHANGE flags) override {
        return merken("NetworkConnectionPropertyChanged flags=" + hex(flags));
    }
    HRESULT STDMETHODCALLTYPE ConnectivityChanged(NLM_CONNECTIVITY k) override {
        return merken("ConnectivityChanged konnektivitaet=" + hex(k));
    }

    void namen_kennen(const GUID& netz, const std::string& name) {
        std::lock_guard<std::mutex> g(sperre_);
        namen_[guid_text(netz)] = name;
    }
    void ab_jetzt() {
        std::lock_guard<std::mutex> g(sperre_);
        beginn_ = std::chrono::steady_clock::now();
    }
    // What came, the networks named as they are known now (a network
    // added by the change is known only after its event).
    std::vector<std::string> ereignisse() {
        std::lock_guard<std::mutex> g(sperre_);
        std::vector<std::string> ergebnis = ereignisse_;
        for (std::string& e : ergebnis) {
            for (const auto& [kennung, name] : namen_) {
                for (std::size_t stelle; (stelle = e.find(kennung)) != std::string::npos;) {
                    e.replace(stelle, kennung.size(), name);
                }
            }
        }
        return ergebnis;
    }

private:
    HRESULT merken(const std::string& was) {
        std::lock_guard<std::mutex> g(sperre_);
        const long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - beginn_)
                                              .count());
        ereignisse_.push_back(std::to_string(ms) + " " + was +
                              (::GetCurrentThreadId() == haupt_ ? " auf_dem_aufrufenden_faden" : ""));
        return S_OK;
    }
    std::atomic<ULONG> zaehler_{1};
    bool alle_arten_;
    std::mutex sperre_;
    std::map<std::string, std::string> namen_;
    std::chrono::steady_clock::time_point beginn_ = std::chrono::steady_clock::now();
    std::vector<std::string> ereignisse_;
    DWORD haupt_ = ::GetCurrentThreadId();
};

void policy_pruefen(INetFwPolicy2* r) {
    using Ja = HRESULT (STDMETHODCALLTYPE INetFwPolicy2::*)(NET_FW_PROFILE_TYPE2, VARIANT_BOOL*);
    const std::pair<const char*, Ja> getter[] = {
        {"FirewallEnabled", &INetFwPolicy2::get_FirewallEnabled},
        {"BlockAllInboundTraffic", &INetFwPolicy2::get_BlockAllInboundTraffic},
        {"NotificationsDisabled", &INetFwPolicy2::get_NotificationsDisabled},
        {"UnicastResponsesToMulticastBroadcastDisabled", &INetFwPolicy2::get_UnicastResponsesToMulticastBroadcastDisabled},
    };
    // One profile bit each is what Windows takes; more than one, none, or
    // the "all" value are refused.
    const std::pair<long, HRESULT> profile[] = {{NET_FW_PROFILE2_DOMAIN, S_OK}, {NET_FW_PROFILE2_PRIVATE, S_OK},
                                                {NET_FW_PROFILE2_PUBLIC, S_OK}, {0, E_INVALIDARG},
                                                {3, E_INVALIDARG},              {6, E_INVALIDARG},
                                                {NET_FW_PROFILE2_ALL, E_INVALIDARG}, {8, E_INVALIDARG}};
    for (const auto& [profil, erwartet] : profile) {
        const auto p = static_cast<NET_FW_PROFILE_TYPE2>(profil);
        std::string falsch;
        for (const auto& [name, get] : getter) {
            VARIANT_BOOL w{};
            if (const HRESULT h = (r->*get)(p, &w); h != erwartet) {
                falsch += std::string(" ") + name + "=" + fehler(h);
            }
        }
        NET_FW_ACTION a{};
        if (const HRESULT h = r->get_DefaultInboundAction(p, &a); h != erwartet) {
            falsch += " DefaultInboundAction=" + fehler(h);
        }
        if (const HRESULT h = r->get_DefaultOutboundAction(p, &a); h != erwartet) {
            falsch += " DefaultOutboundAction=" + fehler(h);
        }
        VARIANT v;
        ::VariantInit(&v);
        if (const HRESULT h = r->get_ExcludedInterfaces(p, &v); h != erwartet) {
            falsch += " ExcludedInterfaces=" + fehler(h);
        }
        ::VariantClear(&v);
        pruefe(falsch.empty(), "the per-profile getters answer " + fehler(erwartet) + " for the profile " +
                                   hex(static_cast<unsigned long>(profil)) + falsch);
    }
    // A program without administrator rights changes nothing.
    const std::pair<const char*, HRESULT> aenderungen[] = {
        {"put_FirewallEnabled", r->put_FirewallEnabled(NET_FW_PROFILE2_PUBLIC, VARIANT_FALSE)},
        {"put_BlockAllInboundTraffic", r->put_BlockAllInboundTraffic(NET_FW_PROFILE2_PUBLIC, VARIANT_TRUE)},
        {"put_DefaultInboundAction", r->put_DefaultInboundAction(NET_FW_PROFILE2_PUBLIC, NET_FW_ACTION_ALLOW)},
        {"RestoreLocalFirewallDefaults", r->RestoreLocalFirewallDefaults()},
    };
    for (const auto& [name, h] : aenderungen) {
        pruefe(h == E_ACCESSDENIED, std::string(name) + " is refused with E_ACCESSDENIED: " + fehler(h));
    }
    VARIANT_BOOL an = VARIANT_TRUE;
    Text gruppe_weg;
    *gruppe_weg.ziel() = ::SysAllocString(L"@keine.dll,-1");
    const HRESULT h = r->IsRuleGroupEnabled(NET_FW_PROFILE2_ALL, gruppe_weg.get(), &an);
    pruefe(h == S_FALSE && an == VARIANT_FALSE, "IsRuleGroupEnabled of a group that does not exist: S_FALSE, " + fehler(h));
}

Com<INetFwRule> regel_aus(VARIANT& v) {
    Com<INetFwRule> r;
    if (v.vt == VT_DISPATCH && v.pdispVal != nullptr) {
        v.pdispVal->QueryInterface(__uuidof(INetFwRule), r.ziel_void());
    }
    ::VariantClear(&v);
    return r;
}

std::string name_von(INetFwRule* r) {
    Text t;
    if (r == nullptr || FAILED(r->get_Name(t.ziel()))) {
        return "?";
    }
    return zitiert(t.get());
}

// The rules' enumerator as IEnumVARIANT is to behave.
void aufzaehlung_pruefen(INetFwRules* regeln) {
    LONG anzahl = 0;
    regeln->get_Count(&anzahl);
    if (anzahl < 4) {
        pruefe(false, "the scenario has at least 4 rules for these checks, not " + std::to_string(anzahl));
        return;
    }
    Com<IUnknown> roh;
    Com<IEnumVARIANT> e;
    regeln->get__NewEnum(roh.ziel());
    roh->QueryInterface(IID_IEnumVARIANT, e.ziel_void());

    VARIANT drei[3];
    ULONG geholt = 0;
    HRESULT h = e->Next(3, drei, &geholt);
    std::vector<std::string> erste;
    for (ULONG i = 0; i < geholt; ++i) {
        erste.push_back(name_von(regel_aus(drei[i]).get()));
    }
    pruefe(h == S_OK && geholt == 3, "Next(3) gives 3 rules with S_OK: " + fehler(h) + ", " + std::to_string(geholt));

    Com<IEnumVARIANT> kopie;
    e->Clone(kopie.ziel());
    VARIANT a, b;
    e->Next(1, &a, nullptr);
    kopie->Next(1, &b, nullptr);
    const std::string vierte = name_von(regel_aus(a).get());
    pruefe(vierte == name_von(regel_aus(b).get()), "a clone goes on where the original is: " + vierte);

    e->Reset();
    VARIANT c;
    e->Next(1, &c, nullptr);
    pruefe(!erste.empty() && name_von(regel_aus(c).get()) == erste[0], "Reset starts again at the first rule");

    h = e->Skip(static_cast<ULONG>(anzahl) - 2);
    VARIANT d;
    h = e->Next(1, &d, &geholt);
    const bool letzte_da = h == S_OK && geholt == 1;
    ::VariantClear(&d);
    h = e->Next(1, &d, &geholt);
    pruefe(letzte_da && h == S_FALSE && geholt == 0, "after Skip to the last rule, Next gives it, then S_FALSE and none");
    pruefe(e->Skip(1) == S_FALSE, "Skip beyond the end answers S_FALSE");

    // Item finds a rule by its name, whatever its case; an unknown name is
    // ERROR_FILE_NOT_FOUND.
    Com<INetFwRule> gefunden;
    std::string erster_name = erste.empty() ? "" : erste[0].substr(1, erste[0].size() - 2);
    for (auto& c2 : erster_name) {
        c2 = static_cast<char>(std::toupper(static_cast<unsigned char>(c2)));
    }
    Text name;
    *name.ziel() = ::SysAllocString(breit(erster_name).c_str());
    h = regeln->Item(name.get(), gefunden.ziel());
    pruefe(SUCCEEDED(h) && gefunden, "Item finds " + erster_name + " in capitals: " + fehler(h));
    *name.ziel() = ::SysAllocString(L"Keine solche Regel");
    h = regeln->Item(name.get(), gefunden.ziel());
    pruefe(h == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) && !gefunden, "Item of an unknown name: " + fehler(h));

    // One object, every rule interface, as Windows' rule objects have.
    {
        VARIANT v;
        e->Reset();
        e->Next(1, &v, nullptr);
        const Com<INetFwRule> r = regel_aus(v);
        Com<IUnknown> identitaet;
        r->QueryInterface(IID_IUnknown, identitaet.ziel_void());
        std::string falsch;
        for (const auto& [name2, iid] : {std::pair{"IDispatch", &IID_IDispatch}, std::pair{"INetFwRule", &__uuidof(INetFwRule)},
                                        std::pair{"INetFwRule2", &__uuidof(INetFwRule2)},
                                        std::pair{"INetFwRule3", &__uuidof(INetFwRule3)}}) {
            Com<IUnknown> s, u;
            if (FAILED(r->QueryInterface(*iid, s.ziel_void())) || FAILED(s->QueryInterface(IID_IUnknown, u.ziel_void())) ||
                u.get() != identitaet.get()) {
                falsch += std::string(" ") + name2;
            }
        }
        Com<IUnknown> nicht;
        const HRESULT q = r->QueryInterface(__uuidof(INetFwPolicy2), nicht.ziel_void());
        pruefe(falsch.empty() && q == E_NOINTERFACE,
               "a rule gives IDispatch, INetFwRule, INetFwRule2, INetFwRule3 with one identity, and no policy" + falsch);
        pruefe(r->put_Enabled(VARIANT_TRUE) == E_ACCESSDENIED, "a rule's put_Enabled is refused with E_ACCESSDENIED");
    }
}

// Readings from several threads of the apartment at once: each sees every
// rule once.
void faeden_pruefen(LONG anzahl) {
    std::atomic<int> falsch{0};
    std::vector<std::thread> faeden;
    for (int f = 0; f < 4; ++f) {
        faeden.emplace_back([&] {
            ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            for (int runde = 0; runde < 10; ++runde) {
                Com<INetFwPolicy2> p;
                Com<INetFwRules> regeln;
                Com<IUnknown> roh;
                Com<IEnumVARIANT> e;
                if (FAILED(erzeugen(__uuidof(NetFwPolicy2), __uuidof(INetFwPolicy2), p.ziel_void())) ||
                    FAILED(p->get_Rules(regeln.ziel())) || FAILED(regeln->get__NewEnum(roh.ziel())) ||
                    FAILED(roh->QueryInterface(IID_IEnumVARIANT, e.ziel_void()))) {
                    ++falsch;
                    continue;
                }
                LONG gesehen = 0;
                VARIANT v;
                while (e->Next(1, &v, nullptr) == S_OK) {
                    gesehen += regel_aus(v) ? 1 : 0;
                }
                falsch += gesehen == anzahl ? 0 : 1;
            }
            ::CoUninitialize();
        });
    }
    for (auto& f : faeden) {
        f.join();
    }
    pruefe(falsch == 0, "4 threads reading the rules 10 times each see all " + std::to_string(anzahl) + " every time");
}

void netzliste_pruefen(INetworkListManager* liste) {
    Com<IEnumNetworks> netze;
    pruefe(liste->GetNetworks(static_cast<NLM_ENUM_NETWORK>(0), netze.ziel()) == E_INVALIDARG,
           "GetNetworks without a flag: E_INVALIDARG");
    int verbundene = 0, getrennte = 0, alle = 0;
    for (auto [flags, zaehler] : {std::pair{NLM_ENUM_NETWORK_CONNECTED, &verbundene},
                                  std::pair{NLM_ENUM_NETWORK_DISCONNECTED, &getrennte}, std::pair{NLM_ENUM_NETWORK_ALL, &alle}}) {
        liste->GetNetworks(flags, netze.ziel());
        for (Com<INetwork> n; netze->Next(1, n.ziel(), nullptr) == S_OK;) {
            ++*zaehler;
        }
    }
    pruefe(alle >= 1 && verbundene + getrennte == alle,
           "GetNetworks: connected " + std::to_string(verbundene) + " and disconnected " + std::to_string(getrennte) +
               " make all " + std::to_string(alle));

    Com<INetwork> keins;
    GUID unbekannt = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    HRESULT h = liste->GetNetwork(unbekannt, keins.ziel());
    pruefe(h == S_FALSE && !keins, "GetNetwork of an unknown GUID: S_FALSE and no network: " + fehler(h));
    Com<INetworkConnection> keine;
    h = liste->GetNetworkConnection(unbekannt, keine.ziel());
    pruefe(h == S_FALSE && !keine, "GetNetworkConnection of an unknown GUID: S_FALSE and none: " + fehler(h));

    // Every connection is found again by its id and leads to its network.
    Com<IEnumNetworkConnections> verbindungen;
    liste->GetNetworkConnections(verbindungen.ziel());
    int wiedergefunden = 0, gesamt = 0;
    for (Com<INetworkConnection> v; verbindungen->Next(1, v.ziel(), nullptr) == S_OK;) {
        ++gesamt;
        GUID kennung{};
        v->GetConnectionId(&kennung);
        Com<INetworkConnection> wieder;
        Com<INetwork> netz;
        if (liste->GetNetworkConnection(kennung, wieder.ziel()) == S_OK && SUCCEEDED(wieder->GetNetwork(netz.ziel())) && netz) {
            ++wiedergefunden;
        }
    }
    pruefe(gesamt == verbundene && wiedergefunden == gesamt,
           "each of the " + std::to_string(gesamt) + " connections is found by its id and has its network");

    // The connection points.
    Com<IConnectionPointContainer> behaelter;
    h = liste->QueryInterface(IID_IConnectionPointContainer, behaelter.ziel_void());
    pruefe(SUCCEEDED(h), "the NetworkListManager is a connection point container");
    if (FAILED(h)) {
        return;
    }
    for (const auto& [name, iid] : {std::pair{"INetworkEvents", &__uuidof(INetworkEvents)},
                                    std::pair{"INetworkConnectionEvents", &__uuidof(INetworkConnectionEvents)},
                                    std::pair{"INetworkListManagerEvents", &__uuidof(INetworkListManagerEvents)}}) {
        Com<IConnectionPoint> punkt;
        h = behaelter->FindConnectionPoint(*iid, punkt.ziel());
        IID gegeben{};
        Com<IConnectionPointContainer> zurueck;
        const bool punkt_gut = SUCCEEDED(h) && SUCCEEDED(punkt->GetConnectionInterface(&gegeben)) &&
                               IsEqualIID(gegeben, *iid) && SUCCEEDED(punkt->GetConnectionPointContainer(zurueck.ziel())) &&
                               zurueck.get() == behaelter.get();
        pruefe(punkt_gut, std::string("a connection point for ") + name + ", which knows its interface and container");
        if (!punkt_gut) {
            continue;
        }
        auto* falsche = new Senke(false);
        DWORD cookie = 1;
        h = punkt->Advise(static_cast<INetworkEvents*>(falsche), &cookie);
        falsche->Release();
        pruefe(h == CONNECT_E_CANNOTCONNECT && cookie == 0,
               std::string("Advise of a sink without ") + name + ": CONNECT_E_CANNOTCONNECT, " + fehler(h));
        auto* senke = new Senke;
        h = punkt->Advise(static_cast<INetworkEvents*>(senke), &cookie);
        senke->Release();
        Com<IEnumConnections> verbunden;
        CONNECTDATA daten{};
        ULONG geholt = 0;
        const bool gelistet = SUCCEEDED(h) && SUCCEEDED(punkt->EnumConnections(verbunden.ziel())) &&
                              verbunden->Next(1, &daten, &geholt) == S_OK && daten.dwCookie == cookie;
        if (daten.pUnk != nullptr) {
            daten.pUnk->Release();
        }
        pruefe(gelistet, std::string("Advise of ") + name + " gives a cookie that EnumConnections lists");
        pruefe(punkt->Unadvise(cookie + 1000) == CONNECT_E_NOCONNECTION, "Unadvise of a cookie never given: CONNECT_E_NOCONNECTION");
        pruefe(punkt->Unadvise(cookie) == S_OK && punkt->Unadvise(cookie) == CONNECT_E_NOCONNECTION,
               "Unadvise takes the cookie once");
    }
    Com<IConnectionPoint> keiner;
    h = behaelter->FindConnectionPoint(IID_IDispatch, keiner.ziel());
    pruefe(h == CONNECT_E_NOCONNECTION && !keiner, "no connection point for another interface: " + fehler(h));
}

int pruefen() {
    Com<INetFwPolicy2> richtlinie;
    HRESULT h = erzeugen(__uuidof(NetFwPolicy2), __uuidof(INetFwPolicy2), richtlinie.ziel_void());
    pruefe(SUCCEEDED(h), "NetFwPolicy2 is created: " + fehler(h));
    Com<INetworkListManager> liste;
    h = erzeugen(CLSID_NetworkListManager, __uuidof(INetworkListManager), liste.ziel_void());
    pruefe(SUCCEEDED(h), "NetworkListManager is created: " + fehler(h));
    if (!richtlinie || !liste) {
        return 1;
    }
    policy_pruefen(richtlinie.get());
    Com<INetFwRules> regeln;
    richtlinie->get_Rules(regeln.ziel());
    aufzaehlung_pruefen(regeln.get());
    LONG anzahl = 0;
    regeln->get_Count(&anzahl);
    faeden_pruefen(anzahl);
    netzliste_pruefen(liste.get());
    return fehlschlaege == 0 ? 0 : 1;
}

// --- the firewall's store ---------------------------------------------------------

// An event that is set when anything under the firewall's key in the
// registry changes; null, said, when that cannot be waited for.
HANDLE speicher_beobachten() {
    HKEY schluessel = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy",
                          0, nullptr, 0, KEY_NOTIFY | KEY_READ, nullptr, &schluessel, nullptr) != ERROR_SUCCESS) {
        ausgeben("FAIL: the firewall's key cannot be opened");
        return nullptr;
    }
    const HANDLE ereignis = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const LONG e = ::RegNotifyChangeKeyValue(schluessel, TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET,
                                             ereignis, TRUE);
    if (e != ERROR_SUCCESS) {
        ausgeben("FAIL: RegNotifyChangeKeyValue: " + std::to_string(e));
        return nullptr;
    }
    return ereignis; // the key stays open as long as the process: the wait needs it
}

// --- ereignisse ---------------------------------------------------------------

int ereignisse(const std::wstring& neu, double sekunden) {
    wchar_t szenario[MAX_PATH * 4];
    const DWORD laenge = ::GetEnvironmentVariableW(L"TARVOK_ATTRAPPE_SZENARIO", szenario, MAX_PATH * 4);
    if (laenge == 0 || laenge >= MAX_PATH * 4) {
        ausgeben("FAIL: TARVOK_ATTRAPPE_SZENARIO is not set");
        return 2;
    }
    Com<INetworkListManager> liste;
    Com<IConnectionPointContainer> behaelter;
    HRESULT h = erzeugen(CLSID_NetworkListManager, __uuidof(INetworkListManager), liste.ziel_void());
    if (FAILED(h) || FAILED(h = liste->QueryInterface(IID_IConnectionPointContainer, behaelter.ziel_void()))) {
        ausgeben("FAIL: NetworkListManager: " + fehler(h));
        return 1;
    }
    auto* senke = new Senke;
    // The names of the networks before and after, so that the events can
    // name them.
    auto namen_lernen = [&] {
        Com<IEnumNetworks> netze;
        liste->GetNetworks(NLM_ENUM_NETWORK_ALL, netze.ziel());
        for (Com<INetwork> n; netze->Next(1, n.ziel(), nullptr) == S_OK;) {
            GUID kennung{};
            Text name;
            n->GetNetworkId(&kennung);
            n->GetName(name.ziel());
            senke->namen_kennen(kennung, zitiert(name.get()));
        }
    };
    namen_lernen();
    std::vector<std::pair<Com<IConnectionPoint>, DWORD>> angemeldet;
    for (const IID* iid : {&__uuidof(INetworkEvents), &__uuidof(INetworkConnectionEvents), &__uuidof(INetworkListManagerEvents)}) {
        Com<IConnectionPoint> punkt;
        DWORD cookie = 0;
        if (FAILED(h = behaelter->FindConnectionPoint(*iid, punkt.ziel())) ||
            FAILED(h = punkt->Advise(static_cast<INetworkEvents*>(senke), &cookie))) {
            ausgeben("FAIL: Advise: " + fehler(h));
            return 1;
        }
        angemeldet.emplace_back(punkt, cookie);
    }
    // The new scenario replaces the old one in one step, as a script that
    // writes a file beside it and renames it does.
    const std::wstring ziel(szenario, laenge);
    const std::wstring zwischen = ziel + L".neu";
    // Whether the stand-in in this very process writes the firewall's
    // store, as a waiter in the program itself would see it.
    const HANDLE speicher = speicher_beobachten();
    if (speicher == nullptr) {
        return 1;
    }
    ausgeben("bereit");
    senke->ab_jetzt();
    if (!::CopyFileW(neu.c_str(), zwischen.c_str(), FALSE) ||
        !::MoveFileExW(zwischen.c_str(), ziel.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        ausgeben("FAIL: the scenario cannot be replaced: " + std::to_string(::GetLastError()));
        return 1;
    }
    const auto ende = std::chrono::steady_clock::now() + std::chrono::duration<double>(sekunden);
    while (std::chrono::steady_clock::now() < ende) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        namen_lernen();
    }
    int fehler_beim_abmelden = 0;
    for (auto& [punkt, cookie] : angemeldet) {
        fehler_beim_abmelden += punkt->Unadvise(cookie) == S_OK ? 0 : 1;
    }
    for (const std::string& e : senke->ereignisse()) {
        ausgeben("ereignis " + e);
    }
    senke->Release();
    // What the stand-in answers now: the new scenario's rules, or the last
    // good one's when the new file is none.
    Com<INetFwPolicy2> richtlinie;
    Com<INetFwRules> regeln;
    LONG anzahl = -1;
    if (SUCCEEDED(erzeugen(__uuidof(NetFwPolicy2), __uuidof(INetFwPolicy2), richtlinie.ziel_void())) &&
        SUCCEEDED(richtlinie->get_Rules(regeln.ziel()))) {
        regeln->get_Count(&anzahl);
    }
    ausgeben("danach regeln=" + std::to_string(anzahl));
    ausgeben(std::string("speicher ") + (::WaitForSingleObject(speicher, 0) == WAIT_OBJECT_0 ? "geweckt" : "still"));
    return fehler_beim_abmelden == 0 ? 0 : 1;
}

// --- warten -------------------------------------------------------------------

int warten(double sekunden) {
    const HANDLE ereignis = speicher_beobachten();
    if (ereignis == nullptr) {
        return 1;
    }
    ausgeben("bereit");
    const auto beginn = std::chrono::steady_clock::now();
    if (::WaitForSingleObject(ereignis, static_cast<DWORD>(sekunden * 1000)) != WAIT_OBJECT_0) {
        ausgeben("nicht_geweckt");
        return 1;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - beginn);
    ausgeben("geweckt " + std::to_string(ms.count()));
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    std::vector<std::wstring> args(argv + 1, argv + argc);
    std::wstring dll;
    if (args.size() >= 2 && args[0] == L"--dll") {
        dll = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    std::function<int()> auftrag;
    if (args.size() == 1 && args[0] == L"lesen") {
        auftrag = lesen;
    } else if (args.size() == 1 && args[0] == L"pruefen") {
        auftrag = pruefen;
    } else if (args.size() == 3 && args[0] == L"ereignisse") {
        auftrag = [&] { return ereignisse(args[1], std::stod(args[2])); };
    } else if (args.size() == 2 && args[0] == L"warten") {
        auftrag = [&] { return warten(std::stod(args[1])); };
    } else {
        std::fputs("usage: attrappe_probe [--dll PATH] lesen|pruefen|ereignisse NEW SECONDS|warten SECONDS\n", stderr);
        return 2;
    }
    // The program reads from a thread of the multithreaded apartment, and
    // so does this.
    ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (!dll.empty()) {
        if (const HRESULT h = tarvok::attrappe::einsetzen(dll); FAILED(h)) {
            ausgeben("FAIL: the classes of " + utf8(dll.data(), dll.size()) + " not registered: " + fehler(h));
            return 1;
        }
    }
    int ergebnis = 0;
    std::thread([&] {
        ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ergebnis = auftrag();
        ::CoUninitialize();
    }).join();
    return ergebnis;
}
