#include "discovery/mdns_nachricht.hpp"

#include <algorithm>
#include <map>

namespace tarvok {

namespace {

constexpr std::size_t KOPF_LAENGE = 12;
constexpr std::size_t MAX_LABEL = 63;
constexpr std::size_t MAX_NAME = 255;
// A name of at most 255 bytes has at most 127 labels, so a longer chain of
// pointers can only be an attack on the parser's time.
constexpr int MAX_SPRUENGE = 127;

char klein(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::uint8_t klein(std::uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c - 'A' + 'a') : c; }

bool label_gleich(const std::string& a, const std::string& b) {
    return std::ranges::equal(a, b, [](char x, char y) { return klein(x) == klein(y); });
}

// Wire length of a name: one length byte per label, the labels, the root.
std::size_t wire_laenge(const DnsName& name) {
    std::size_t n = 1;
    for (const auto& label : name) {
        n += 1 + label.size();
    }
    return n;
}

// Reads the packet front to back; any read past the end clears ok.
class Leser {
public:
    explicit Leser(std::span<const std::uint8_t> daten) : daten_(daten) {}

    bool ok() const { return ok_; }
    std::size_t position() const { return pos_; }

    std::uint8_t u8() {
        if (!ok_ || pos_ + 1 > daten_.size()) {
            ok_ = false;
            return 0;
        }
        return daten_[pos_++];
    }

    std::uint16_t u16() {
        const auto hoch = u8();
        return static_cast<std::uint16_t>((hoch << 8) | u8());
    }

    std::uint32_t u32() {
        const std::uint32_t hoch = u16();
        return (hoch << 16) | u16();
    }

    std::span<const std::uint8_t> bytes(std::size_t n) {
        if (!ok_ || n > daten_.size() - pos_) {
            ok_ = false;
            return {};
        }
        const auto teil = daten_.subspan(pos_, n);
        pos_ += n;
        return teil;
    }

    // A possibly compressed name at the current position. Every pointer
    // must point before itself (and behind the header), so a chain of
    // pointers always ends; labels reached again through a pointer make the
    // name grow past 255 bytes.
    DnsName name() {
        DnsName name;
        std::size_t p = pos_;
        std::size_t laenge = 1;
        bool gesprungen = false;
        int spruenge = 0;
        for (;;) {
            if (p >= daten_.size()) {
                return fehler();
            }
            const std::uint8_t b = daten_[p];
            if (b == 0) {
                if (!gesprungen) {
                    pos_ = p + 1;
                }
                return name;
            }
            if ((b & 0xC0) == 0xC0) {
                if (p + 1 >= daten_.size() || ++spruenge > MAX_SPRUENGE) {
                    return fehler();
                }
                const std::size_t ziel = static_cast<std::size_t>((b & 0x3F) << 8) | daten_[p + 1];
                if (ziel >= p || ziel < KOPF_LAENGE) {
                    return fehler();
                }
                if (!gesprungen) {
                    pos_ = p + 2;
                    gesprungen = true;
                }
                p = ziel;
                continue;
            }
            if ((b & 0xC0) != 0) {
                return fehler(); // 0x40 and 0x80: label types nobody uses
            }
            laenge += 1 + b;
            if (laenge > MAX_NAME || p + 1 + b > daten_.size()) {
                return fehler();
            }
            name.emplace_back(reinterpret_cast<const char*>(daten_.data() + p + 1), b);
            p += 1 + b;
        }
    }

private:
    DnsName fehler() {
        ok_ = false;
        return {};
    }

