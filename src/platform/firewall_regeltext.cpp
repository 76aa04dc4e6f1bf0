#include "platform/firewall_regeltext.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// The grammar is [MS-GPFAS] 2.2.2 ("Firewall Rule and the Firewall Rule
// Grammar Rule" and the token rules before it), the fields' meaning
// [MS-FASP] 2.2.35 (FW_RULE_FLAGS) and 2.2.37 (FW_RULE, with the semantic
// checks every rule must pass). Its literals are ABNF's, which match
// without regard to case: the grammar itself spells "RMauth=" where its
// description says "RMAuth=", and "PCross=" beside "PCROSS=".
namespace tarvok {

namespace {

// Windows' numbers, from icftypes.h.
constexpr long RICHTUNG_EIN = 1;         // NET_FW_RULE_DIR_IN
constexpr long RICHTUNG_AUS = 2;         // NET_FW_RULE_DIR_OUT
constexpr long AKTION_SPERREN = 0;       // NET_FW_ACTION_BLOCK
constexpr long AKTION_ERLAUBEN = 1;      // NET_FW_ACTION_ALLOW
constexpr long PROTOKOLL_ICMP4 = 1;
constexpr long PROTOKOLL_TCP = 6;
constexpr long PROTOKOLL_UDP = 17;
constexpr long PROTOKOLL_ICMP6 = 58;
constexpr long PROTOKOLL_JEDES = 256;    // NET_FW_IP_PROTOCOL_ANY
constexpr long PROFIL_DOMAENE = 0x1;     // NET_FW_PROFILE2_DOMAIN
constexpr long PROFIL_PRIVAT = 0x2;      // NET_FW_PROFILE2_PRIVATE
constexpr long PROFIL_OEFFENTLICH = 0x4; // NET_FW_PROFILE2_PUBLIC
constexpr long PROFIL_ALLE = 0x7FFFFFFF; // NET_FW_PROFILE2_ALL
// NET_FW_AUTHENTICATE_TYPE, which mingw-w64's icftypes.h lacks.
constexpr long AUTH_OHNE_KAPSELUNG = 1;        // NET_FW_AUTHENTICATE_NO_ENCAPSULATION
constexpr long AUTH_MIT_INTEGRITAET = 2;       // NET_FW_AUTHENTICATE_WITH_INTEGRITY
constexpr long AUTH_VERSCHLUESSELUNG_NEGO = 3; // NET_FW_AUTHENTICATE_AND_NEGOTIATE_ENCRYPTION
constexpr long AUTH_VERSCHLUESSELT = 4;        // NET_FW_AUTHENTICATE_AND_ENCRYPT

// A schema version as FW_RULE's wSchemaVersion holds it: 2.10 is 0x020A.
constexpr int version(int haupt, int neben) { return haupt << 8 | neben; }
// Windows 10's first firewall ([MS-GPFAS] 1.7); the program runs on no
// older one.
constexpr int WINDOWS_10 = version(2, 24);

char klein(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool gleich(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return klein(x) == klein(y); });
}

bool eins_von(std::string_view wert, std::initializer_list<std::string_view> woerter) {
    return std::ranges::any_of(woerter, [&](std::string_view w) { return gleich(wert, w); });
}

// A decimal number of 1 to ziffern digits, at most hoechstens.
std::optional<long> zahl(std::string_view text, std::size_t ziffern, long hoechstens) {
    if (text.empty() || text.size() > ziffern) {
        return std::nullopt;
    }
    long wert = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        wert = wert * 10 + (c - '0');
    }
    return wert <= hoechstens ? std::optional<long>(wert) : std::nullopt;
}

// "a<trenner>b", both parts non-empty; nothing without the separator.
std::optional<std::pair<std::string_view, std::string_view>> teilen(std::string_view text, char trenner) {
    const std::size_t stelle = text.find(trenner);
    if (stelle == std::string_view::npos || stelle == 0 || stelle + 1 == text.size()) {
        return std::nullopt;
    }
    return std::pair{text.substr(0, stelle), text.substr(stelle + 1)};
}

