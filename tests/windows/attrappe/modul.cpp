// The DLL's entry points: a class factory for each of the two classes the
// program creates, NetFwPolicy2 and NetworkListManager.

#include "objekte.hpp"
#include "protokoll.hpp"
#include "zustand.hpp"

#include <netfw.h>
#include <netlistmgr.h>

#include <atomic>

namespace tarvok::attrappe {

namespace {

std::atomic<long> lebende_objekte{0};
std::atomic<long> sperren{0};

struct Klasse {
    const CLSID& kennung;
    const char* name;
    HRESULT (*erzeugen)(REFIID, void**);
};

const Klasse klassen[] = {
    {__uuidof(NetFwPolicy2), "NetFwPolicy2", richtlinie_erzeugen},
    {CLSID_NetworkListManager, "NetworkListManager", netzliste_erzeugen},
};

class FabrikBasis : public IClassFactory {
public:
    explicit FabrikBasis(const Klasse& klasse) : klasse_(klasse) {}
    virtual ~FabrikBasis() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ziel) override {
        return schnittstelle_geben<IClassFactory>(this, iid, ziel);
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* aussen, REFIID iid, void** ziel) override {
        if (ziel == nullptr) {
            return E_POINTER;
        }
        *ziel = nullptr;
        if (aussen != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        // Without a scenario the stand-in has nothing to say; the log says
        // why, and the caller sees the object fail as a missing service.
        if (!bereitstellen()) {
            protokollieren(std::string("objekt_verweigert ") + klasse_.name);
            return E_FAIL;
        }
        const HRESULT ergebnis = klasse_.erzeugen(iid, ziel);
        protokollieren(std::string("objekt ") + klasse_.name + (SUCCEEDED(ergebnis) ? "" : " E_NOINTERFACE"));
        return ergebnis;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL sperren_) override {
        sperren += sperren_ ? 1 : -1;
        return S_OK;
    }

private:
    const Klasse& klasse_;
};

// TARVOK_FENSTERLESER: another test's DLL that wants to live in the
// program's process; loaded once and never unloaded.
void fensterleser_laden() {
    static std::atomic<bool> geladen{false};
    if (geladen.exchange(true)) {
        return;
    }
    wchar_t pfad[MAX_PATH * 4];
    const DWORD laenge = ::GetEnvironmentVariableW(L"TARVOK_FENSTERLESER", pfad, MAX_PATH * 4);
    if (laenge == 0 || laenge >= MAX_PATH * 4) {
        return;
    }
    const HMODULE modul = ::LoadLibraryW(pfad);
    const std::string name = utf8(std::wstring_view(pfad, laenge));
    if (modul != nullptr) {
        protokollieren("fensterleser geladen " + name);
    } else {
        protokollieren("fensterleser nicht_geladen fehler=" + std::to_string(::GetLastError()) + " " + name);
    }
}

} // namespace

void objekt_entstanden() { ++lebende_objekte; }
void objekt_vergangen() { --lebende_objekte; }

} // namespace tarvok::attrappe

using namespace tarvok::attrappe;

extern "C" BOOL WINAPI DllMain(HINSTANCE modul, DWORD grund, LPVOID) {
    if (grund == DLL_PROCESS_ATTACH) {
        ::DisableThreadLibraryCalls(modul);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID kennung, REFIID iid, LPVOID* ziel) {
    if (ziel == nullptr) {
        return E_POINTER;
    }
    *ziel = nullptr;
    // Here and not in DllMain: loading a DLL under the loader lock can
    // deadlock, and the scenario's first load starts a thread.
    fensterleser_laden();
    bereitstellen();
    for (const Klasse& klasse : klassen) {
        if (IsEqualCLSID(kennung, klasse.kennung)) {
            Zeiger<IClassFactory> fabrik = Zeiger<IClassFactory>::uebernehmen(new Objekt<FabrikBasis>(klasse));
            return fabrik->QueryInterface(iid, ziel);
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

// Once a scenario is followed, its thread runs in this DLL's code, which
// therefore stays (it is pinned, too); before that only living objects and
// locks keep it.
STDAPI DllCanUnloadNow() {
    if (lebende_objekte > 0 || sperren > 0 || szenario() != nullptr) {
        return S_FALSE;
    }
    return S_OK;
}