    std::span<const std::uint8_t> daten_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

void anhaengen(std::vector<std::uint8_t>& ziel, std::span<const std::uint8_t> teil) {
    ziel.insert(ziel.end(), teil.begin(), teil.end());
}

// Record data whose names may be compressed is expanded; a name must end
// exactly where its record data says.
std::optional<std::vector<std::uint8_t>> rdata_lesen(Leser& leser, std::uint16_t typ, std::uint16_t laenge) {
    const std::size_t anfang = leser.position();
    const std::size_t ende = anfang + laenge;
    std::vector<std::uint8_t> rdata;
    switch (typ) {
    case dns_typ::PTR: {
        rdata = name_als_bytes(leser.name());
        break;
    }
    case dns_typ::SRV: {
        anhaengen(rdata, leser.bytes(6));
        anhaengen(rdata, name_als_bytes(leser.name()));
        break;
    }
    case dns_typ::NSEC: {
        rdata = name_als_bytes(leser.name());
        if (leser.ok() && leser.position() <= ende) {
            anhaengen(rdata, leser.bytes(ende - leser.position()));
        }
        break;
    }
    case dns_typ::A:
        if (laenge != 4) {
            return std::nullopt;
        }
        [[fallthrough]];
    default: {
        anhaengen(rdata, leser.bytes(laenge));
        break;
    }
    }
    if (!leser.ok() || leser.position() != ende) {
        return std::nullopt;
    }
    return rdata;
}

std::optional<MdnsEintrag> eintrag_lesen(Leser& leser) {
    MdnsEintrag e;
    e.name = leser.name();
    e.typ = leser.u16();
    const std::uint16_t klasse = leser.u16();
    e.klasse = klasse & 0x7FFF;
    e.cache_leeren = (klasse & 0x8000) != 0;
    e.ttl = leser.u32();
    const std::uint16_t laenge = leser.u16();
    if (!leser.ok()) {
        return std::nullopt;
    }
    auto rdata = rdata_lesen(leser, e.typ, laenge);
    if (!rdata) {
        return std::nullopt;
    }
    e.rdata = std::move(*rdata);
    return e;
}

bool abschnitt_lesen(Leser& leser, std::uint16_t anzahl, std::vector<MdnsEintrag>& ziel) {
    // No reserve(anzahl): a forged count must not allocate anything.
    for (std::uint16_t i = 0; i < anzahl; ++i) {
        auto e = eintrag_lesen(leser);
        if (!e) {
            return false;
        }
        ziel.push_back(std::move(*e));
    }
    return true;
}

// Writes names with compression against the owner names written so far.
class Schreiber {
public:
    std::vector<std::uint8_t> bytes;

    void u8(std::uint8_t w) { bytes.push_back(w); }
    void u16(std::uint16_t w) {
        u8(static_cast<std::uint8_t>(w >> 8));
        u8(static_cast<std::uint8_t>(w));
    }
    void u32(std::uint32_t w) {
        u16(static_cast<std::uint16_t>(w >> 16));
        u16(static_cast<std::uint16_t>(w));
    }

    void name(const DnsName& name) {
        for (std::size_t i = 0; i < name.size(); ++i) {
            const std::string schluessel = suffix_schluessel(name, i);
            if (const auto gefunden = bekannte_.find(schluessel); gefunden != bekannte_.end()) {
                u16(static_cast<std::uint16_t>(0xC000 | gefunden->second));
                return;
            }
            if (bytes.size() < 0x4000) {
                bekannte_.emplace(schluessel, static_cast<std::uint16_t>(bytes.size()));
            }
            u8(static_cast<std::uint8_t>(name[i].size()));
            bytes.insert(bytes.end(), name[i].begin(), name[i].end());
        }
        u8(0);
    }

    void eintrag(const MdnsEintrag& e) {
        name(e.name);
        u16(e.typ);
        u16(static_cast<std::uint16_t>(e.klasse | (e.cache_leeren ? 0x8000 : 0)));
        u32(e.ttl);
        u16(static_cast<std::uint16_t>(e.rdata.size()));
        anhaengen(bytes, e.rdata);
    }

private:
    // Exact bytes, so that reading the packet back gives the names as given.
    static std::string suffix_schluessel(const DnsName& name, std::size_t ab) {
        std::string s;
        for (std::size_t i = ab; i < name.size(); ++i) {
            s += static_cast<char>(name[i].size());
            s += name[i];
        }
        return s;
    }

