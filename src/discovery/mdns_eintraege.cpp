#include "discovery/mdns_eintraege.hpp"

#include "platform/verketten.hpp"

#include <stdexcept>

namespace tarvok {

namespace {

bool endet_mit_local(const DnsName& name) { return !name.empty() && namen_gleich({name.back()}, {"local"}); }

void pruefen(bool ok, const std::string& text) {
    if (!ok) {
        throw std::invalid_argument(text);
    }
}

std::vector<std::string> txt_eintraege(const DienstBeschreibung& dienst) {
    std::vector<std::string> eintraege;
    for (const auto& [schluessel, wert] : dienst.eigenschaften) {
        eintraege.push_back(schluessel + "=" + wert);
        pruefen(eintraege.back().size() <= 255,
                "Der DNS-SD-Eintrag \"" + schluessel + "\" ist länger als 255 Bytes.");
    }
    return eintraege;
}

} // namespace

DienstNamen dienst_namen(const DienstBeschreibung& dienst) {
    DienstNamen namen{name_aus_text(dienst.typ), {}, name_aus_text(dienst.server)};
    const std::string endung = verkettet(".", name_als_text(namen.typ));
    std::string voll = dienst.name;
    if (voll.empty() || voll.back() != '.') {
        voll += '.';
    }
    pruefen(voll.size() > endung.size() && voll.ends_with(endung),
            "Der DNS-SD-Name \"" + dienst.name + "\" endet nicht auf den Diensttyp.");
    namen.instanz = voll.substr(0, voll.size() - endung.size());
    pruefen(name_gueltig(namen.typ) && endet_mit_local(namen.typ),
            "Der DNS-SD-Diensttyp \"" + dienst.typ + "\" ist ungültig.");
    pruefen(name_gueltig(instanz_name(namen, namen.instanz)),
            "Der DNS-SD-Name \"" + dienst.name + "\" ist zu lang.");
    pruefen(name_gueltig(namen.rechner) && endet_mit_local(namen.rechner),
            "Der Rechnername \"" + dienst.server + "\" passt nicht in einen DNS-Namen.");
    txt_eintraege(dienst);
    return namen;
}

DnsName instanz_name(const DienstNamen& namen, const std::string& label) {
    DnsName name{label};
    name.insert(name.end(), namen.typ.begin(), namen.typ.end());
    return name;
}

std::vector<VeroeffentlichterEintrag> dienst_eintraege(const DienstBeschreibung& dienst, const DienstNamen& namen,
                                                        const std::string& instanz_label) {
    const DnsName instanz = instanz_name(namen, instanz_label);
    const auto eintrag = [](DnsName name, std::uint16_t typ, std::uint32_t ttl, bool eindeutig,
                            std::vector<std::uint8_t> rdata) {
        return MdnsEintrag{std::move(name), typ, DNS_KLASSE_IN, eindeutig, ttl, std::move(rdata)};
    };
    std::vector<VeroeffentlichterEintrag> e(E_ANZAHL);
    e[E_TYPLISTE_PTR].eintrag = eintrag(name_aus_text("_services._dns-sd._udp.local."), dns_typ::PTR,
                                        TTL_OHNE_HOST, false, rdata_ptr(namen.typ));
    e[E_TYPLISTE_PTR].nennt = {E_INSTANZ_PTR};
    e[E_INSTANZ_PTR].eintrag = eintrag(namen.typ, dns_typ::PTR, TTL_OHNE_HOST, false, rdata_ptr(instanz));
    e[E_INSTANZ_PTR].zusaetze = {E_SRV, E_TXT, E_A, E_RECHNER_NSEC};
    e[E_INSTANZ_PTR].nennt = {E_SRV, E_TXT, E_INSTANZ_NSEC};
    e[E_SRV].eintrag = eintrag(instanz, dns_typ::SRV, TTL_HOST, true, rdata_srv(0, 0, dienst.port, namen.rechner));
    e[E_SRV].zusaetze = {E_A, E_RECHNER_NSEC};
    e[E_SRV].nennt = {E_A, E_RECHNER_NSEC};
    e[E_TXT].eintrag = eintrag(instanz, dns_typ::TXT, TTL_OHNE_HOST, true, rdata_txt(txt_eintraege(dienst)));
    e[E_A].eintrag = eintrag(namen.rechner, dns_typ::A, TTL_HOST, true, rdata_a(dienst.adresse));
    e[E_A].zusaetze = {E_RECHNER_NSEC};
    e[E_RECHNER_NSEC].eintrag = eintrag(namen.rechner, dns_typ::NSEC, TTL_HOST, true,
                                        rdata_nsec(namen.rechner, {dns_typ::A}));
    // Only while the instance's SRV is cached would a "no" be right: the
    // same lifetime. The host's NSEC (only A) is announced and goes along
    // with our answers, but it never answers a question for a type the host
    // lacks (an AAAA question gets no reply from us): the computer's own
    // mDNS stack may publish AAAA records for it.
    e[E_INSTANZ_NSEC].eintrag =
        eintrag(instanz, dns_typ::NSEC, TTL_HOST, true, rdata_nsec(instanz, {dns_typ::TXT, dns_typ::SRV}));
    e[E_INSTANZ_NSEC].angekuendigt = false;
    e[E_INSTANZ_NSEC].verneint = true;
    return e;
}

std::string ersatz_label(const std::string& label, int nummer) {
    const std::string anhang = " (" + std::to_string(nummer) + ")";
    std::string basis = label;
    if (basis.size() + anhang.size() > 63) {
        basis.resize(63 - anhang.size());
        // Drop a multi-byte character that the cut left incomplete.
        std::size_t anfang = basis.size();
        while (anfang > 0 && (static_cast<unsigned char>(basis[anfang - 1]) & 0xC0) == 0x80) {
            --anfang;
        }
        if (anfang > 0) {
            const auto kopf = static_cast<unsigned char>(basis[anfang - 1]);
            const std::size_t noetig = kopf >= 0xF0 ? 4 : kopf >= 0xE0 ? 3 : kopf >= 0xC0 ? 2 : 1;
            if (basis.size() - (anfang - 1) < noetig) {
                basis.resize(anfang - 1);
            }
        }
    }
    return basis + anhang;
}

} // namespace tarvok