// VERSION: MAJOR-VER "." MINOR-VER, each at most 255.
std::optional<int> version_lesen(std::string_view text) {
    const auto teile = teilen(text, '.');
    if (!teile) {
        return std::nullopt;
    }
    const std::optional<long> haupt = zahl(teile->first, 3, 255);
    const std::optional<long> neben = zahl(teile->second, 3, 255);
    if (!haupt || !neben) {
        return std::nullopt;
    }
    return version(static_cast<int>(*haupt), static_cast<int>(*neben));
}

std::optional<long> port(std::string_view text) { return zahl(text, 5, 65535); }

bool ist_portbereich(std::string_view text) {
    const auto teile = teilen(text, '-');
    if (!teile) {
        return false;
    }
    const std::optional<long> von = port(teile->first);
    const std::optional<long> bis = port(teile->second);
    return von && bis && *von <= *bis;
}

std::optional<std::uint32_t> ipv4(std::string_view text) {
    std::uint32_t adresse = 0;
    for (int teil = 0; teil < 4; ++teil) {
        const std::size_t punkt = teil < 3 ? text.find('.') : text.size();
        if (punkt == std::string_view::npos) {
            return std::nullopt;
        }
        const std::optional<long> byte = zahl(text.substr(0, punkt), 3, 255);
        if (!byte) {
            return std::nullopt;
        }
        adresse = adresse << 8 | static_cast<std::uint32_t>(*byte);
        text.remove_prefix(std::min(punkt + 1, text.size()));
    }
    return adresse;
}

// ADDRESSV4-RANGE-VAL or ADDRESSV4-SUBNET-VAL: an address, "a-b", "a/len"
// or "a/mask".
bool ist_ipv4_eintrag(std::string_view text) {
    if (const auto bereich = teilen(text, '-')) {
        const std::optional<std::uint32_t> von = ipv4(bereich->first);
        const std::optional<std::uint32_t> bis = ipv4(bereich->second);
        return von && bis && *von <= *bis;
    }
    if (const auto netz = teilen(text, '/')) {
        return ipv4(netz->first) && (zahl(netz->second, 2, 32) || ipv4(netz->second));
    }
    return ipv4(text).has_value();
}

// An IPv6 address as RFC 4291 writes it, checked only as far as telling
// it from the other kinds of entries goes.
bool ist_ipv6(std::string_view text) {
    return text.size() >= 2 && text.size() <= 45 && text.find(':') != std::string_view::npos &&
           std::ranges::all_of(text, [](char c) {
               return (c >= '0' && c <= '9') || (klein(c) >= 'a' && klein(c) <= 'f') || c == ':' || c == '.';
           });
}

bool ist_ipv6_eintrag(std::string_view text) {
    if (const auto bereich = teilen(text, '-')) {
        return ist_ipv6(bereich->first) && ist_ipv6(bereich->second);
    }
    if (const auto netz = teilen(text, '/')) {
        return ist_ipv6(netz->first) && zahl(netz->second, 3, 128);
    }
    return ist_ipv6(text);
}

bool ist_adress_schluesselwort(std::string_view wert) {
    return eins_von(wert, {"LocalSubnet", "DNS", "DHCP", "WINS", "DefaultGateway"});
}

bool ist_adress_schluesselwort_2_20(std::string_view wert) {
    return eins_von(wert, {"IntrAnet", "IntErnet", "Ply2Renders", "RmtIntrAnet", "CaptivePortal"});
}

