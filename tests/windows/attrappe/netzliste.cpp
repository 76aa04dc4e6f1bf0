// The Network List Manager's side: NetworkListManager with its networks,
// connections and connection points. A network or connection object
// answers from the scenario loaded last, found by its GUID, as Windows'
// objects follow the service; one whose network is gone answers what it
// had, as not connected.

#include "aufzaehlung.hpp"
#include "objekte.hpp"
#include "protokoll.hpp"
#include "zustand.hpp"

#include <netlistmgr.h>
#include <ocidl.h>
#include <olectl.h>

namespace tarvok::attrappe {

namespace {

constexpr long internet = NLM_CONNECTIVITY_IPV4_INTERNET | NLM_CONNECTIVITY_IPV6_INTERNET;

// When each network was first seen and last connected; Windows keeps them
// with the network's profile. The same for every network: 5 January 2026,
// 08:00 and 09:30 UTC.
constexpr ULONGLONG erstellt = 134119584000000000ULL;
constexpr ULONGLONG verbunden = erstellt + 90ULL * 60 * 10000000;

NetzDaten netz_jetzt(const NetzDaten& zuletzt) {
    const auto s = szenario();
    for (const NetzDaten& n : s->netze) {
        if (IsEqualGUID(n.kennung, zuletzt.kennung)) {
            return n;
        }
    }
    NetzDaten weg = zuletzt;
    weg.hat_verbindung = false;
    weg.konnektivitaet = 0;
    return weg;
}

// The network a connection belongs to now; the one it had if it is gone.
NetzDaten verbindung_jetzt(const NetzDaten& zuletzt) {
    const auto s = szenario();
    for (const NetzDaten& n : s->netze) {
        if (n.hat_verbindung && IsEqualGUID(n.verbindung, zuletzt.verbindung)) {
            return n;
        }
    }
    NetzDaten weg = zuletzt;
    weg.hat_verbindung = false;
    weg.konnektivitaet = 0;
    return weg;
}

IDispatch* netz_objekt(const NetzDaten& netz);
IDispatch* verbindung_objekt(const NetzDaten& netz);

std::shared_ptr<const Quelle> quelle_aus(std::vector<NetzDaten> netze, IDispatch* (*objekt)(const NetzDaten&)) {
    auto quelle = std::make_shared<Quelle>();
    auto liste = std::make_shared<const std::vector<NetzDaten>>(std::move(netze));
    quelle->anzahl = liste->size();
    quelle->element = [liste, objekt](std::size_t i) { return objekt((*liste)[i]); };
    return quelle;
}

using Netzaufzaehlung = TypAufzaehlung<IEnumNetworks, INetwork>;
using Verbindungsaufzaehlung = TypAufzaehlung<IEnumNetworkConnections, INetworkConnection>;

HRESULT verbindungen_geben(std::vector<NetzDaten> netze, IEnumNetworkConnections** ziel) {
    if (ziel == nullptr) {
        return E_POINTER;
    }
    *ziel = new Objekt<Verbindungsaufzaehlung>(quelle_aus(std::move(netze), verbindung_objekt));
    return S_OK;
}

class NetzBasis : public OhneTypinfo<INetwork> {
public:
    explicit NetzBasis(NetzDaten netz) : zuletzt_(std::move(netz)) {}
    virtual ~NetzBasis() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ziel) override {
        return schnittstelle_geben<INetwork, IDispatch>(this, iid, ziel);
    }
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override { return text_geben(netz_jetzt(zuletzt_).name, name); }
    HRESULT STDMETHODCALLTYPE SetName(BSTR) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE GetDescription(BSTR* text) override {
        return text_geben(netz_jetzt(zuletzt_).beschreibung, text);
    }
    HRESULT STDMETHODCALLTYPE SetDescription(BSTR) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE GetNetworkId(GUID* kennung) override { return wert_geben(zuletzt_.kennung, kennung); }
    HRESULT STDMETHODCALLTYPE GetDomainType(NLM_DOMAIN_TYPE* art) override {
        return wert_geben(netz_jetzt(zuletzt_).domaenentyp, art);
    }
    HRESULT STDMETHODCALLTYPE GetNetworkConnections(IEnumNetworkConnections** ziel) override {
        const NetzDaten jetzt = netz_jetzt(zuletzt_);
        std::vector<NetzDaten> eigene;
        if (jetzt.hat_verbindung) {
            eigene.push_back(jetzt);
        }
        return verbindungen_geben(std::move(eigene), ziel);
    }
    HRESULT STDMETHODCALLTYPE GetTimeCreatedAndConnected(DWORD* erstellt_unten, DWORD* erstellt_oben,
                                                         DWORD* verbunden_unten, DWORD* verbunden_oben) override {
        if (erstellt_unten == nullptr || erstellt_oben == nullptr || verbunden_unten == nullptr ||
            verbunden_oben == nullptr) {
            return E_POINTER;
        }
        *erstellt_unten = static_cast<DWORD>(erstellt);
        *erstellt_oben = static_cast<DWORD>(erstellt >> 32);
        *verbunden_unten = static_cast<DWORD>(verbunden);
        *verbunden_oben = static_cast<DWORD>(verbunden >> 32);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsConnectedToInternet(VARIANT_BOOL* ja) override {
        return ja_nein_geben((netz_jetzt(zuletzt_).konnektivitaet & internet) != 0, ja);
    }
    HRESULT STDMETHODCALLTYPE get_IsConnected(VARIANT_BOOL* ja) override {
        return ja_nein_geben(netz_jetzt(zuletzt_).hat_verbindung, ja);
    }
    HRESULT STDMETHODCALLTYPE GetConnectivity(NLM_CONNECTIVITY* k) override {
        return wert_geben(netz_jetzt(zuletzt_).konnektivitaet, k);
    }
    HRESULT STDMETHODCALLTYPE GetCategory(NLM_NETWORK_CATEGORY* k) override {
        return wert_geben(netz_jetzt(zuletzt_).kategorie, k);
    }
    HRESULT STDMETHODCALLTYPE SetCategory(NLM_NETWORK_CATEGORY) override { return nur_fuer_administratoren; }

private:
    NetzDaten zuletzt_;
};

class VerbindungBasis : public OhneTypinfo<INetworkConnection> {
public:
    explicit VerbindungBasis(NetzDaten netz) : zuletzt_(std::move(netz)) {}
    virtual ~VerbindungBasis() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ziel) override {
        return schnittstelle_geben<INetworkConnection, IDispatch>(this, iid, ziel);
    }
    HRESULT STDMETHODCALLTYPE GetNetwork(INetwork** ziel) override {
        if (ziel == nullptr) {
            return E_POINTER;
        }
        *ziel = static_cast<INetwork*>(netz_objekt(verbindung_jetzt(zuletzt_)));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsConnectedToInternet(VARIANT_BOOL* ja) override {
        return ja_nein_geben((verbindung_jetzt(zuletzt_).konnektivitaet & internet) != 0, ja);
    }
    HRESULT STDMETHODCALLTYPE get_IsConnected(VARIANT_BOOL* ja) override {
        return ja_nein_geben(verbindung_jetzt(zuletzt_).hat_verbindung, ja);
    }
    HRESULT STDMETHODCALLTYPE GetConnectivity(NLM_CONNECTIVITY* k) override {
        return wert_geben(verbindung_jetzt(zuletzt_).konnektivitaet, k);
    }
    HRESULT STDMETHODCALLTYPE GetConnectionId(GUID* kennung) override {
        return wert_geben(zuletzt_.verbindung, kennung);
    }
    HRESULT STDMETHODCALLTYPE GetAdapterId(GUID* kennung) override { return wert_geben(zuletzt_.adapter, kennung); }
    HRESULT STDMETHODCALLTYPE GetDomainType(NLM_DOMAIN_TYPE* art) override {
        return wert_geben(verbindung_jetzt(zuletzt_).domaenentyp, art);
    }

private:
    NetzDaten zuletzt_;
};

IDispatch* netz_objekt(const NetzDaten& netz) { return new Objekt<NetzBasis>(netz); }
IDispatch* verbindung_objekt(const NetzDaten& netz) { return new Objekt<VerbindungBasis>(netz); }

class VerbindungenBasis : public IEnumConnections {
public:
    explicit VerbindungenBasis(std::vector<std::pair<DWORD, Zeiger<IUnknown>>> senken, std::size_t position = 0)
        : senken_(std::move(senken)), position_(position) {}
    virtual ~VerbindungenBasis() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ziel) override {
        return schnittstelle_geben<IEnumConnections>(this, iid, ziel);
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG anzahl, CONNECTDATA* ziel, ULONG* geholt) override {
        if (ziel == nullptr || (anzahl > 1 && geholt == nullptr)) {
            return E_POINTER;
        }
        ULONG n = 0;
        for (; n < anzahl && position_ < senken_.size(); ++n, ++position_) {
            ziel[n].dwCookie = senken_[position_].first;
            ziel[n].pUnk = Zeiger<IUnknown>(senken_[position_].second).weggeben();
        }
        if (geholt != nullptr) {
            *geholt = n;
        }
        return n == anzahl ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG anzahl) override {
        const std::size_t rest = senken_.size() - position_;
        position_ += anzahl <= rest ? anzahl : rest;
        return anzahl <= rest ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        position_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumConnections** ziel) override {
        if (ziel == nullptr) {
            return E_POINTER;
        }
        *ziel = new Objekt<VerbindungenBasis>(senken_, position_);
        return S_OK;
    }

private:
    std::vector<std::pair<DWORD, Zeiger<IUnknown>>> senken_;
    std::size_t position_;
};

class PunktBasis : public IConnectionPoint {
public:
    PunktBasis(IConnectionPointContainer* behaelter, const void* besitzer, Ereignisart art)
        : behaelter_(Zeiger<IConnectionPointContainer>::teilen(behaelter)), besitzer_(besitzer), art_(art) {}
    virtual ~PunktBasis() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ziel) override {
        return schnittstelle_geben<IConnectionPoint>(this, iid, ziel);
    }
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override { return wert_geben(iid_der_art(art_), iid); }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** ziel) override {
        if (ziel == nullptr) {
            return E_POINTER;
        }
        *ziel = Zeiger<IConnectionPointContainer>(behaelter_).weggeben();
        return S_OK;
    }
    // The sink is the caller's; the stand-in holds a reference until
    // Unadvise and calls it from its own thread.
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* senke, DWORD* cookie) override {
        if (cookie == nullptr) {
            return E_POINTER;
        }
        *cookie = 0;
        if (senke == nullptr) {
            return E_POINTER;
        }
        Zeiger<IUnknown> passend;
        if (FAILED(senke->QueryInterface(iid_der_art(art_), passend.ziel_void())) || !passend) {
            return CONNECT_E_CANNOTCONNECT;
        }
        *cookie = senke_anmelden(art_, passend.get(), besitzer_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override { return senke_abmelden(art_, cookie, besitzer_); }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** ziel) override {
        if (ziel == nullptr) {
            return E_POINTER;
        }
        *ziel = new Objekt<VerbindungenBasis>(senken_von(art_, besitzer_));
        return S_OK;
    }

private:
    Zeiger<IConnectionPointContainer> behaelter_;
    const void* besitzer_;
    Ereignisart art_;
};

