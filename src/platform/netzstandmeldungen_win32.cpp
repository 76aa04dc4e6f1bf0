// The Network List Manager needs Vista's API.
#ifndef _WIN32_WINNT
#  define _WIN32_WINNT 0x0601
#endif

#include "platform/netzstandmeldungen_win32.hpp"

#include "platform/com_win32.hpp"

#include <netlistmgr.h>
#include <ocidl.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace tarvok::os {

namespace {

// The firewall service keeps its local store here (rules and the
// profiles' settings); group policy's part lies below the policies' key,
// which exists on every Windows and which every user may read.
constexpr wchar_t LOKALER_SPEICHER[] = L"SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy";
constexpr wchar_t RICHTLINIEN[] = L"SOFTWARE\\Policies\\Microsoft";

// The sink for INetworkEvents: each event sets an event object that the
// waiting thread takes. It lives as long as the Network List Manager holds
// it, which may be past Unadvise, so it owns its event object.
class Netzereignisse final : public INetworkEvents {
public:
    Netzereignisse() : ereignis_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
    Netzereignisse(const Netzereignisse&) = delete;
    Netzereignisse& operator=(const Netzereignisse&) = delete;

    HANDLE ereignis() const { return ereignis_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** objekt) override {
        if (objekt == nullptr) {
            return E_POINTER;
        }
        if (::IsEqualIID(iid, IID_IUnknown) || ::IsEqualIID(iid, IID_INetworkEvents)) {
            *objekt = static_cast<INetworkEvents*>(this);
            AddRef();
            return S_OK;
        }
        *objekt = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++referenzen_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG rest = --referenzen_;
        if (rest == 0) {
            delete this;
        }
        return rest;
    }

    HRESULT STDMETHODCALLTYPE NetworkAdded(GUID) override { return melden(); }
    HRESULT STDMETHODCALLTYPE NetworkDeleted(GUID) override { return melden(); }
    HRESULT STDMETHODCALLTYPE NetworkConnectivityChanged(GUID, NLM_CONNECTIVITY) override { return melden(); }
    // The category is what the firewall's profile follows; its name is
    // part of the sentence.
    HRESULT STDMETHODCALLTYPE NetworkPropertyChanged(GUID, NLM_NETWORK_PROPERTY_CHANGE art) override {
        const auto bits = static_cast<unsigned>(art);
        return (bits & (NLM_NETWORK_PROPERTY_CHANGE_CATEGORY_VALUE | NLM_NETWORK_PROPERTY_CHANGE_NAME |
                        NLM_NETWORK_PROPERTY_CHANGE_CONNECTION)) != 0
                   ? melden()
                   : S_OK;
    }

private:
    ~Netzereignisse() {
        if (ereignis_ != nullptr) {
            ::CloseHandle(ereignis_);
        }
    }
    HRESULT melden() {
        ::SetEvent(ereignis_);
        return S_OK;
    }

    std::atomic<ULONG> referenzen_{1};
    HANDLE ereignis_;
};

// A registry key watched for changes of its values and subkeys, below it
// too. Windows signals the event once per RegNotifyChangeKeyValue; after
// each signal the watch is made again.
class Schluesselwache {
public:
    bool beginnen(const wchar_t* pfad) {
        ereignis_ = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
        return ereignis_ != nullptr &&
               ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, pfad, 0, KEY_NOTIFY, &schluessel_) == ERROR_SUCCESS &&
               erneuern();
    }
    bool erneuern() {
        return ::RegNotifyChangeKeyValue(schluessel_, TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET,
                                         ereignis_, TRUE) == ERROR_SUCCESS;
    }
    HANDLE ereignis() const { return ereignis_; }
    ~Schluesselwache() {
        // Closing the key ends the watch.
        if (schluessel_ != nullptr) {
            ::RegCloseKey(schluessel_);
        }
        if (ereignis_ != nullptr) {
            ::CloseHandle(ereignis_);
        }
    }

private:
    HKEY schluessel_ = nullptr;
    HANDLE ereignis_ = nullptr;
};

} // namespace

