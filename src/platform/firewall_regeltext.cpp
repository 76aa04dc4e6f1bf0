#include "platform/firewall_regeltext.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace tarvok {

namespace {

// Windows' numbers, from icftypes.h.
constexpr long RICHTUNG_EIN = 1;        // NET_FW_RULE_DIR_IN
constexpr long RICHTUNG_AUS = 2;        // NET_FW_RULE_DIR_OUT
constexpr long AKTION_SPERREN = 0;      // NET_FW_ACTION_BLOCK
constexpr long AKTION_ERLAUBEN = 1;     // NET_FW_ACTION_ALLOW
constexpr long PROTOKOLL_JEDES = 256;   // NET_FW_IP_PROTOCOL_ANY
constexpr long PROFIL_DOMAENE = 0x1;    // NET_FW_PROFILE2_DOMAIN
constexpr long PROFIL_PRIVAT = 0x2;     // NET_FW_PROFILE2_PRIVATE
constexpr long PROFIL_OEFFENTLICH = 0x4; // NET_FW_PROFILE2_PUBLIC
constexpr long PROFIL_ALLE = 0x7FFFFFFF; // NET_FW_PROFILE2_ALL

void anhaengen(std::string& liste, std::string_view eintrag) {
    if (!liste.empty()) {
        liste += ',';
    }
    liste += eintrag;
}

std::optional<long> zahl(std::string_view text) {
    if (text.empty() || text.size() > 9 || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::stol(std::string(text));
}

// What one field says; false where it is not known what it means for a
// kit, or its value is not one Windows writes.
class Leser {
public:
    bool feld(std::string_view schluessel, std::string_view wert);
    std::optional<Regeltext> ergebnis() &&;

private:
    bool profil(std::string_view wert);

    Regeltext r_{};
    bool aktion_gesehen_ = false;
    bool richtung_gesehen_ = false;
    bool profil_gesehen_ = false;
    bool protokoll_gesehen_ = false;
};

bool Leser::profil(std::string_view wert) {
    long bit = 0;
    if (wert == "Domain") {
        bit = PROFIL_DOMAENE;
    } else if (wert == "Private") {
        bit = PROFIL_PRIVAT;
    } else if (wert == "Public") {
        bit = PROFIL_OEFFENTLICH;
    } else {
        return false;
    }
    r_.regel.profile = (profil_gesehen_ ? r_.regel.profile : 0) | bit;
    profil_gesehen_ = true;
    return true;
}

bool Leser::feld(std::string_view schluessel, std::string_view wert) {
    FirewallRegel& regel = r_.regel;
    if (schluessel == "Action") {
        aktion_gesehen_ = true;
        // ByPass lets IPsec-authenticated peers past block rules; no kit is one.
        regel.aktion = wert == "Allow" ? AKTION_ERLAUBEN : AKTION_SPERREN;
        return wert == "Allow" || wert == "Block";
    }
    if (schluessel == "Active") {
        regel.aktiv = wert == "TRUE";
        return wert == "TRUE" || wert == "FALSE";
    }
    if (schluessel == "Dir") {
        richtung_gesehen_ = true;
        regel.richtung = wert == "In" ? RICHTUNG_EIN : RICHTUNG_AUS;
        return wert == "In" || wert == "Out";
    }
    if (schluessel == "Protocol") {
        const std::optional<long> nummer = zahl(wert);
        protokoll_gesehen_ = true;
        regel.protokoll = nummer.value_or(0);
        return nummer && *nummer <= 255;
    }
    if (schluessel == "Profile") {
        return profil(wert);
    }
    // Ports, ranges and keywords (LPort2_10 and later carry keywords such
    // as IPTLSIn that older readers would not know); judged later.
    if (schluessel == "LPort" || schluessel.starts_with("LPort2_")) {
        anhaengen(regel.lokale_ports, wert);
        return true;
    }
    if (schluessel == "RPort" || schluessel.starts_with("RPort2_")) {
        anhaengen(regel.entfernte_ports, wert);
        return true;
    }
    // LA6 and RA6 hold IPv6 addresses: a rule with only those never meets
    // a kit's IPv4 packet, which the addresses' judgement sees as a list
    // that names no address of the kit's for sure.
    if (schluessel == "LA4" || schluessel == "LA6" || schluessel.starts_with("LA42") || schluessel.starts_with("LA62")) {
        anhaengen(regel.lokale_adressen, wert);
        return true;
    }
    if (schluessel == "RA4" || schluessel == "RA6" || schluessel.starts_with("RA42") || schluessel.starts_with("RA62")) {
        anhaengen(regel.entfernte_adressen, wert);
        return true;
    }
    if (schluessel == "App") {
        r_.anwendung = wert;
        return true;
    }
    if (schluessel == "Svc") {
        regel.dienst = wert;
        return true;
    }
    if (schluessel == "PFN" || schluessel == "LUOwn") {
        regel.programm = RegelProgramm::anderes;
        return true;
    }
    if (schluessel == "Name") {
        regel.name = wert;
        return true;
    }
    if (schluessel == "IFType") {
        anhaengen(regel.schnittstellenarten, wert);
        return true;
    }
    if (schluessel == "IF") {
        regel.bestimmte_schnittstellen = true;
        return true;
    }
    if (schluessel == "Edge") {
        regel.randueberquerung = wert == "TRUE";
        return wert == "TRUE" || wert == "FALSE";
    }
    if (schluessel == "Defer") {
        regel.randueberquerung = true;
        return true;
    }
    // IPsec: authentication or encryption demanded, or authorised users
    // and machines; a kit never has it.
    if (schluessel == "Security" || schluessel == "Security2" || schluessel == "RUAuth" || schluessel == "LUAuth" ||
        schluessel == "RMAuth") {
        regel.sicherheit = 1;
        return true;
    }
    // Texts for people, and ICMP types, which do not touch TCP or UDP.
    return schluessel == "Desc" || schluessel == "EmbedCtxt" || schluessel == "ICMP4" || schluessel == "ICMP6" ||
           schluessel == "Platform" || schluessel == "Platform2";
}

std::optional<Regeltext> Leser::ergebnis() && {
    if (!aktion_gesehen_ || !richtung_gesehen_) {
        return std::nullopt;
    }
    if (!profil_gesehen_) {
        r_.regel.profile = PROFIL_ALLE;
    }
    if (!protokoll_gesehen_) {
        r_.regel.protokoll = PROTOKOLL_JEDES;
    }
    return std::move(r_);
}

} // namespace

std::optional<Regeltext> regeltext_lesen(std::string_view text) {
    std::vector<std::string_view> felder;
    for (std::size_t anfang = 0; anfang <= text.size();) {
        const std::size_t strich = std::min(text.find('|', anfang), text.size());
        felder.push_back(text.substr(anfang, strich - anfang));
        anfang = strich + 1;
    }
    // "v2.30", then the fields, each ended by "|".
    if (felder.size() < 2 || !felder.front().starts_with("v2.") || !felder.back().empty()) {
        return std::nullopt;
    }
    Leser leser;
    for (std::size_t i = 1; i + 1 < felder.size(); ++i) {
        const std::string_view feld = felder[i];
        const std::size_t gleich = feld.find('=');
        if (gleich == std::string_view::npos || !leser.feld(feld.substr(0, gleich), feld.substr(gleich + 1))) {
            return std::nullopt;
        }
    }
    return std::move(leser).ergebnis();
}

} // namespace tarvok
