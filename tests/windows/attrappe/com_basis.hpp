#pragma once

// What the stand-in's COM objects share: reference counting, the module's
// count of living objects, IDispatch without a type library, and values in
// the form Windows hands them out (an empty string is a NULL BSTR).

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#  define NOMINMAX
#endif
#include <windows.h>

#include <oaidl.h>
#include <oleauto.h>
#include <unknwn.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace tarvok::attrappe {

// DllCanUnloadNow asks these.
void objekt_entstanden();
void objekt_vergangen();

// The most derived class of every object: the reference count, for all of
// the object's interfaces at once. Made with new, holding one reference.
template <class Basis>
class Objekt final : public Basis {
public:
    template <class... Argumente>
    explicit Objekt(Argumente&&... argumente) : Basis(std::forward<Argumente>(argumente)...) {
        objekt_entstanden();
    }
    ~Objekt() override { objekt_vergangen(); }
    Objekt(const Objekt&) = delete;
    Objekt& operator=(const Objekt&) = delete;

    ULONG STDMETHODCALLTYPE AddRef() override { return ++zaehler_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG rest = --zaehler_;
        if (rest == 0) {
            delete this;
        }
        return rest;
    }

private:
    std::atomic<ULONG> zaehler_{1};
};

// One reference to an interface, released at the end.
template <class T>
class Zeiger {
public:
    Zeiger() = default;
    // Takes over a reference the caller holds.
    static Zeiger uebernehmen(T* zeiger) {
        Zeiger z;
        z.zeiger_ = zeiger;
        return z;
    }
    // Adds a reference of its own.
    static Zeiger teilen(T* zeiger) {
        if (zeiger != nullptr) {
            zeiger->AddRef();
        }
        return uebernehmen(zeiger);
    }
    ~Zeiger() { loslassen(); }
    Zeiger(const Zeiger& anderer) : zeiger_(anderer.zeiger_) {
        if (zeiger_ != nullptr) {
            zeiger_->AddRef();
        }
    }
    Zeiger(Zeiger&& anderer) noexcept : zeiger_(std::exchange(anderer.zeiger_, nullptr)) {}
    Zeiger& operator=(Zeiger anderer) noexcept {
        std::swap(zeiger_, anderer.zeiger_);
        return *this;
    }

    T* operator->() const { return zeiger_; }
    T* get() const { return zeiger_; }
    explicit operator bool() const { return zeiger_ != nullptr; }
    // Hands the reference to an out parameter.
    T* weggeben() { return std::exchange(zeiger_, nullptr); }
    T** ziel() {
        loslassen();
        return &zeiger_;
    }
    void** ziel_void() { return reinterpret_cast<void**>(ziel()); }

private:
    void loslassen() {
        if (zeiger_ != nullptr) {
            std::exchange(zeiger_, nullptr)->Release();
        }
    }
    T* zeiger_ = nullptr;
};

// IDispatch as the stand-in offers it: no type information, no late binding.
// The program calls through the vtables only.
template <class Schnittstelle>
class OhneTypinfo : public Schnittstelle {
public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* anzahl) override {
        if (anzahl == nullptr) {
            return E_POINTER;
        }
        *anzahl = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info != nullptr) {
            *info = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
};

// The interface pointer for iid, if it is one of those listed (the first
// of them also stands for IUnknown).
template <class Erste, class... Weitere, class Klasse>
HRESULT schnittstelle_geben(Klasse* objekt, REFIID iid, void** ziel) {
    if (ziel == nullptr) {
        return E_POINTER;
    }
    *ziel = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(Erste))) {
        *ziel = static_cast<Erste*>(objekt);
    } else {
        static_cast<void>(
            ((IsEqualIID(iid, __uuidof(Weitere)) && (*ziel = static_cast<Weitere*>(objekt), true)) || ...));
    }
    if (*ziel == nullptr) {
        return E_NOINTERFACE;
    }
    static_cast<IUnknown*>(*ziel)->AddRef();
    return S_OK;
}

// A string property: an empty one is a NULL BSTR, as Windows gives it.
inline HRESULT text_geben(const std::wstring& wert, BSTR* ziel) {
    if (ziel == nullptr) {
        return E_POINTER;
    }
    *ziel = nullptr;
    if (wert.empty()) {
        return S_OK;
    }
    *ziel = ::SysAllocStringLen(wert.data(), static_cast<UINT>(wert.size()));
    return *ziel != nullptr ? S_OK : E_OUTOFMEMORY;
}

template <class T, class Wert>
HRESULT wert_geben(Wert wert, T* ziel) {
    if (ziel == nullptr) {
        return E_POINTER;
    }
    *ziel = static_cast<T>(wert);
    return S_OK;
}

inline HRESULT ja_nein_geben(bool wert, VARIANT_BOOL* ziel) {
    return wert_geben(wert ? VARIANT_TRUE : VARIANT_FALSE, ziel);
}

// A list of names (a rule's interfaces, a profile's excluded interfaces) as
// a VARIANT: an array of VARIANTs holding BSTRs, and VT_EMPTY for none.
HRESULT namensliste_geben(const std::vector<std::wstring>& namen, VARIANT* ziel);

// What the stand-in answers where Windows wants an administrator: the
// program runs with the user's rights (its manifest says asInvoker), and a
// change of the firewall is refused to it.
inline constexpr HRESULT nur_fuer_administratoren = E_ACCESSDENIED;

} // namespace tarvok::attrappe
