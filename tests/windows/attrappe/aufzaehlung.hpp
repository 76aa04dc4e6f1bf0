#pragma once

// The enumerators of the stand-in: IEnumVARIANT (of VT_DISPATCH objects,
// as INetFwRules::_NewEnum and the networks' _NewEnum give it) and the
// Network List Manager's typed IEnumNetworks and IEnumNetworkConnections.
// Each hands out objects made as they are fetched, from a list fixed when
// the enumerator was made; Clone shares the list and copies the position.

#include "com_basis.hpp"

#include <functional>
#include <memory>

namespace tarvok::attrappe {

struct Quelle {
    std::size_t anzahl = 0;
    // The element at an index, with one reference for the caller.
    std::function<IDispatch*(std::size_t)> element;
    // Called each time an enumeration has handed out the last element (or
    // found none).
    std::function<void(std::size_t)> am_ende;
};

// The position, shared by both kinds: Next, Skip and Reset under a lock,
// since an enumerator may be used from any thread of the apartment.
class Stelle {
public:
    explicit Stelle(std::shared_ptr<const Quelle> quelle, std::size_t position = 0)
        : quelle_(std::move(quelle)), position_(position) {}

    // Up to anzahl elements from the position on, into ziel.
    template <class Ablegen>
    ULONG holen(ULONG anzahl, Ablegen ablegen) {
        ::AcquireSRWLockExclusive(&sperre_);
        ULONG geholt = 0;
        while (geholt < anzahl && position_ < quelle_->anzahl) {
            ablegen(geholt++, quelle_->element(position_++));
        }
        const bool zu_ende = position_ == quelle_->anzahl && !gemeldet_;
        gemeldet_ = gemeldet_ || zu_ende;
        ::ReleaseSRWLockExclusive(&sperre_);
        if (zu_ende && quelle_->am_ende) {
            quelle_->am_ende(quelle_->anzahl);
        }
        return geholt;
    }
    bool ueberspringen(ULONG anzahl) {
        ::AcquireSRWLockExclusive(&sperre_);
        const std::size_t rest = quelle_->anzahl - position_;
        const bool alle = anzahl <= rest;
        position_ += alle ? anzahl : rest;
        ::ReleaseSRWLockExclusive(&sperre_);
        return alle;
    }
    void zuruecksetzen() {
        ::AcquireSRWLockExclusive(&sperre_);
        position_ = 0;
        gemeldet_ = false;
        ::ReleaseSRWLockExclusive(&sperre_);
    }
    std::pair<std::shared_ptr<const Quelle>, std::size_t> kopie() {
        ::AcquireSRWLockExclusive(&sperre_);
        auto ergebnis = std::make_pair(quelle_, position_);
        ::ReleaseSRWLockExclusive(&sperre_);
        return ergebnis;
    }

private:
    SRWLOCK sperre_ = SRWLOCK_INIT;
    std::shared_ptr<const Quelle> quelle_;
    std::size_t position_;
    bool gemeldet_ = false;
};

class VariantAufzaehlung : public IEnumVARIANT {
public:
    explicit VariantAufzaehlung(std::shared_ptr<const Quelle> quelle, std::size_t position = 0)
        : stelle_(std::move(quelle), position) {}
    virtual ~VariantAufzaehlung() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ziel) override {
        return schnittstelle_geben<IEnumVARIANT>(this, iid, ziel);
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG anzahl, VARIANT* ziel, ULONG* geholt) override {
        if (ziel == nullptr || (anzahl > 1 && geholt == nullptr)) {
            return E_POINTER;
        }
        const ULONG n = stelle_.holen(anzahl, [&](ULONG i, IDispatch* element) {
            ::VariantInit(&ziel[i]);
            ziel[i].vt = VT_DISPATCH;
            ziel[i].pdispVal = element;
        });
        if (geholt != nullptr) {
            *geholt = n;
        }
        return n == anzahl ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG anzahl) override { return stelle_.ueberspringen(anzahl) ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE Reset() override {
        stelle_.zuruecksetzen();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** ziel) override;

private:
    Stelle stelle_;
};

inline HRESULT STDMETHODCALLTYPE VariantAufzaehlung::Clone(IEnumVARIANT** ziel) {
    if (ziel == nullptr) {
        return E_POINTER;
    }
    auto [quelle, position] = stelle_.kopie();
    *ziel = new Objekt<VariantAufzaehlung>(std::move(quelle), position);
    return S_OK;
}

// IEnumNetworks and IEnumNetworkConnections: the same with typed elements
// (Element is INetwork or INetworkConnection, which the Quelle's IDispatch
// objects are).
template <class Schnittstelle, class Element>
class TypAufzaehlung : public OhneTypinfo<Schnittstelle> {
public:
    explicit TypAufzaehlung(std::shared_ptr<const Quelle> quelle, std::size_t position = 0)
        : stelle_(std::move(quelle), position) {}
    virtual ~TypAufzaehlung() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ziel) override {
        return schnittstelle_geben<Schnittstelle, IDispatch>(this, iid, ziel);
    }
    HRESULT STDMETHODCALLTYPE get__NewEnum(IEnumVARIANT** ziel) override {
        if (ziel == nullptr) {
            return E_POINTER;
        }
        *ziel = new Objekt<VariantAufzaehlung>(stelle_.kopie().first);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG anzahl, Element** ziel, ULONG* geholt) override {
        if (ziel == nullptr || (anzahl > 1 && geholt == nullptr)) {
            return E_POINTER;
        }
        const ULONG n =
            stelle_.holen(anzahl, [&](ULONG i, IDispatch* element) { ziel[i] = static_cast<Element*>(element); });
        if (geholt != nullptr) {
            *geholt = n;
        }
        return n == anzahl ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG anzahl) override { return stelle_.ueberspringen(anzahl) ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE Reset() override {
        stelle_.zuruecksetzen();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(Schnittstelle** ziel) override {
        if (ziel == nullptr) {
            return E_POINTER;
        }
        auto [quelle, position] = stelle_.kopie();
        *ziel = new Objekt<TypAufzaehlung>(std::move(quelle), position);
        return S_OK;
    }

private:
    Stelle stelle_;
};

} // namespace tarvok::attrappe