class PunkteBasis : public IEnumConnectionPoints {
public:
    PunkteBasis(IConnectionPointContainer* behaelter, const void* besitzer, std::size_t position = 0)
        : behaelter_(Zeiger<IConnectionPointContainer>::teilen(behaelter)), besitzer_(besitzer), position_(position) {}
    virtual ~PunkteBasis() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ziel) override {
        return schnittstelle_geben<IEnumConnectionPoints>(this, iid, ziel);
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG anzahl, IConnectionPoint** ziel, ULONG* geholt) override {
        if (ziel == nullptr || (anzahl > 1 && geholt == nullptr)) {
            return E_POINTER;
        }
        ULONG n = 0;
        for (; n < anzahl && position_ < std::size(ereignisarten); ++n, ++position_) {
            ziel[n] = new Objekt<PunktBasis>(behaelter_.get(), besitzer_, ereignisarten[position_]);
        }
        if (geholt != nullptr) {
            *geholt = n;
        }
        return n == anzahl ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG anzahl) override {
        const std::size_t rest = std::size(ereignisarten) - position_;
        position_ += anzahl <= rest ? anzahl : rest;
        return anzahl <= rest ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        position_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumConnectionPoints** ziel) override {
        if (ziel == nullptr) {
            return E_POINTER;
        }
        *ziel = new Objekt<PunkteBasis>(behaelter_.get(), besitzer_, position_);
        return S_OK;
    }

