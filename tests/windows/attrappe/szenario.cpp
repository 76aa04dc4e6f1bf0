/*
 * Reads a scenario text, one record per line, into a Szenario of networks, firewall profiles,
 * policy settings and rules. szenario_lesen checks the encoding and splits the lines, zerlegen
 * turns a line into a Satz, and the reader for that kind of record takes the fields out through a
 * Felder object. Both steps report through one error string, and the first bad line ends the
 * reading without a result. The Szenario methods then work out the active profile types and the
 * overall connectivity, or compare two firewall states. The text and GUID helpers at the top serve
 * the readers.
 */
#include "szenario.hpp"

#include <objbase.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

namespace tarvok::attrappe {

// Converts in two calls, the first only measuring. The early return is needed because
// MultiByteToWideChar treats a length of 0 as an error. Invalid UTF-8 makes the measuring call
// return 0, so the result is empty and looks the same as empty input.
std::wstring breit(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int laenge = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                             static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring ergebnis(static_cast<std::size_t>(laenge), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                          ergebnis.data(), laenge);
    return ergebnis;
}

// The counterpart of breit, also measuring first. With flags 0 an unpaired surrogate does not fail
// the call but comes out as the replacement character U+FFFD, so such text does not survive a
// round trip.
std::string utf8(std::wstring_view breit) {
    if (breit.empty()) {
        return {};
    }
    const int laenge = ::WideCharToMultiByte(CP_UTF8, 0, breit.data(), static_cast<int>(breit.size()), nullptr, 0,
                                             nullptr, nullptr);
    std::string ergebnis(static_cast<std::size_t>(laenge), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, breit.data(), static_cast<int>(breit.size()), ergebnis.data(), laenge,
                          nullptr, nullptr);
    return ergebnis;
}

// Writes the upper-case form in braces that guid_lesen accepts. It has 38 characters, so with the
// terminating zero it needs 39 of the 40 bytes.
std::string guid_text(const GUID& g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                  g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

// Depends on the text alone: the same text gives the same GUID in every process and at every load,
// so identifiers made here stay stable as long as their source text does.
GUID guid_aus(std::string_view text) {
    // Two FNV-1a hashes with different seeds, shaped as a version 4 GUID
    // so that it looks like one Windows would make.
    auto fnv = [&](std::uint64_t h) {
        for (const char c : text) {
            h ^= static_cast<unsigned char>(c);
            h *= 0x100000001b3ULL;
        }
        return h;
    };
    const std::uint64_t a = fnv(0xcbf29ce484222325ULL);
    const std::uint64_t b = fnv(0x84222325cbf29ce4ULL);
    GUID g{};
    // The upper 32 bits of a fill Data1, the next 16 Data2, and the lowest 12 the rest of Data3
    // below the version digit 4. Bits 12 to 15 of a are not used.
    g.Data1 = static_cast<unsigned long>(a >> 32);
    g.Data2 = static_cast<unsigned short>(a >> 16);
    g.Data3 = static_cast<unsigned short>((a & 0x0FFF) | 0x4000);
    for (int i = 0; i < 8; ++i) {
        // Takes b from its highest byte down: i = 0 shifts by 56, i = 7 by 0.
        g.Data4[i] = static_cast<unsigned char>(b >> (56 - 8 * i));
    }
    // Forces the top two bits to binary 10, the RFC variant, so the first digit of this byte is 8,
    // 9, A or B.
    g.Data4[0] = static_cast<unsigned char>((g.Data4[0] & 0x3F) | 0x80);
    return g;
}

// Network categories and firewall profile bits number the same three ideas differently, so a
// category must pass through here before it is OR'ed into a profile mask. Any unknown category
// counts as public, the default branch.
long profil_der_kategorie(long kategorie) {
    switch (kategorie) {
    case 1:
        return 2; // private
    case 2:
        return 1; // domain
    default:
        return 4; // public
    }
}

// A value set by a richtlinie record wins, even when it is 0, because the test is whether the
// optional holds something. Otherwise the connected networks' profiles are OR'ed: one private and
// one domain network give 2 | 1 = 3. Without a connected network the answer is public, 4.
long Szenario::aktuelle_profiltypen() const {
    if (aktuelle_profile) {
        return *aktuelle_profile;
    }
    long bits = 0;
    for (const NetzDaten& netz : netze) {
        if (netz.hat_verbindung) {
            bits |= profil_der_kategorie(netz.kategorie);
        }
    }
    return bits != 0 ? bits : 4;
}

// Per IP version the best of the connected networks' levels.
long Szenario::gesamtkonnektivitaet() const {
    long ergebnis = 0;
    // Each pair holds one IP version's no-traffic bit and the mask of its three levels. Networks
    // with 0x42 and 0x220 give 0x40 for IPv4 and 0x200 for IPv6, together 0x240.
    for (const auto& [kein_verkehr, stufen] : {std::pair<long, long>{0x1, 0x70}, std::pair<long, long>{0x2, 0x700}}) {
        long beste = 0;
        bool verbunden = false;
        for (const NetzDaten& n : netze) {
            if (n.hat_verbindung) {
                verbunden = true;
                // The highest level only: the internet includes the others.
                long stufe = n.konnektivitaet & stufen;
                // Clears the lowest set bit until one is left: 0x70 becomes 0x60, then 0x40. A
                // value of 0 skips the loop and stays 0.
                while ((stufe & (stufe - 1)) != 0) {
                    stufe &= stufe - 1;
                }
                beste = stufe > beste ? stufe : beste;
            }
        }
        // With no level found, the no-traffic bit is set if some network is connected. With none
        // connected the version adds nothing, so the total can be 0.
        ergebnis |= beste != 0 ? beste : verbunden ? kein_verkehr : 0;
    }
    return ergebnis;
}

// Compares only the firewall's side: networks and the aktuelle_profile override do not count.
// Rules are compared by content, not by pointer, and position by position, so the same rules in
// another order are a difference. The size test before the loop keeps the index valid for both
// lists.
bool Szenario::firewall_wie(const Szenario& anderes) const {
    if (profile != anderes.profile || modifizierbarkeit != anderes.modifizierbarkeit ||
        regeln.size() != anderes.regeln.size()) {
        return false;
    }
    for (std::size_t i = 0; i < regeln.size(); ++i) {
        if (!(*regeln[i] == *anderes.regeln[i])) {
            return false;
        }
    }
    return true;
}

namespace {

// A line taken apart: art is its first word, felder its KEY=VALUE pairs in the order written, with
// quotes already resolved and no key twice.
struct Satz {
    std::string art;
    std::vector<std::pair<std::string, std::string>> felder;
};

// The carriage return counts as a blank because lines are split at the newline alone; in a file
// with CRLF endings it would otherwise stick to the last value.
bool leer(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// One line's record; nothing with fehler set when it is malformed.
std::optional<Satz> zerlegen(std::string_view zeile, std::string& fehler) {
    Satz satz;
    std::size_t i = 0;
    while (i < zeile.size() && leer(zeile[i])) {
        ++i;
    }
    while (i < zeile.size() && !leer(zeile[i])) {
        satz.art += zeile[i++];
    }
    for (;;) {
        while (i < zeile.size() && leer(zeile[i])) {
            ++i;
        }
        if (i == zeile.size()) {
            return satz;
        }
        std::string schluessel;
        while (i < zeile.size() && zeile[i] != '=' && !leer(zeile[i])) {
            schluessel += zeile[i++];
        }
        // The key ended at a blank or at the end of the line, or there was none before the equals
        // sign. Stepping back by the key's length makes the message quote the text from the start
        // of that key.
        if (i == zeile.size() || zeile[i] != '=' || schluessel.empty()) {
            fehler = "expected KEY=VALUE at \"" + std::string(zeile.substr(i - schluessel.size())) + "\"";
            return std::nullopt;
        }
        ++i;
        std::string wert;
        if (i < zeile.size() && zeile[i] == '"') {
            ++i;
            for (;;) {
                if (i == zeile.size()) {
                    fehler = "unterminated quote in the value of " + schluessel;
                    return std::nullopt;
                }
                // Inside quotes a doubled quote stands for one: "a""b" yields a"b. A single one
                // ends the value, and must be followed by a blank or the end of the line.
                if (zeile[i] == '"') {
                    if (i + 1 < zeile.size() && zeile[i + 1] == '"') {
                        wert += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                wert += zeile[i++];
            }
            if (i < zeile.size() && !leer(zeile[i])) {
                fehler = "no blank after the quoted value of " + schluessel;
                return std::nullopt;
            }
        } else {
            // An unquoted value runs to the next blank and may be empty, as in KEY= with nothing
            // after it. It may also contain further equals signs, since only the first one
            // separates.
            while (i < zeile.size() && !leer(zeile[i])) {
                if (zeile[i] == '"') {
                    fehler = "a quote inside the unquoted value of " + schluessel;
                    return std::nullopt;
                }
                wert += zeile[i++];
            }
        }
        // Felder::text returns the first match, so a second value for the same key would otherwise
        // be ignored without a word.
        for (const auto& [k, w] : satz.felder) {
            if (k == schluessel) {
                fehler = schluessel + " given twice";
                return std::nullopt;
            }
        }
        satz.felder.emplace_back(std::move(schluessel), std::move(wert));
    }
}

// Reads a whole text as an unsigned decimal or 0x number; a sign, a blank or a lone 0x gives
// nothing. Values up to 0xFFFFFFFF are taken, and as long has 32 bits on Windows, those above
// 0x7FFFFFFF come out negative: 0xFFFFFFFF becomes -1.
std::optional<long> zahl(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    long long wert = 0;
    for (std::size_t i = hex ? 2 : 0; i < text.size(); ++i) {
        const char c = text[i];
        int ziffer;
        if (c >= '0' && c <= '9') {
            ziffer = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            ziffer = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            ziffer = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        wert = wert * (hex ? 16 : 10) + ziffer;
        // Tested after each digit, so wert never grows beyond 0xFFFFFFFF * 16 + 15 and the long
        // long cannot overflow, however long the text is.
        if (wert > 0xFFFFFFFFLL) {
            return std::nullopt;
        }
    }
    return static_cast<long>(static_cast<std::uint32_t>(wert));
}

// A word of the table, a comma list of them (OR'ed, when bits), or a number.
std::optional<long> auswahl(const std::string& text, const std::map<std::string, long>& woerter, bool bits) {
    // A number is taken as it is, without a look at the table, so callers with a limited range
    // must check it themselves. Numbers count only as the whole text: "0x40,ipv6_lokal" fails,
    // while "ipv4_internet,ipv6_lokal" gives 0x240.
    if (auto z = zahl(text)) {
        return z;
    }
    long ergebnis = 0;
    std::size_t anfang = 0;
    for (;;) {
        const std::size_t komma = text.find(',', anfang);
        const std::string wort = text.substr(anfang, komma == std::string::npos ? std::string::npos : komma - anfang);
        const auto w = woerter.find(wort);
        if (w == woerter.end()) {
            return std::nullopt;
        }
        ergebnis |= w->second;
        if (komma == std::string::npos) {
            return ergebnis;
        }
        // A comma after a valid word means a list, which is refused where only one choice makes
        // sense.
        if (!bits) {
            return std::nullopt;
        }
        anfang = komma + 1;
    }
}

// Splits at commas without trimming: "a,,b" gives three names, the middle one empty. Empty text
// gives an empty list, not a list with one empty name.
std::vector<std::wstring> namensliste(const std::string& text) {
    std::vector<std::wstring> namen;
    std::size_t anfang = 0;
    while (!text.empty()) {
        const std::size_t komma = text.find(',', anfang);
        namen.push_back(breit(text.substr(anfang, komma == std::string::npos ? std::string::npos : komma - anfang)));
        if (komma == std::string::npos) {
            break;
        }
        anfang = komma + 1;
    }
    return namen;
}

// Accepts exactly four decimal parts of one to three digits, each at most 255. Leading zeros are
// allowed and read as decimal.
bool ipv4_gueltig(const std::string& text) {
    int teile = 0;
    std::size_t i = 0;
    // The bound includes text.size() so that a trailing dot is seen: after "1.2.3." one more round
    // finds no digits and refuses the text.
    while (i <= text.size()) {
        std::size_t ziffern = 0;
        int wert = 0;
        // Reads up to four digits, one more than allowed, so that a part such as 1234 is
        // recognised as too long.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && ziffern < 4) {
            wert = wert * 10 + (text[i++] - '0');
            ++ziffern;
        }
        if (ziffern == 0 || ziffern > 3 || wert > 255) {
            return false;
        }
        ++teile;
        if (i == text.size()) {
            return teile == 4;
        }
        if (text[i] != '.') {
            return false;
        }
        ++i;
    }
    return false;
}

// Needs the form with braces: 32 digits, 4 hyphens and 2 braces make the 38 characters.
std::optional<GUID> guid_lesen(const std::string& text) {
    GUID g{};
    const std::wstring w = breit(text);
    if (w.size() != 38 || FAILED(::CLSIDFromString(w.c_str(), &g))) {
        return std::nullopt;
    }
    return g;
}

// The words each key accepts, with the values stored for them. The same word can differ by table:
// oeffentlich is 0 as a category but 4 as a profile. The maps are built during static
// initialisation, so szenario_lesen must not run from another unit's static initialiser.
const std::map<std::string, long> ja_nein_woerter{{"ja", 1}, {"nein", 0}};
const std::map<std::string, long> aktionen{{"blockieren", 0}, {"zulassen", 1}};
const std::map<std::string, long> richtungen{{"ein", 1}, {"aus", 2}};
const std::map<std::string, long> kategorien{{"oeffentlich", 0}, {"privat", 1}, {"domaene", 2}};
const std::map<std::string, long> profilnamen{{"domaene", 1}, {"privat", 2}, {"oeffentlich", 4}};
const std::map<std::string, long> regelprofile{{"domaene", 1}, {"privat", 2}, {"oeffentlich", 4}, {"alle", 0x7FFFFFFF}};
const std::map<std::string, long> protokolle{{"tcp", 6}, {"udp", 17}, {"icmpv4", 1}, {"icmpv6", 58}, {"alle", 256}};
const std::map<std::string, long> randdurchlaeufe{{"nein", 0}, {"ja", 1}, {"app", 2}, {"benutzer", 3}};
const std::map<std::string, long> modifizierbarkeiten{
    {"ok", 0}, {"gruppenrichtlinie", 1}, {"eingehend_blockiert", 2}};
// The IPv4 levels lie in the mask 0x70 and the IPv6 levels in 0x700, which gesamtkonnektivitaet
// relies on, as it does on a higher bit meaning a better level.
const std::map<std::string, long> konnektivitaeten{
    {"getrennt", 0x0},        {"ipv4_kein_verkehr", 0x1}, {"ipv6_kein_verkehr", 0x2},
    {"ipv4_subnetz", 0x10},   {"ipv4_lokal", 0x20},       {"ipv4_internet", 0x40},
    {"ipv6_subnetz", 0x100},  {"ipv6_lokal", 0x200},      {"ipv6_internet", 0x400}};

// Takes a record's fields one by one, each key once, and names what is
// wrong.
class Felder {
public:
    // Keeps references only, so the record and the error string must outlive this object.
    Felder(const Satz& satz, std::string& fehler) : satz_(satz), fehler_(fehler) {}

    // Notes the key as known even when the record lacks it. Every key a record may have must
    // therefore be asked for before fertig, or fertig reports it as unknown.
    const std::string* text(const char* schluessel) {
        bekannt_.insert(schluessel);
        for (const auto& [k, w] : satz_.felder) {
            if (k == schluessel) {
                return &w;
            }
        }
        return nullptr;
    }
    void breit_lesen(const char* schluessel, std::wstring& ziel) {
        if (const std::string* w = text(schluessel)) {
            ziel = breit(*w);
        }
    }
    bool gegeben(const char* schluessel) { return text(schluessel) != nullptr; }
    // An absent key or a bad value leaves ziel alone, so callers put the default there first.
    void wahl(const char* schluessel, const std::map<std::string, long>& woerter, bool bits, long& ziel) {
        if (const std::string* w = text(schluessel)) {
            if (auto wert = auswahl(*w, woerter, bits)) {
                ziel = *wert;
            } else {
                falsch(schluessel, *w);
            }
        }
    }
    // Goes through a long so that the current value stays the default. Numbers work too, and any
    // but 0 means true.
    void ja_nein(const char* schluessel, bool& ziel) {
        long wert = ziel ? 1 : 0;
        wahl(schluessel, ja_nein_woerter, false, wert);
        ziel = wert != 0;
    }
    void guid(const char* schluessel, GUID& ziel, bool& gegeben) {
        if (const std::string* w = text(schluessel)) {
            if (auto g = guid_lesen(*w)) {
                ziel = *g;
                gegeben = true;
            } else {
                falsch(schluessel, *w);
            }
        }
    }
    void falsch(const char* schluessel, const std::string& wert) {
        // Keeps the first message, so later fields can still be read without hiding the original
        // cause.
        if (fehler_.empty()) {
            fehler_ = std::string("bad value for ") + schluessel + ": \"" + wert + "\"";
        }
    }
    // Whether every field was one of those asked for, and nothing was wrong.
    bool fertig() {
        if (!fehler_.empty()) {
            return false;
        }
        for (const auto& [k, w] : satz_.felder) {
            if (bekannt_.count(k) == 0) {
                fehler_ = "unknown key " + k + " in a " + satz_.art + " record";
                return false;
            }
        }
        return true;
    }

private:
    const Satz& satz_;
    std::string& fehler_;
    std::set<std::string> bekannt_;
};

bool netz_lesen(const Satz& satz, Szenario& szenario, std::string& fehler) {
    Felder f(satz, fehler);
    NetzDaten netz;
    const std::string* name = f.text("name");
    if (name == nullptr || name->empty()) {
        fehler = "a netz record without name";
        return false;
    }
    netz.name = breit(*name);
    netz.beschreibung = netz.name;
    f.breit_lesen("beschreibung", netz.beschreibung);
    f.wahl("kategorie", kategorien, false, netz.kategorie);
    // The default is IPv4 internet with no IPv6 traffic, 0x42.
    netz.konnektivitaet = 0x40 | 0x2;
    f.wahl("konnektivitaet", konnektivitaeten, true, netz.konnektivitaet);
    // Has to follow the reading of kategorie, since the default depends on it. The empty table in
    // the next call means that only a number is accepted.
    netz.domaenentyp = netz.kategorie == 2 ? 2 : 0;
    f.wahl("domaenentyp", {}, false, netz.domaenentyp);
    if (const std::string* adresse = f.text("adresse")) {
        if (!ipv4_gueltig(*adresse)) {
            f.falsch("adresse", *adresse);
        }
        netz.adresse = *adresse;
    }
    // A network is connected only with both an address and some connectivity. Otherwise its
    // connectivity is reset to 0, even if the record gave one, so the two fields never contradict
    // each other.
    netz.hat_verbindung = !netz.adresse.empty() && netz.konnektivitaet != 0;
    if (!netz.hat_verbindung) {
        netz.konnektivitaet = 0;
    }
    bool kennung_gegeben = false;
    // Derived from the name, so it is the same after each reload. Two networks of the same name
    // therefore collide in the check below unless one is given its own kennung.
    netz.kennung = guid_aus("netz:" + *name);
    f.guid("kennung", netz.kennung, kennung_gegeben);
    f.guid("verbindung", netz.verbindung, netz.verbindung_fest);
    f.guid("adapter", netz.adapter, netz.adapter_fest);
    if (!f.fertig()) {
        return false;
    }
    for (const NetzDaten& anderes : szenario.netze) {
        if (IsEqualGUID(anderes.kennung, netz.kennung)) {
            fehler = "two networks with the same kennung";
            return false;
        }
    }
    szenario.netze.push_back(std::move(netz));
    return true;
}

bool profil_lesen(const Satz& satz, Szenario& szenario, std::string& fehler) {
    Felder f(satz, fehler);
    long bit = 0;
    f.wahl("name", profilnamen, false, bit);
    // Turns the profile bit into the array position: domain 1 to 0, private 2 to 1, public 4 to 2.
    // A missing or bad name leaves bit at 0 and ends at -1.
    const int index = bit == 1 ? 0 : bit == 2 ? 1 : bit == 4 ? 2 : -1;
    if (index < 0) {
        if (fehler.empty()) {
            fehler = "a profil record needs name=domaene|privat|oeffentlich";
        }
        return false;
    }
    // Changes the profile in place, so a second record for the same profile overrides only the
    // keys it gives. A failure halfway does no harm, as szenario_lesen then drops the whole
    // scenario.
    ProfilDaten& p = szenario.profile[static_cast<std::size_t>(index)];
    f.ja_nein("an", p.an);
    f.ja_nein("alles_blockieren", p.alles_blockieren);
    f.wahl("eingehend", aktionen, false, p.eingehend);
    f.wahl("ausgehend", aktionen, false, p.ausgehend);
    f.ja_nein("benachrichtigungen_aus", p.benachrichtigungen_aus);
    f.ja_nein("unicast_aus", p.unicast_aus);
    if (const std::string* liste = f.text("ausgenommen")) {
        p.ausgenommen = namensliste(*liste);
    }
    return f.fertig();
}

bool richtlinie_lesen(const Satz& satz, Szenario& szenario, std::string& fehler) {
    Felder f(satz, fehler);
    f.wahl("modifizierbarkeit", modifizierbarkeiten, false, szenario.modifizierbarkeit);
    // Asked first so that an absent key leaves the optional empty, and aktuelle_profiltypen goes
    // on deriving the value from the networks.
    if (f.gegeben("aktuelle_profile")) {
        long bits = 0;
        f.wahl("aktuelle_profile", profilnamen, true, bits);
        szenario.aktuelle_profile = bits;
    }
    return f.fertig();
}

bool regel_lesen(const Satz& satz, std::string_view zeile, std::map<std::string, int>& gesehen, Szenario& szenario,
                 std::string& fehler) {
    Felder f(satz, fehler);
    auto regel = std::make_shared<RegelDaten>();
    RegelDaten& r = *regel;
    const std::string* name = f.text("name");
    if (name == nullptr || name->empty()) {
        fehler = "a regel record without name";
        return false;
    }
    r.name = breit(*name);
    f.breit_lesen("beschreibung", r.beschreibung);
    f.breit_lesen("anwendung", r.anwendung);
    f.breit_lesen("dienst", r.dienst);
    f.wahl("protokoll", protokolle, false, r.protokoll);
    // A plain number can lie outside the range, such as 300. The lower bound matters although zahl
    // takes no minus sign, because 0xFFFFFFFF arrives here as -1.
    if (r.protokoll < 0 || r.protokoll > 256) {
        f.falsch("protokoll", *f.text("protokoll"));
    }
    const bool mit_ports = r.protokoll == 6 || r.protokoll == 17;
    // The port and ICMP defaults depend on the protocol, so they are set after it is read and
    // before the record's own values, which replace them.
    if (mit_ports) {
        r.lokale_ports = r.entfernte_ports = L"*";
    }
    if (r.protokoll == 1 || r.protokoll == 58) {
        r.icmp = L"*";
    }
    f.breit_lesen("lokale_ports", r.lokale_ports);
    f.breit_lesen("entfernte_ports", r.entfernte_ports);
    f.breit_lesen("lokale_adressen", r.lokale_adressen);
    f.breit_lesen("entfernte_adressen", r.entfernte_adressen);
    f.breit_lesen("icmp", r.icmp);
    f.wahl("richtung", richtungen, false, r.richtung);
    if (const std::string* liste = f.text("schnittstellen")) {
        r.schnittstellen = namensliste(*liste);
    }
    f.breit_lesen("schnittstellenarten", r.schnittstellenarten);
    f.ja_nein("aktiv", r.aktiv);
    f.breit_lesen("gruppe", r.gruppe);
    f.wahl("profile", regelprofile, true, r.profile);
    f.wahl("randdurchlauf", randdurchlaeufe, false, r.randdurchlauf);
    f.wahl("aktion", aktionen, false, r.aktion);
    f.breit_lesen("paket", r.paket);
    f.breit_lesen("besitzer", r.besitzer);
    f.breit_lesen("lokale_benutzer", r.lokale_benutzer);
    f.breit_lesen("entfernte_benutzer", r.entfernte_benutzer);
    f.breit_lesen("entfernte_rechner", r.entfernte_rechner);
    f.wahl("sicherheit", {}, false, r.sicherheit);
    f.breit_lesen("kennung", r.kennung);
    if (!f.fertig()) {
        return false;
    }
    if (r.kennung.empty()) {
        // The same line twice (as the first-start prompt's rules can be)
        // still gives two names in the store.
        const std::string text(zeile);
        // Counts how often this exact line has occurred without a kennung: the first gets 0, the
        // second 1, and the number goes into the hash. Moving a line past different ones keeps its
        // identifier, while any change in it, even in its blanks, gives a new one.
        const int n = gesehen[text]++;
        r.kennung = breit(guid_text(guid_aus("regel:" + std::to_string(n) + ":" + text)));
    }
    szenario.regeln.push_back(std::move(regel));
    return true;
}

} // namespace

std::optional<Szenario> szenario_lesen(std::string_view text, std::string& fehler) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    // Checked once for the whole text because breit turns invalid input into an empty string.
    // Later cuts fall at ASCII characters, which never lie inside a multi-byte sequence, so each
    // piece stays valid. An empty text also returns 0 and is let through, giving a scenario
    // without records.
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr,
                              0) == 0 &&
        !text.empty()) {
        fehler = "the file is not UTF-8";
        return std::nullopt;
    }
    Szenario szenario;
    std::map<std::string, int> gesehen;
    int nummer = 0;
    std::size_t anfang = 0;
    while (anfang < text.size()) {
        const std::size_t ende = text.find('\n', anfang);
        const std::string_view zeile =
            text.substr(anfang, ende == std::string_view::npos ? std::string_view::npos : ende - anfang);
        anfang = ende == std::string_view::npos ? text.size() : ende + 1;
        // Counts blank and comment lines too, so the number in a message matches what an editor
        // shows.
        ++nummer;
        std::size_t erstes = 0;
        while (erstes < zeile.size() && leer(zeile[erstes])) {
            ++erstes;
        }
        // A # starts a comment only as the first character that is not blank; later in a line it
        // is ordinary text.
        if (erstes == zeile.size() || zeile[erstes] == '#') {
            continue;
        }
        // Must start empty for each record, because Felder takes any text in it as a failure.
        std::string grund;
        const std::optional<Satz> satz = zerlegen(zeile, grund);
        bool gut = false;
        if (satz) {
            if (satz->art == "netz") {
                gut = netz_lesen(*satz, szenario, grund);
            } else if (satz->art == "profil") {
                gut = profil_lesen(*satz, szenario, grund);
            } else if (satz->art == "richtlinie") {
                gut = richtlinie_lesen(*satz, szenario, grund);
            } else if (satz->art == "regel") {
                gut = regel_lesen(*satz, zeile, gesehen, szenario, grund);
            } else {
                grund = "unknown record " + satz->art;
            }
        }
        if (!gut) {
            fehler = "line " + std::to_string(nummer) + ": " + grund;
            return std::nullopt;
        }
    }
    return szenario;
}

} // namespace tarvok::attrappe