    std::map<std::string, std::uint16_t> bekannte_;
};

} // namespace

DnsName name_aus_text(std::string_view text) {
    DnsName name;
    if (!text.empty() && text.back() == '.') {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return name;
    }
    for (;;) {
        const auto punkt = text.find('.');
        name.emplace_back(text.substr(0, punkt));
        if (punkt == std::string_view::npos) {
            return name;
        }
        text.remove_prefix(punkt + 1);
    }
}

std::string name_als_text(const DnsName& name) {
    std::string text;
    for (const auto& label : name) {
        text += label;
        text += '.';
    }
    return text.empty() ? "." : text;
}

bool namen_gleich(const DnsName& a, const DnsName& b) { return std::ranges::equal(a, b, label_gleich); }

std::vector<std::uint8_t> name_als_bytes(const DnsName& name) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(wire_laenge(name));
    for (const auto& label : name) {
        bytes.push_back(static_cast<std::uint8_t>(label.size()));
        bytes.insert(bytes.end(), label.begin(), label.end());
    }
    bytes.push_back(0);
    return bytes;
}

bool name_gueltig(const DnsName& name) {
    return wire_laenge(name) <= MAX_NAME &&
           std::ranges::all_of(name, [](const std::string& l) { return !l.empty() && l.size() <= MAX_LABEL; });
}

std::optional<MdnsNachricht> mdns_nachricht_lesen(std::span<const std::uint8_t> daten) {
    if (daten.size() < KOPF_LAENGE) {
        return std::nullopt;
    }
    Leser leser(daten);
    MdnsNachricht n;
    n.id = leser.u16();
    n.flags = leser.u16();
    const std::uint16_t fragen = leser.u16();
    const std::uint16_t antworten = leser.u16();
    const std::uint16_t autoritaet = leser.u16();
    const std::uint16_t zusaetzlich = leser.u16();
    for (std::uint16_t i = 0; i < fragen; ++i) {
        MdnsFrage f;
        f.name = leser.name();
        f.typ = leser.u16();
        const std::uint16_t klasse = leser.u16();
        if (!leser.ok()) {
            return std::nullopt;
        }
        f.klasse = klasse & 0x7FFF;
        f.unicast_antwort = (klasse & 0x8000) != 0;
        n.fragen.push_back(std::move(f));
    }
    if (!abschnitt_lesen(leser, antworten, n.antworten) || !abschnitt_lesen(leser, autoritaet, n.autoritaet) ||
        !abschnitt_lesen(leser, zusaetzlich, n.zusaetzlich)) {
        return std::nullopt;
    }
    return n;
}

std::vector<std::uint8_t> mdns_nachricht_schreiben(const MdnsNachricht& n) {
    Schreiber s;
    s.u16(n.id);
    s.u16(n.flags);
    s.u16(static_cast<std::uint16_t>(n.fragen.size()));
    s.u16(static_cast<std::uint16_t>(n.antworten.size()));
    s.u16(static_cast<std::uint16_t>(n.autoritaet.size()));
    s.u16(static_cast<std::uint16_t>(n.zusaetzlich.size()));
    for (const auto& f : n.fragen) {
        s.name(f.name);
        s.u16(f.typ);
        s.u16(static_cast<std::uint16_t>(f.klasse | (f.unicast_antwort ? 0x8000 : 0)));
    }
    for (const auto* abschnitt : {&n.antworten, &n.autoritaet, &n.zusaetzlich}) {
        for (const auto& e : *abschnitt) {
            s.eintrag(e);
        }
    }
    return std::move(s.bytes);
}

std::vector<std::uint8_t> rdata_a(Ipv4Adresse ip) {
    const std::uint32_t adresse = ip.zahl();
    return {static_cast<std::uint8_t>(adresse >> 24), static_cast<std::uint8_t>(adresse >> 16),
            static_cast<std::uint8_t>(adresse >> 8), static_cast<std::uint8_t>(adresse)};
}

std::vector<std::uint8_t> rdata_ptr(const DnsName& ziel) { return name_als_bytes(ziel); }

std::vector<std::uint8_t> rdata_srv(std::uint16_t prioritaet, std::uint16_t gewicht, std::uint16_t port,
                                    const DnsName& ziel) {
    std::vector<std::uint8_t> r;
    for (const std::uint16_t w : {prioritaet, gewicht, port}) {
        r.push_back(static_cast<std::uint8_t>(w >> 8));
        r.push_back(static_cast<std::uint8_t>(w));
    }
    anhaengen(r, name_als_bytes(ziel));
    return r;
}

std::vector<std::uint8_t> rdata_txt(const std::vector<std::string>& eintraege) {
    if (eintraege.empty()) {
        return {0};
    }
    std::vector<std::uint8_t> r;
    for (const auto& e : eintraege) {
        r.push_back(static_cast<std::uint8_t>(e.size()));
        r.insert(r.end(), e.begin(), e.end());
    }
    return r;
}

std::vector<std::uint8_t> rdata_nsec(const DnsName& name, const std::vector<std::uint16_t>& typen) {
    std::vector<std::uint8_t> karte;
    for (const std::uint16_t t : typen) {
        const std::size_t byte = t / 8;
        if (karte.size() <= byte) {
            karte.resize(byte + 1, 0);
        }
        karte[byte] |= static_cast<std::uint8_t>(0x80 >> (t % 8));
    }
    std::vector<std::uint8_t> r = name_als_bytes(name);
    r.push_back(0); // window 0
    r.push_back(static_cast<std::uint8_t>(karte.size()));
    anhaengen(r, karte);
    return r;
}

bool rdata_wohlgeformt(std::uint16_t typ, std::span<const std::uint8_t> rdata) {
    // Blocks of one length byte and that many bytes, filling the data
    // exactly; each length within [min, max].
    const auto bloecke = [](std::span<const std::uint8_t> rest, std::size_t kopf, std::size_t min, std::size_t max) {
        while (!rest.empty()) {
            if (rest.size() < kopf) {
                return false;
            }
            const std::size_t laenge = rest[kopf - 1];
            if (laenge < min || laenge > max || rest.size() - kopf < laenge) {
                return false;
            }
            rest = rest.subspan(kopf + laenge);
        }
        return true;
    };
    switch (typ) {
    case dns_typ::TXT: return !rdata.empty() && bloecke(rdata, 1, 0, 255);
    case dns_typ::AAAA: return rdata.size() == 16;
    case dns_typ::NSEC: {
        // The next-name was checked by the parser; the bitmap follows it.
        std::size_t ende = 0;
        while (ende < rdata.size() && rdata[ende] != 0) {
            ende += 1 + rdata[ende];
        }
        return ende < rdata.size() && bloecke(rdata.subspan(ende + 1), 2, 1, 32);
    }
    default: return true;
    }
}

bool rdata_gleich(std::uint16_t typ, std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Where the names sit in the data. Length bytes (at most 63) never fall
    // into 'A'..'Z', so folding the whole name range touches only letters.
    std::size_t von = 0;
    std::size_t bis = 0;
    if (typ == dns_typ::PTR) {
        bis = a.size();
    } else if (typ == dns_typ::SRV) {
        von = std::min<std::size_t>(6, a.size());
        bis = a.size();
    } else if (typ == dns_typ::NSEC) {
        while (bis < a.size() && a[bis] != 0) {
            bis += 1 + a[bis];
        }
        bis = std::min(bis + 1, a.size());
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const bool im_namen = i >= von && i < bis;
        if (im_namen ? klein(a[i]) != klein(b[i]) : a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

} // namespace tarvok