private:
    Zeiger<IConnectionPointContainer> behaelter_;
    const void* besitzer_;
    std::size_t position_;
};

class NetzlisteBasis : public OhneTypinfo<INetworkListManager>, public IConnectionPointContainer {
public:
    // Sinks left advised when the last reference goes are let go with it.
    virtual ~NetzlisteBasis() { senken_loslassen(this); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ziel) override {
        return schnittstelle_geben<INetworkListManager, IDispatch, IConnectionPointContainer>(this, iid, ziel);
    }

    HRESULT STDMETHODCALLTYPE GetNetworks(NLM_ENUM_NETWORK flags, IEnumNetworks** ziel) override {
        if (ziel == nullptr) {
            return E_POINTER;
        }
        *ziel = nullptr;
        if ((flags & ~NLM_ENUM_NETWORK_ALL) != 0 || flags == 0) {
            return E_INVALIDARG;
        }
        std::vector<NetzDaten> gewaehlt;
        for (const NetzDaten& n : szenario()->netze) {
            if ((flags & (n.hat_verbindung ? NLM_ENUM_NETWORK_CONNECTED : NLM_ENUM_NETWORK_DISCONNECTED)) != 0) {
                gewaehlt.push_back(n);
            }
        }
        *ziel = new Objekt<Netzaufzaehlung>(quelle_aus(std::move(gewaehlt), netz_objekt));
        return S_OK;
    }
    // A network the scenario does not have: S_FALSE and no object, as for
    // a connection (GetNetworkConnection).
    HRESULT STDMETHODCALLTYPE GetNetwork(GUID kennung, INetwork** ziel) override {
        if (ziel == nullptr) {
            return E_POINTER;
        }
        *ziel = nullptr;
        for (const NetzDaten& n : szenario()->netze) {
            if (IsEqualGUID(n.kennung, kennung)) {
                *ziel = static_cast<INetwork*>(netz_objekt(n));
                return S_OK;
            }
        }
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE GetNetworkConnections(IEnumNetworkConnections** ziel) override {
        std::vector<NetzDaten> verbundene;
        for (const NetzDaten& n : szenario()->netze) {
            if (n.hat_verbindung) {
                verbundene.push_back(n);
            }
        }
        return verbindungen_geben(std::move(verbundene), ziel);
    }
    HRESULT STDMETHODCALLTYPE GetNetworkConnection(GUID kennung, INetworkConnection** ziel) override {
        if (ziel == nullptr) {
            return E_POINTER;
        }
        *ziel = nullptr;
        for (const NetzDaten& n : szenario()->netze) {
            if (n.hat_verbindung && IsEqualGUID(n.verbindung, kennung)) {
                *ziel = static_cast<INetworkConnection*>(verbindung_objekt(n));
                return S_OK;
            }
        }
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE IsConnectedToInternet(VARIANT_BOOL* ja) override {
        return ja_nein_geben((szenario()->gesamtkonnektivitaet() & internet) != 0, ja);
    }
    HRESULT STDMETHODCALLTYPE IsConnected(VARIANT_BOOL* ja) override {
        return ja_nein_geben(szenario()->gesamtkonnektivitaet() != 0, ja);
    }
    HRESULT STDMETHODCALLTYPE GetConnectivity(NLM_CONNECTIVITY* k) override {
        return wert_geben(szenario()->gesamtkonnektivitaet(), k);
    }

    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** ziel) override {
        if (ziel == nullptr) {
            return E_POINTER;
        }
        *ziel = new Objekt<PunkteBasis>(this, this);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** ziel) override {
        if (ziel == nullptr) {
            return E_POINTER;
        }
        *ziel = nullptr;
        for (const Ereignisart art : ereignisarten) {
            if (IsEqualIID(iid, iid_der_art(art))) {
                *ziel = new Objekt<PunktBasis>(this, this, art);
                return S_OK;
            }
        }
        return CONNECT_E_NOCONNECTION;
    }
};

} // namespace

HRESULT netzliste_erzeugen(REFIID iid, void** ziel) {
    Zeiger<INetworkListManager> liste =
        Zeiger<INetworkListManager>::uebernehmen(new Objekt<NetzlisteBasis>());
    return liste->QueryInterface(iid, ziel);
}

} // namespace tarvok::attrappe
