// The firewall's side: NetFwPolicy2 with its rules, as Windows answers a
// program that runs with the user's rights. Every reading asks the
// scenario loaded last, as Windows asks its firewall service each time;
// a rule object keeps the values it had when it was handed out.

#include "aufzaehlung.hpp"
#include "objekte.hpp"
#include "protokoll.hpp"
#include "zustand.hpp"

#include <netfw.h>

namespace tarvok::attrappe {

namespace {

// Compares a counted text, whose length the caller takes from a BSTR, with a stored string by code
// unit instead of by the rules of a locale. L"Kern" matches L"KERN", while L"Kern" and L"Kern "
// differ. Item and IsRuleGroupEnabled both match through this, so a change here alters the lookup
// of names and groups alike.
bool gleich_ohne_gross_klein(const wchar_t* a, std::size_t laenge_a, const std::wstring& b) {
    // TRUE asks for case to be ignored. A failed comparison returns 0, which is not CSTR_EQUAL, so
    // failure counts as "not equal" and needs no branch of its own.
    return ::CompareStringOrdinal(a, static_cast<int>(laenge_a), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// One firewall rule as a read-only object: the getters copy out of shared constant data, the
// setters refuse without looking at their argument. It is abstract until Objekt adds AddRef and
// Release, so it has to be created as Objekt<RegelBasis>.
class RegelBasis : public OhneTypinfo<INetFwRule3> {
public:
    explicit RegelBasis(std::shared_ptr<const RegelDaten> daten) : d_(std::move(daten)) {}
    // Has to be virtual: the COM interfaces declare no destructor, and Objekt marks its own with
    // override, which compiles only if the base has a virtual one. The other Basis classes need
    // theirs for the same reason.
    virtual ~RegelBasis() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ziel) override {
        // INetFwRule3 comes first and so also answers for IUnknown, which keeps the identity
        // pointer the same at each query. The older rule interfaces are its bases, so the
        // remaining entries only widen the set of accepted IIDs. An interface left out here yields
        // E_NOINTERFACE even though the class inherits it.
        return schnittstelle_geben<INetFwRule3, IDispatch, INetFwRule, INetFwRule2>(this, iid, ziel);
    }

    // INetFwRule
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* w) override { return text_geben(d_->name, w); }
    // The text getters allocate a new BSTR for a non-empty value, which the caller has to free. A
    // null out pointer gives E_POINTER.
    HRESULT STDMETHODCALLTYPE get_Description(BSTR* w) override { return text_geben(d_->beschreibung, w); }
    HRESULT STDMETHODCALLTYPE get_ApplicationName(BSTR* w) override { return text_geben(d_->anwendung, w); }
    HRESULT STDMETHODCALLTYPE get_ServiceName(BSTR* w) override { return text_geben(d_->dienst, w); }
    HRESULT STDMETHODCALLTYPE get_Protocol(LONG* w) override { return wert_geben(d_->protokoll, w); }
    HRESULT STDMETHODCALLTYPE get_LocalPorts(BSTR* w) override { return text_geben(d_->lokale_ports, w); }
    HRESULT STDMETHODCALLTYPE get_RemotePorts(BSTR* w) override { return text_geben(d_->entfernte_ports, w); }
    HRESULT STDMETHODCALLTYPE get_LocalAddresses(BSTR* w) override { return text_geben(d_->lokale_adressen, w); }
    HRESULT STDMETHODCALLTYPE get_RemoteAddresses(BSTR* w) override { return text_geben(d_->entfernte_adressen, w); }
    HRESULT STDMETHODCALLTYPE get_IcmpTypesAndCodes(BSTR* w) override { return text_geben(d_->icmp, w); }
    HRESULT STDMETHODCALLTYPE get_Direction(NET_FW_RULE_DIRECTION* w) override { return wert_geben(d_->richtung, w); }
    // Goes through namensliste_geben, so a rule bound to no particular interface answers S_OK with
    // VT_EMPTY and not with an array of length zero.
    HRESULT STDMETHODCALLTYPE get_Interfaces(VARIANT* w) override { return namensliste_geben(d_->schnittstellen, w); }
    HRESULT STDMETHODCALLTYPE get_InterfaceTypes(BSTR* w) override { return text_geben(d_->schnittstellenarten, w); }
    HRESULT STDMETHODCALLTYPE get_Enabled(VARIANT_BOOL* w) override { return ja_nein_geben(d_->aktiv, w); }
    HRESULT STDMETHODCALLTYPE get_Grouping(BSTR* w) override { return text_geben(d_->gruppe, w); }
    HRESULT STDMETHODCALLTYPE get_Profiles(LONG* w) override { return wert_geben(d_->profile, w); }
    // True only where traversal is allowed outright; a rule that defers to
    // the app or the user says no here and tells it in EdgeTraversalOptions.
    HRESULT STDMETHODCALLTYPE get_EdgeTraversal(VARIANT_BOOL* w) override {
        // The comparison with 1 folds the finer option into yes or no: a stored 2 reads as
        // VARIANT_FALSE here, while get_EdgeTraversalOptions still returns 2.
        return ja_nein_geben(d_->randdurchlauf == 1, w);
    }
    HRESULT STDMETHODCALLTYPE get_Action(NET_FW_ACTION* w) override { return wert_geben(d_->aktion, w); }

    // Each setter returns the refusal and leaves the data alone, which is what lets several rule
    // objects share one RegelDaten without a lock.
    HRESULT STDMETHODCALLTYPE put_Name(BSTR) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE put_Description(BSTR) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE put_ApplicationName(BSTR) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE put_ServiceName(BSTR) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE put_Protocol(LONG) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE put_LocalPorts(BSTR) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE put_RemotePorts(BSTR) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE put_LocalAddresses(BSTR) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE put_RemoteAddresses(BSTR) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE put_IcmpTypesAndCodes(BSTR) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE put_Direction(NET_FW_RULE_DIRECTION) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE put_Interfaces(VARIANT) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE put_InterfaceTypes(BSTR) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE put_Enabled(VARIANT_BOOL) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE put_Grouping(BSTR) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE put_Profiles(LONG) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE put_EdgeTraversal(VARIANT_BOOL) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE put_Action(NET_FW_ACTION) override { return nur_fuer_administratoren; }

    // INetFwRule2
    HRESULT STDMETHODCALLTYPE get_EdgeTraversalOptions(LONG* w) override { return wert_geben(d_->randdurchlauf, w); }
    HRESULT STDMETHODCALLTYPE put_EdgeTraversalOptions(LONG) override { return nur_fuer_administratoren; }

    // INetFwRule3
    HRESULT STDMETHODCALLTYPE get_LocalAppPackageId(BSTR* w) override { return text_geben(d_->paket, w); }
    HRESULT STDMETHODCALLTYPE get_LocalUserOwner(BSTR* w) override { return text_geben(d_->besitzer, w); }
    HRESULT STDMETHODCALLTYPE get_LocalUserAuthorizedList(BSTR* w) override {
        return text_geben(d_->lokale_benutzer, w);
    }
    HRESULT STDMETHODCALLTYPE get_RemoteUserAuthorizedList(BSTR* w) override {
        return text_geben(d_->entfernte_benutzer, w);
    }
    HRESULT STDMETHODCALLTYPE get_RemoteMachineAuthorizedList(BSTR* w) override {
        return text_geben(d_->entfernte_rechner, w);
    }
    HRESULT STDMETHODCALLTYPE get_SecureFlags(LONG* w) override { return wert_geben(d_->sicherheit, w); }
    HRESULT STDMETHODCALLTYPE put_LocalAppPackageId(BSTR) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE put_LocalUserOwner(BSTR) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE put_LocalUserAuthorizedList(BSTR) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE put_RemoteUserAuthorizedList(BSTR) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE put_RemoteMachineAuthorizedList(BSTR) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE put_SecureFlags(LONG) override { return nur_fuer_administratoren; }

private:
    // Shared with the scenario and with other objects for the same rule, not copied. This
    // reference keeps the values alive and unchanged after another scenario has been loaded, for
    // as long as the caller holds the rule.
    std::shared_ptr<const RegelDaten> d_;
};

using Regelliste = std::vector<std::shared_ptr<const RegelDaten>>;

// INetFwRules: the rules of the scenario loaded last (the policy's Rules),
// or none (the service restriction's, which the stand-in does not model).
class RegelnBasis : public OhneTypinfo<INetFwRules> {
public:
    // The flag is fixed for the object's life: true reads the current scenario at each call, false
    // gives an empty list and writes nothing to the log.
    explicit RegelnBasis(bool aus_dem_szenario) : aus_dem_szenario_(aus_dem_szenario) {}
    virtual ~RegelnBasis() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ziel) override {
        return schnittstelle_geben<INetFwRules, IDispatch>(this, iid, ziel);
    }
    // Asks for the list anew, so the count can differ from what an enumeration started earlier or
    // later delivers if a scenario is loaded in between.
    HRESULT STDMETHODCALLTYPE get_Count(LONG* anzahl) override {
        return wert_geben(static_cast<LONG>(regeln()->size()), anzahl);
    }
    HRESULT STDMETHODCALLTYPE Add(INetFwRule*) override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE Remove(BSTR) override { return nur_fuer_administratoren; }
    // The first rule of that name, in any case, as Windows finds it.
    HRESULT STDMETHODCALLTYPE Item(BSTR name, INetFwRule** ziel) override {
        if (ziel == nullptr) {
            return E_POINTER;
        }
        *ziel = nullptr;
        // Held in a local variable so that the list, and the scenario behind it, outlives the loop
        // even if another scenario is loaded meanwhile.
        const auto liste = regeln();
        for (const auto& r : *liste) {
            // The length comes from the BSTR itself, so the comparison does not stop at an
            // embedded null character. A null name is passed with length 0.
            if (gleich_ohne_gross_klein(name, name == nullptr ? 0 : ::SysStringLen(name), r->name)) {
                *ziel = new Objekt<RegelBasis>(r);
                // The new object starts with one reference, and that one now belongs to the
                // caller; an AddRef here would leak the rule.
                return S_OK;
            }
        }
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    // A reading: the rules as they are now, fixed for this enumeration.
    HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** ziel) override {
        if (ziel == nullptr) {
            return E_POINTER;
        }
        // Fetched once and used for the count, the elements and the log line, so that the three
        // agree. Calling regeln() again for one of them could mix two scenarios and index past the
        // end of the shorter list.
        auto liste = regeln();
        auto quelle = std::make_shared<Quelle>();
        quelle->anzahl = liste->size();
        // The closure holds the list by shared_ptr, so an enumerator and its clones keep working
        // after a reload. Rule objects are made only on fetching: the same index fetched twice,
        // say after Reset, gives two objects over the same RegelDaten.
        quelle->element = [liste](std::size_t i) -> IDispatch* { return new Objekt<RegelBasis>((*liste)[i]); };
        if (aus_dem_szenario_) {
            protokollieren("lesung regeln=" + std::to_string(liste->size()));
            // Runs when a Next reaches the end, not when a Next returns S_FALSE. With three rules
            // fetched one at a time, the third call logs the end and the fourth logs nothing more.
            // Reset makes the enumerator report again, and a clone reports for itself.
            quelle->am_ende = [](std::size_t n) { protokollieren("lesung_fertig regeln=" + std::to_string(n)); };
        }
        *ziel = new Objekt<VariantAufzaehlung>(std::move(quelle));
        return S_OK;
    }

private:
    // Gives the list together with a share in its owner, so callers can keep it without knowing
    // about the scenario. The result is not null in the empty case either, which is why callers
    // dereference it unchecked.
    std::shared_ptr<const Regelliste> regeln() const {
        if (!aus_dem_szenario_) {
            return std::make_shared<const Regelliste>();
        }
        auto s = szenario();
        // The aliasing constructor of shared_ptr: the pointer leads to the member regeln, but the
        // reference count is that of the whole scenario. Nothing is copied, and the scenario stays
        // alive as long as this list is held.
        return std::shared_ptr<const Regelliste>(s, &s->regeln);
    }
    bool aus_dem_szenario_;
};

// Windows service hardening's rules are not part of a scenario: the list is
// empty, and restricting a service needs an administrator.
class DienstbeschraenkungBasis : public OhneTypinfo<INetFwServiceRestriction> {
public:
    virtual ~DienstbeschraenkungBasis() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ziel) override {
        return schnittstelle_geben<INetFwServiceRestriction, IDispatch>(this, iid, ziel);
    }
    HRESULT STDMETHODCALLTYPE RestrictService(BSTR, BSTR, VARIANT_BOOL, VARIANT_BOOL) override {
        return nur_fuer_administratoren;
    }
    // Answers S_OK and "not restricted" whatever service is asked for; only a null result pointer
    // fails.
    HRESULT STDMETHODCALLTYPE ServiceRestricted(BSTR, BSTR, VARIANT_BOOL* beschraenkt) override {
        return ja_nein_geben(false, beschraenkt);
    }
    // Passes false, so the rules object it returns enumerates nothing and leaves no reading in the
    // log that could be taken for one of the policy's.
    HRESULT STDMETHODCALLTYPE get_Rules(INetFwRules** ziel) override {
        if (ziel == nullptr) {
            return E_POINTER;
        }
        *ziel = new Objekt<RegelnBasis>(false);
        return S_OK;
    }
};