struct Netzstandmeldungen::Innen {
    Weckruf* weckruf = nullptr;
    ComAufDiesemThread com;
    Com<IConnectionPoint> verbindungspunkt;
    Netzereignisse* senke = nullptr;
    DWORD anmeldung = 0;
    std::vector<std::unique_ptr<Schluesselwache>> wachen;
    bool meldet_firewall = false;

    void netzliste_abonnieren() {
        Com<INetworkListManager> netzliste;
        Com<IConnectionPointContainer> punkte;
        if (!com.nutzbar() ||
            FAILED(::CoCreateInstance(CLSID_NetworkListManager, nullptr, CLSCTX_ALL, IID_INetworkListManager,
                                      netzliste.ziel_void())) ||
            FAILED(netzliste->QueryInterface(IID_IConnectionPointContainer, punkte.ziel_void())) ||
            FAILED(punkte->FindConnectionPoint(IID_INetworkEvents, verbindungspunkt.ziel())) || !verbindungspunkt) {
            return;
        }
        senke = new Netzereignisse();
        if (senke->ereignis() == nullptr || FAILED(verbindungspunkt->Advise(senke, &anmeldung))) {
            anmeldung = 0;
        }
    }

    bool schluessel_beobachten(const wchar_t* pfad) {
        auto wache = std::make_unique<Schluesselwache>();
        if (!wache->beginnen(pfad)) {
            return false;
        }
        wachen.push_back(std::move(wache));
        return true;
    }
};

Netzstandmeldungen::Netzstandmeldungen(Weckruf& weckruf) : innen_(std::make_unique<Innen>()) {
    innen_->weckruf = &weckruf;
    innen_->netzliste_abonnieren();
    // Group policy's part only adds to what the local store's key tells;
    // without the local store's, changes to the rules go unreported.
    innen_->meldet_firewall = innen_->schluessel_beobachten(LOKALER_SPEICHER);
    innen_->schluessel_beobachten(RICHTLINIEN);
}

Netzstandmeldungen::~Netzstandmeldungen() {
    if (innen_->anmeldung != 0) {
        innen_->verbindungspunkt->Unadvise(innen_->anmeldung);
    }
    if (innen_->senke != nullptr) {
        innen_->senke->Release();
    }
}

Netzstandmeldungen::Anlass Netzstandmeldungen::warten(std::chrono::milliseconds hoechstens) {
    std::vector<HANDLE> ereignisse{innen_->weckruf->ereignis()};
    if (innen_->anmeldung != 0) {
        ereignisse.push_back(innen_->senke->ereignis());
    }
    for (const auto& wache : innen_->wachen) {
        ereignisse.push_back(wache->ereignis());
    }
    const auto ms = static_cast<DWORD>(std::clamp<long long>(hoechstens.count(), 0, INFINITE - 1));
    const DWORD ergebnis = ::WaitForMultipleObjects(static_cast<DWORD>(ereignisse.size()), ereignisse.data(), FALSE, ms);
    if (ergebnis == WAIT_OBJECT_0) {
        return Anlass::geweckt;
    }
    if (ergebnis == WAIT_TIMEOUT) {
        return Anlass::frist;
    }
    if (ergebnis >= WAIT_OBJECT_0 + ereignisse.size()) {
        // The wait itself failed: the time passes on the wake-up alone,
        // so that the caller never spins.
        return innen_->weckruf->warten(hoechstens) ? Anlass::geweckt : Anlass::frist;
    }
    const std::size_t welches = ergebnis - WAIT_OBJECT_0;
    const std::size_t erste_wache = ereignisse.size() - innen_->wachen.size();
    if (welches >= erste_wache) {
        innen_->wachen[welches - erste_wache]->erneuern();
    }
    return Anlass::gemeldet;
}

bool Netzstandmeldungen::meldet_firewall() const noexcept { return innen_->meldet_firewall; }

} // namespace tarvok::os