// IF-VAL, which Windows writes in braces: {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}.
bool ist_guid(std::string_view text) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') {
        return false;
    }
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        const bool strich = i == 9 || i == 14 || i == 19 || i == 24;
        const char c = klein(text[i]);
        if (strich ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

bool wahrheitswert(std::string_view wert, bool& ergebnis) {
    ergebnis = gleich(wert, "TRUE");
    return ergebnis || gleich(wert, "FALSE");
}

void anhaengen(std::string& liste, std::string_view eintrag) {
    if (!liste.empty()) {
        liste += ',';
    }
    liste += eintrag;
}

// The grammar's tokens. Those that "MUST appear at most once" are marked
// so, and those it allows only from a schema version on carry it.
enum class Feld {
    action, dir, profile, protocol, lport, rport, lport2_10, rport2_10, lport2_20, security, security2_9,
    security2, interface, iftype, app, svc, la4, ra4, la6, ra6, ra42, ra62, name, desc, embedctxt, edge, defer,
    lsm, active, icmp4, icmp6, platform, platform2, rmauth, ruauth, authbypassout, skipver, lom, pcross, luauth,
    luauth2_24, luown, apppkgid, pfn, ttk, ttk2_22, ttk2_27, ttk2_28, nnm, securityrealmid,
};

struct Feldart {
    std::string_view name;
    Feld feld;
    bool einmal;
    int ab_version = 0;
};

constexpr std::array FELDER{
    Feldart{"Action", Feld::action, true},
    Feldart{"Dir", Feld::dir, true},
    Feldart{"Profile", Feld::profile, false},
    Feldart{"Protocol", Feld::protocol, true},
    Feldart{"LPort", Feld::lport, false},
    Feldart{"RPort", Feld::rport, false},
    Feldart{"LPort2_10", Feld::lport2_10, false},
    Feldart{"RPort2_10", Feld::rport2_10, false},
    Feldart{"LPort2_20", Feld::lport2_20, false},
    Feldart{"Security", Feld::security, true},
    Feldart{"Security2_9", Feld::security2_9, true, version(2, 9)},
    Feldart{"Security2", Feld::security2, true, version(2, 10)},
    Feldart{"IF", Feld::interface, false},
    Feldart{"IFType", Feld::iftype, false},
    Feldart{"App", Feld::app, true},
    Feldart{"Svc", Feld::svc, true},
    Feldart{"LA4", Feld::la4, false},
    Feldart{"RA4", Feld::ra4, false},
    Feldart{"LA6", Feld::la6, false},
    Feldart{"RA6", Feld::ra6, false},
    Feldart{"RA42", Feld::ra42, false},
    Feldart{"RA62", Feld::ra62, false},
    Feldart{"Name", Feld::name, true},
    Feldart{"Desc", Feld::desc, true},
    Feldart{"EmbedCtxt", Feld::embedctxt, true},
    Feldart{"Edge", Feld::edge, true},
    Feldart{"Defer", Feld::defer, true, version(2, 10)},
    Feldart{"LSM", Feld::lsm, true},
    Feldart{"Active", Feld::active, true},
    Feldart{"ICMP4", Feld::icmp4, false},
    Feldart{"ICMP6", Feld::icmp6, false},
    Feldart{"Platform", Feld::platform, false},
    Feldart{"Platform2", Feld::platform2, true},
    Feldart{"RMauth", Feld::rmauth, true},
    Feldart{"RUAuth", Feld::ruauth, true},
    Feldart{"AuthByPassOut", Feld::authbypassout, true},
    Feldart{"SkipVer", Feld::skipver, true},
    Feldart{"LOM", Feld::lom, true},
    Feldart{"PCross", Feld::pcross, true},
    Feldart{"LUAuth", Feld::luauth, true},
    Feldart{"LUAuth2_24", Feld::luauth2_24, true},
    Feldart{"LUOwn", Feld::luown, true},
    Feldart{"AppPkgId", Feld::apppkgid, true},
    // FW_RULE's wszPackageFamilyName ([MS-FASP] 2.2.37), which Windows
    // writes for a Store app's rule; [MS-GPFAS] of April 2024 does not
    // list its token yet.
    Feldart{"PFN", Feld::pfn, true},
    Feldart{"TTK", Feld::ttk, false},
    Feldart{"TTK2_22", Feld::ttk2_22, false},
    Feldart{"TTK2_27", Feld::ttk2_27, false},
    Feldart{"TTK2_28", Feld::ttk2_28, false},
    Feldart{"NNm", Feld::nnm, true},
    Feldart{"SecurityRealmId", Feld::securityrealmid, true},
};

// One entry of the rule's platforms (FW_OS_PLATFORM).
struct Plattform {
    long art = 0; // dwPlatformId: 2 for Windows NT
    long haupt = 0;
    long neben = 0;
    bool ab = false; // Platform2=GTEQ: this one or a later one
};

// Whether a Windows 10 or 11 (NT 10.0, both) is among the platforms.
bool gilt_fuer_windows_10(const Plattform& p) {
    constexpr long NT = 2;
    if (p.ab) {
        return p.art < NT || (p.art == NT && (p.haupt < 10 || (p.haupt == 10 && p.neben == 0)));
    }
    return p.art == NT && p.haupt == 10 && p.neben == 0;
}

// Reads one field after the other; false where a field's meaning for a
// kit's packet is not known, or its value is not one the grammar allows.
class Leser {
public:
    explicit Leser(int version) : version_(version) {}
    bool feld(std::string_view schluessel, std::string_view wert);
    std::optional<Regeltext> ergebnis() &&;

private:
    bool auswerten(Feld feld, std::string_view wert);
    bool lokaler_port(Feld feld, std::string_view wert);
    bool entfernter_port(Feld feld, std::string_view wert);
    bool icmp(long protokoll, std::string_view wert) const;

    int version_;
    std::bitset<FELDER.size()> gesehen_{};
    Regeltext r_{};
    std::optional<long> aktion_{};
    bool umgehen_ = false; // Action=ByPass
    std::optional<long> richtung_{};
    std::optional<long> protokoll_{};
    long profile_ = 0;
    std::optional<std::string> name_{};
    bool authentifizieren_ = false;         // Security=Authenticate
    bool verschluesseln_ = false;           // Security=AuthenticateEncrypt
    bool ohne_kapselung_ = false;           // Security2_9=An-NoEncap
    bool verschluesselung_nego_ = false;    // Security2=AnE-Nego
    bool berechtigte_gegenstellen_ = false; // RMauth= or RUAuth=
    bool nur_lokal_ = false;                // LOM=TRUE
    std::optional<int> ueberspringen_bis_{}; // SkipVer=
    std::vector<Plattform> plattformen_{};
    // The addresses by family, and the trust tuples (TTK=).
    std::string lokal4_{}, lokal6_{}, fern4_{}, fern6_{}, tupel_{};
    bool fern6_schluesselwort_ = false;
};

bool Leser::feld(std::string_view schluessel, std::string_view wert) {
    const auto art = std::ranges::find_if(FELDER, [&](const Feldart& f) { return gleich(f.name, schluessel); });
    if (art == FELDER.end() || version_ < art->ab_version) {
        return false;
    }
    const auto stelle = static_cast<std::size_t>(art - FELDER.begin());
    if (art->einmal && gesehen_.test(stelle)) {
        return false;
    }
    gesehen_.set(stelle);
    return auswerten(art->feld, wert);
}

// LPort= and its kin MUST follow a Protocol= of TCP or UDP; the values go
// on as written, numbers, ranges and keywords, for the judgement to read.
bool Leser::lokaler_port(Feld feld, std::string_view wert) {
    if (protokoll_ != PROTOKOLL_TCP && protokoll_ != PROTOKOLL_UDP) {
        return false;
    }
    bool gueltig = false;
    switch (feld) {
    case Feld::lport:
        gueltig = port(wert) || eins_von(wert, {"RPC", "RPC-EPMap", "Teredo"});
        break;
    case Feld::lport2_10:
        gueltig = ist_portbereich(wert) || eins_von(wert, {"IPTLSIn", "IPHTTPSIn"});
        break;
    default:
        // LPort2_20= carries keywords only. The grammar lists mDNS (2.25)
        // and TcpCDPSvc (2.29) among the local port keywords without a
        // token of their own; a keyword never counts for sure anyway.
        gueltig = eins_von(wert, {"Ply2Disc", "DHCP", "mDNS", "TcpCDPSvc"});
        break;
    }
    if (gueltig) {
        anhaengen(r_.regel.lokale_ports, wert);
    }
    return gueltig;
}

bool Leser::entfernter_port(Feld feld, std::string_view wert) {
    if (protokoll_ != PROTOKOLL_TCP && protokoll_ != PROTOKOLL_UDP) {
        return false;
    }
    // CortanaOut (2.28) is a remote port keyword without a token of its
    // own in the grammar, like mDNS above.
    const bool gueltig = feld == Feld::rport ? port(wert).has_value()
                                             : ist_portbereich(wert) ||
                                                   eins_von(wert, {"IPTLSOut", "IPHTTPSOut", "CortanaOut"});
    if (gueltig) {
        anhaengen(r_.regel.entfernte_ports, wert);
    }
    return gueltig;
}

// ICMP4= and ICMP6= MUST follow a Protocol= of their ICMP; the types do
// not matter, since a kit's packets are TCP and UDP.
bool Leser::icmp(long protokoll, std::string_view wert) const {
    const auto teile = teilen(wert, ':');
    return protokoll_ == protokoll && teile && zahl(teile->first, 3, 255) &&
           (teile->second == "*" || zahl(teile->second, 3, 255));
}

bool Leser::auswerten(Feld feld, std::string_view wert) {
    FirewallRegel& regel = r_.regel;
    switch (feld) {
    case Feld::action:
        // ByPass (FW_RULE_ACTION_ALLOW_BYPASS) lets IPsec-authenticated
        // peers past block rules; it comes with a Security= a kit never
        // meets, which is what makes the judgement read it right.
        umgehen_ = gleich(wert, "ByPass");
        aktion_ = gleich(wert, "Block") ? AKTION_SPERREN : AKTION_ERLAUBEN;
        return umgehen_ || eins_von(wert, {"Allow", "Block"});
    case Feld::dir:
        richtung_ = gleich(wert, "In") ? RICHTUNG_EIN : RICHTUNG_AUS;
        return eins_von(wert, {"In", "Out"});
    case Feld::profile:
        if (gleich(wert, "Domain")) {
            profile_ |= PROFIL_DOMAENE;
        } else if (gleich(wert, "Private")) {
            profile_ |= PROFIL_PRIVAT;
        } else if (gleich(wert, "Public")) {
            profile_ |= PROFIL_OEFFENTLICH;
        } else {
            return false;
        }
        return true;
    case Feld::protocol:
        protokoll_ = zahl(wert, 3, 255);
        return protokoll_.has_value();
    case Feld::lport:
    case Feld::lport2_10:
    case Feld::lport2_20:
        return lokaler_port(feld, wert);
    case Feld::rport:
    case Feld::rport2_10:
        return entfernter_port(feld, wert);
    case Feld::icmp4:
        return icmp(PROTOKOLL_ICMP4, wert);
    case Feld::icmp6:
        return icmp(PROTOKOLL_ICMP6, wert);
    case Feld::security:
        authentifizieren_ = gleich(wert, "Authenticate");
        verschluesseln_ = gleich(wert, "AuthenticateEncrypt");
        return authentifizieren_ || verschluesseln_;
    case Feld::security2_9:
        ohne_kapselung_ = true;
        return gleich(wert, "An-NoEncap");
    case Feld::security2:
        verschluesselung_nego_ = true;
        return gleich(wert, "AnE-Nego");
    case Feld::rmauth:
    case Feld::ruauth:
        // The remote computers and users IPsec authenticated; they narrow
        // a rule that demands IPsec, which is checked at the end.
        berechtigte_gegenstellen_ = true;
        return !wert.empty();
    case Feld::interface:
        regel.bestimmte_schnittstellen = true;
        return ist_guid(wert);
    case Feld::nnm:
        // OnNetworkNames: only in the networks it names; the kit's may be
        // among them or not, as with certain adapters.
        regel.bestimmte_schnittstellen = true;
        return !wert.empty();
    case Feld::iftype:
        anhaengen(regel.schnittstellenarten, wert);
        return eins_von(wert, {"Lan", "Wireless", "RemoteAccess"});
    case Feld::app:
        // [MS-FASP]'s check for wszLocalApplication; a rule that fails it
        // is not enforced, and the path would mean nothing to Windows.
        r_.anwendung = wert;
        return !wert.empty() && wert.size() < 260 && wert.find_first_of("/*?\"<>|") == std::string_view::npos;
    case Feld::svc:
        regel.dienst = wert;
        return !wert.empty() && wert.find_first_of("/\\") == std::string_view::npos;
    case Feld::la4:
        anhaengen(lokal4_, wert);
        return ist_ipv4_eintrag(wert);
    case Feld::la6:
        anhaengen(lokal6_, wert);
        return ist_ipv6_eintrag(wert);
    case Feld::ra4:
        anhaengen(fern4_, wert);
        return ist_ipv4_eintrag(wert) || ist_adress_schluesselwort(wert);
    case Feld::ra42:
        anhaengen(fern4_, wert);
        return ist_adress_schluesselwort_2_20(wert);
    case Feld::ra6:
    case Feld::ra62: {
        const bool schluesselwort =
            feld == Feld::ra6 ? ist_adress_schluesselwort(wert) : ist_adress_schluesselwort_2_20(wert);
        fern6_schluesselwort_ = fern6_schluesselwort_ || schluesselwort;
        anhaengen(fern6_, wert);
        return schluesselwort || (feld == Feld::ra6 && ist_ipv6_eintrag(wert));
    }
    case Feld::name:
        name_ = wert;
        return true;
    case Feld::desc:
    case Feld::embedctxt:
    case Feld::luown:
        // Texts for people, the rule's group, and its owner ("the security
        // principal that owns the rule", no condition on the traffic).
        return true;
    case Feld::edge: {
        bool an = false;
        const bool gueltig = wahrheitswert(wert, an);
        regel.randueberquerung = regel.randueberquerung || an;
        return gueltig;
    }
    case Feld::defer:
        // Edge traversal as the program or the user decides.
        regel.randueberquerung = true;
        return eins_von(wert, {"App", "User"});
    case Feld::active: {
        bool an = false;
        const bool gueltig = wahrheitswert(wert, an);
        regel.aktiv = an;
        return gueltig;
    }
    case Feld::lsm:
    case Feld::pcross:
    case Feld::authbypassout: {
        // Answers to outbound traffic, and outbound rules: nothing a kit
        // sends inbound.
        bool an = false;
        return wahrheitswert(wert, an);
    }
    case Feld::lom:
        return wahrheitswert(wert, nur_lokal_);
    case Feld::skipver:
        ueberspringen_bis_ = version_lesen(wert);
        return ueberspringen_bis_.has_value();
    case Feld::platform: {
        const auto art = teilen(wert, ':');
        const auto versionen = art ? teilen(art->second, ':') : std::nullopt;
        const std::optional<long> a = art ? zahl(art->first, 9, 7) : std::nullopt;
        const std::optional<long> h = versionen ? zahl(versionen->first, 3, 255) : std::nullopt;
        const std::optional<long> n = versionen ? zahl(versionen->second, 3, 255) : std::nullopt;
        if (!a || !h || !n) {
            return false;
        }
        plattformen_.push_back({.art = *a, .haupt = *h, .neben = *n});
        return true;
    }
    case Feld::platform2:
        // The operator of the last Platform= so far.
        if (plattformen_.empty() || !gleich(wert, "GTEQ")) {
            return false;
        }
        plattformen_.back().ab = true;
        return true;
    case Feld::apppkgid:
    case Feld::pfn:
        // A Store app's package (its app container SID, its family name):
        // the rule holds for that app's processes only, and this program
        // is none.
        if (!wert.empty()) {
            regel.programm = RegelProgramm::anderes;
        }
        return true;
    case Feld::ttk:
    case Feld::ttk2_22:
    case Feld::ttk2_27:
    case Feld::ttk2_28:
        // Trust tuples are the addresses and ports that Windows' own
        // features (proximity sharing, Wi-Fi Direct, UPnP) register; the
        // rule meets only their packets. A narrowing of the PC's end that
        // the judgement does not weigh, like certain local addresses.
        anhaengen(tupel_, wert);
        return eins_von(wert, {"Proximity", "ProxSharing", "WFDPrint", "WFDDisplay", "WFDDevices", "WFDKmDriver",
                               "UPnP", "WFDCDPSvc"});
    case Feld::luauth:
    case Feld::luauth2_24:
        // The local users whose programs the rule covers: whether the one
        // this program runs as is among them is not known here.
    case Feld::securityrealmid:
        // Traffic of the rule falls under the IPsec policy of a security
        // realm, whatever that demands.
        return false;
    }
    return false;
}

std::optional<Regeltext> Leser::ergebnis() && {
    FirewallRegel& regel = r_.regel;
    // Without action, direction or name the rule fails [MS-FASP]'s checks
    // and is not enforced.
    if (!aktion_ || !richtung_ || !name_ || name_->empty()) {
        return std::nullopt;
    }
    regel.aktion = *aktion_;
    regel.richtung = *richtung_;
    regel.name = *name_;
    regel.profile = profile_ != 0 ? profile_ : PROFIL_ALLE;
    regel.protokoll = protokoll_.value_or(PROTOKOLL_JEDES);

    // IPsec: Security2_9 goes with Authenticate, Security2 with
    // AuthenticateEncrypt; neither on a block rule; authorised peers and
    // ByPass only with one of them (ByPass inbound only).
    const bool ipsec = authentifizieren_ || verschluesseln_;
    if ((ohne_kapselung_ && !authentifizieren_) || (verschluesselung_nego_ && !verschluesseln_) ||
        (ipsec && regel.aktion == AKTION_SPERREN) || (berechtigte_gegenstellen_ && !ipsec) ||
        (umgehen_ && (!ipsec || !berechtigte_gegenstellen_ || regel.richtung != RICHTUNG_EIN))) {
        return std::nullopt;
    }
    if (authentifizieren_) {
        regel.sicherheit = ohne_kapselung_ ? AUTH_OHNE_KAPSELUNG : AUTH_MIT_INTEGRITAET;
    } else if (verschluesseln_) {
        regel.sicherheit = verschluesselung_nego_ ? AUTH_VERSCHLUESSELUNG_NEGO : AUTH_VERSCHLUESSELT;
    }

    // A rule that Windows 10 or 11 may skip or not enforce: not knowing
    // which Windows this is, it is not known whether it holds.
    if (ueberspringen_bis_ && *ueberspringen_bis_ >= WINDOWS_10) {
        return std::nullopt;
    }
    if (!plattformen_.empty() && std::ranges::none_of(plattformen_, gilt_fuer_windows_10)) {
        return std::nullopt;
    }

    // A kit's packets are IPv4. The IPv4 part of an address condition is
    // what meets them; a condition of IPv6 entries only meets none, and
    // as written it names no address of the kit's for sure. An IPv6
    // keyword alone would read as the IPv4 one of the same name.
    regel.lokale_adressen = !lokal4_.empty() ? lokal4_ : lokal6_;
    if (!tupel_.empty()) {
        anhaengen(regel.lokale_adressen, tupel_);
    }
    if (!fern4_.empty()) {
        regel.entfernte_adressen = fern4_;
    } else if (fern6_schluesselwort_) {
        return std::nullopt;
    } else {
        regel.entfernte_adressen = fern6_;
    }
    // LOM (FW_RULE_FLAGS_LOCAL_ONLY_MAPPED): an allow rule's remote
    // addresses and ports are ignored; a block rule ignores the flag.
    if (nur_lokal_ && regel.aktion == AKTION_ERLAUBEN) {
        regel.entfernte_adressen.clear();
        regel.entfernte_ports.clear();
    }
    return std::move(r_);
}

} // namespace

std::optional<Regeltext> regeltext_lesen(std::string_view text) {
    // RULE = "v" VERSION "|" 1*FIELD, each FIELD = TYPE-VALUE "|".
    const std::size_t erster = text.find('|');
    if (text.size() < 2 || klein(text.front()) != 'v' || erster == std::string_view::npos || text.back() != '|') {
        return std::nullopt;
    }
    // Windows has written schema 2 since Vista ([MS-GPFAS] 1.7); another
    // major version would be another grammar.
    const std::optional<int> schema = version_lesen(text.substr(1, erster - 1));
    if (!schema || (*schema >> 8) != 2) {
        return std::nullopt;
    }
    Leser leser(*schema);
    std::string_view felder = text.substr(erster + 1);
    if (felder.empty()) {
        return std::nullopt;
    }
    while (!felder.empty()) {
        const std::size_t strich = felder.find('|');
        const std::string_view feld = felder.substr(0, strich);
        felder.remove_prefix(strich + 1);
        const std::size_t zeichen = feld.find('=');
        if (zeichen == std::string_view::npos || !leser.feld(feld.substr(0, zeichen), feld.substr(zeichen + 1))) {
            return std::nullopt;
        }
    }
    return std::move(leser).ergebnis();
}

} // namespace tarvok