// The index of a profile given as one NET_FW_PROFILE2_* bit; Windows
// refuses several bits (as CurrentProfileTypes can give) and none.
int profilindex(NET_FW_PROFILE_TYPE2 profil) {
    // Only exact single bits match: 1, 2 and 4 become 0, 1 and 2, while 6 (private and public)
    // falls to -1. The results index the scenario's profile array in lesen, so the order here and
    // there must agree.
    switch (static_cast<long>(profil)) {
    case NET_FW_PROFILE2_DOMAIN:
        return 0;
    case NET_FW_PROFILE2_PRIVATE:
        return 1;
    case NET_FW_PROFILE2_PUBLIC:
        return 2;
    default:
        return -1;
    }
}

// The policy object holds no state of its own: each reading asks for the current scenario. Two
// getters called in a row may therefore answer from different scenarios if one is loaded between
// them.
class RichtlinieBasis : public OhneTypinfo<INetFwPolicy2> {
public:
    virtual ~RichtlinieBasis() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ziel) override {
        return schnittstelle_geben<INetFwPolicy2, IDispatch>(this, iid, ziel);
    }

    HRESULT STDMETHODCALLTYPE get_CurrentProfileTypes(LONG* profile) override {
        return wert_geben(szenario()->aktuelle_profiltypen(), profile);
    }
    // This and the following profile getters leave the checks to lesen and supply only the field
    // and its conversion. The lambda may capture by reference because lesen calls it before
    // returning.
    HRESULT STDMETHODCALLTYPE get_FirewallEnabled(NET_FW_PROFILE_TYPE2 p, VARIANT_BOOL* w) override {
        return lesen(p, w, [&](const ProfilDaten& d) { return ja_nein_geben(d.an, w); });
    }
    HRESULT STDMETHODCALLTYPE get_ExcludedInterfaces(NET_FW_PROFILE_TYPE2 p, VARIANT* w) override {
        return lesen(p, w, [&](const ProfilDaten& d) { return namensliste_geben(d.ausgenommen, w); });
    }
    HRESULT STDMETHODCALLTYPE get_BlockAllInboundTraffic(NET_FW_PROFILE_TYPE2 p, VARIANT_BOOL* w) override {
        return lesen(p, w, [&](const ProfilDaten& d) { return ja_nein_geben(d.alles_blockieren, w); });
    }
    HRESULT STDMETHODCALLTYPE get_NotificationsDisabled(NET_FW_PROFILE_TYPE2 p, VARIANT_BOOL* w) override {
        return lesen(p, w, [&](const ProfilDaten& d) { return ja_nein_geben(d.benachrichtigungen_aus, w); });
    }
    HRESULT STDMETHODCALLTYPE get_UnicastResponsesToMulticastBroadcastDisabled(NET_FW_PROFILE_TYPE2 p,
                                                                               VARIANT_BOOL* w) override {
        return lesen(p, w, [&](const ProfilDaten& d) { return ja_nein_geben(d.unicast_aus, w); });
    }
    HRESULT STDMETHODCALLTYPE get_DefaultInboundAction(NET_FW_PROFILE_TYPE2 p, NET_FW_ACTION* w) override {
        return lesen(p, w, [&](const ProfilDaten& d) { return wert_geben(d.eingehend, w); });
    }
    HRESULT STDMETHODCALLTYPE get_DefaultOutboundAction(NET_FW_PROFILE_TYPE2 p, NET_FW_ACTION* w) override {
        return lesen(p, w, [&](const ProfilDaten& d) { return wert_geben(d.ausgehend, w); });
    }

    // The new value is ignored, but the profile is still checked first, so a wrong profile is told
    // apart from missing rights.
    HRESULT STDMETHODCALLTYPE put_FirewallEnabled(NET_FW_PROFILE_TYPE2 p, VARIANT_BOOL) override {
        return aendern(p);
    }
    HRESULT STDMETHODCALLTYPE put_ExcludedInterfaces(NET_FW_PROFILE_TYPE2 p, VARIANT) override { return aendern(p); }
    HRESULT STDMETHODCALLTYPE put_BlockAllInboundTraffic(NET_FW_PROFILE_TYPE2 p, VARIANT_BOOL) override {
        return aendern(p);
    }
    HRESULT STDMETHODCALLTYPE put_NotificationsDisabled(NET_FW_PROFILE_TYPE2 p, VARIANT_BOOL) override {
        return aendern(p);
    }
    HRESULT STDMETHODCALLTYPE put_UnicastResponsesToMulticastBroadcastDisabled(NET_FW_PROFILE_TYPE2 p,
                                                                               VARIANT_BOOL) override {
        return aendern(p);
    }
    HRESULT STDMETHODCALLTYPE put_DefaultInboundAction(NET_FW_PROFILE_TYPE2 p, NET_FW_ACTION) override {
        return aendern(p);
    }
    HRESULT STDMETHODCALLTYPE put_DefaultOutboundAction(NET_FW_PROFILE_TYPE2 p, NET_FW_ACTION) override {
        return aendern(p);
    }

    // Makes a new collection at each call. It stores no rules, so a caller that keeps it sees a
    // scenario loaded later.
    HRESULT STDMETHODCALLTYPE get_Rules(INetFwRules** ziel) override {
        if (ziel == nullptr) {
            return E_POINTER;
        }
        *ziel = new Objekt<RegelnBasis>(true);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ServiceRestriction(INetFwServiceRestriction** ziel) override {
        if (ziel == nullptr) {
            return E_POINTER;
        }
        *ziel = new Objekt<DienstbeschraenkungBasis>();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnableRuleGroup(LONG, BSTR, VARIANT_BOOL) override { return nur_fuer_administratoren; }
    // Enabled when every rule of the group in those profiles is; S_FALSE
    // (and not enabled) for a group without such rules.
    HRESULT STDMETHODCALLTYPE IsRuleGroupEnabled(LONG profile, BSTR gruppe, VARIANT_BOOL* ergebnis) override {
        if (ergebnis == nullptr) {
            return E_POINTER;
        }
        *ergebnis = VARIANT_FALSE;
        // The lowest three bits are the domain, private and public profiles; a mask with none of
        // them, such as 8, is refused. The result has already been set to false, so it is defined
        // on this path too.
        if (gruppe == nullptr || (profile & 7) == 0) {
            return E_INVALIDARG;
        }
        bool gefunden = false;
        bool alle_an = true;
        for (const auto& r : szenario()->regeln) {
            // One shared profile bit is enough: a rule for profile 2 counts when 6 is asked for, a
            // rule for profile 1 does not.
            if ((r->profile & profile) != 0 && gleich_ohne_gross_klein(gruppe, ::SysStringLen(gruppe), r->gruppe)) {
                gefunden = true;
                // A single inactive rule settles the answer. Two matching rules, one active and
                // one not, give S_OK with VARIANT_FALSE, unlike a group without matches, which
                // gives S_FALSE.
                alle_an = alle_an && r->aktiv;
            }
        }
        if (!gefunden) {
            return S_FALSE;
        }
        *ergebnis = alle_an ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RestoreLocalFirewallDefaults() override { return nur_fuer_administratoren; }
    HRESULT STDMETHODCALLTYPE get_IsRuleGroupCurrentlyEnabled(BSTR gruppe, VARIANT_BOOL* ergebnis) override {
        // Several active profiles are passed on as one mask, which IsRuleGroupEnabled accepts
        // although profilindex would not. If no profile bit is set, the answer is E_INVALIDARG.
        return IsRuleGroupEnabled(szenario()->aktuelle_profiltypen(), gruppe, ergebnis);
    }
    HRESULT STDMETHODCALLTYPE get_LocalPolicyModifyState(NET_FW_MODIFY_STATE* zustand) override {
        return wert_geben(szenario()->modifizierbarkeit, zustand);
    }

private:
    // The common path of the profile getters: the pointer is checked before the profile, so a call
    // wrong in both gets E_POINTER. On either error lies is not called and the target stays
    // untouched.
    template <class Wert, class Lesen>
    HRESULT lesen(NET_FW_PROFILE_TYPE2 profil, Wert* ziel, Lesen lies) {
        if (ziel == nullptr) {
            return E_POINTER;
        }
        const int i = profilindex(profil);
        if (i < 0) {
            return E_INVALIDARG;
        }
        // The temporary from szenario() lives until the whole expression ends, so the reference
        // given to lies stays valid during the call. It must not be kept beyond it.
        return lies(szenario()->profile[static_cast<std::size_t>(i)]);
    }
    static HRESULT aendern(NET_FW_PROFILE_TYPE2 profil) {
        return profilindex(profil) < 0 ? E_INVALIDARG : nur_fuer_administratoren;
    }
};

} // namespace

// Overwrites the target without clearing it first, so the caller must not pass a VARIANT that
// still owns something. For two names the result is a vector with indexes 0 and 1, each element a
// VT_BSTR.
HRESULT namensliste_geben(const std::vector<std::wstring>& namen, VARIANT* ziel) {
    if (ziel == nullptr) {
        return E_POINTER;
    }
    ::VariantInit(ziel);
    if (namen.empty()) {
        return S_OK;
    }
    SAFEARRAY* feld = ::SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(namen.size()));
    if (feld == nullptr) {
        return E_OUTOFMEMORY;
    }
    // The index is a LONG because SafeArrayPutElement takes the address of one; the vector was
    // created with lower bound 0, so it equals the position in namen.
    for (LONG i = 0; i < static_cast<LONG>(namen.size()); ++i) {
        VARIANT element;
        ::VariantInit(&element);
        element.vt = VT_BSTR;
        // This BSTR belongs to the local element. The array gets its own copy, so the VariantClear
        // at the end of each round frees only the local one; without it each name would leak.
        element.bstrVal = ::SysAllocStringLen(namen[static_cast<std::size_t>(i)].data(),
                                              static_cast<UINT>(namen[static_cast<std::size_t>(i)].size()));
        ::SafeArrayPutElement(feld, &i, &element); // copies it
        ::VariantClear(&element);
    }
    // The type is set only once the array exists, so the failure above leaves VT_EMPTY behind.
    // From here the caller owns the array, and VariantClear on the target frees it with its
    // strings.
    ziel->vt = VT_ARRAY | VT_VARIANT;
    ziel->parray = feld;
    return S_OK;
}

// Creates the policy object and hands out the interface asked for, with one reference for the
// caller.
HRESULT richtlinie_erzeugen(REFIID iid, void** ziel) {
    // Takes over the reference from new. A successful QueryInterface raises the count to 2, and
    // the end of the scope brings it back to 1, the caller's. If the interface is refused, the
    // same release goes from 1 to 0 and deletes the object, so no error path is needed.
    Zeiger<RichtlinieBasis> richtlinie = Zeiger<RichtlinieBasis>::uebernehmen(new Objekt<RichtlinieBasis>());
    return richtlinie->QueryInterface(iid, ziel);
}

} // namespace tarvok::attrappe
