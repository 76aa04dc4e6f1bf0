#include "diagnose/firewall_hinweis.hpp"

#include <string_view>
#include <vector>

namespace tarvok {

namespace {

constexpr std::string_view APP_ZULASSEN = "„Zugriff von App durch Firewall zulassen“";
constexpr std::string_view SICHERHEIT = "Windows-Sicherheit > Firewall- & Netzwerkschutz > ";

// "„a“", "„a“ und „b“", "„a“, „b“ und „c“".
std::string aufzaehlen(const std::vector<std::string>& teile) {
    std::string text;
    for (std::size_t i = 0; i < teile.size(); ++i) {
        if (i > 0) {
            text += i + 1 == teile.size() ? " und " : ", ";
        }
        text += teile[i];
    }
    return text;
}

std::string in_anfuehrung(const std::string& text) { return "„" + text + "“"; }

std::string ports_text(const std::vector<Eingangsport>& ports) {
    std::vector<std::string> teile;
    for (const Eingangsport& p : ports) {
        teile.push_back((p.protokoll == Eingangsport::Protokoll::tcp ? "TCP " : "UDP ") + std::to_string(p.nummer));
    }
    return aufzaehlen(teile);
}

// The network as Windows counts it, the name of its profile in
// Windows-Sicherheit and the column of the allowed apps' list.
struct Kategorietexte {
    std::string_view im;
    std::string_view profil;
    std::string_view spalte;
};

Kategorietexte texte(Netzkategorie k) {
    switch (k) {
    case Netzkategorie::oeffentlich:
        return {"Im öffentlichen Netzwerk", "Öffentliches Netzwerk", "Öffentlich"};
    case Netzkategorie::privat:
        return {"Im privaten Netzwerk", "Privates Netzwerk", "Privat"};
    case Netzkategorie::domaene:
        break;
    }
    return {"Im Domänennetzwerk", "Domänennetzwerk", "Domäne"};
}

// The sentences stay short enough for the diagnosis line to show them whole
// in a window of 1024 × 768 at Windows' larger font.
std::string im_netz(const FirewallBefund& b, Netzkategorie k) {
    return std::string(texte(k).im) + (b.netzname.empty() ? " dieses PCs" : " " + in_anfuehrung(b.netzname));
}

std::string ankreuzen(Netzkategorie k) {
    return "beim TARVOK-Selbsttest „" + std::string(texte(k).spalte) + "“ ankreuzen";
}

// Windows 11's way to a network's profile type.
std::string privat_machen(const FirewallBefund& b) {
    const std::string name = b.netzname.empty() ? "das Netzwerk" : in_anfuehrung(b.netzname);
    std::string weg;
    switch (b.art) {
    case Verbindungsart::wlan:
        weg = "WLAN > " + name;
        break;
    case Verbindungsart::ethernet:
        weg = "Ethernet";
        break;
    case Verbindungsart::unbekannt:
        weg = "WLAN (oder Ethernet) > " + name;
        break;
    }
    return "Einstellungen > Netzwerk und Internet > " + weg + " > Netzwerkprofiltyp „Privates Netzwerk“";
}

std::string alles_blockiert(const FirewallBefund& b, Netzkategorie k) {
    return im_netz(b, k) +
           " blockiert die Windows-Firewall alle eingehenden Verbindungen, auch die zugelassener Apps. Abhilfe: " +
           std::string(SICHERHEIT) + "„" + std::string(texte(k).profil) +
           "“ > unter „Eingehende Verbindungen“ das Häkchen entfernen.";
}

std::string gesperrt(const std::vector<std::string>& regeln) {
    std::vector<std::string> namen;
    for (const std::string& r : regeln) {
        namen.push_back(in_anfuehrung(r));
    }
    const std::string genannt = aufzaehlen(namen);
    return "Die Windows-Firewall sperrt den TARVOK-Selbsttest mit " +
           std::string(regeln.size() == 1 ? "der Regel " : "den Regeln ") + genannt + ". Abhilfe: " +
           std::string(SICHERHEIT) + "„Erweiterte Einstellungen“ > „Eingehende Regeln“ > " + genannt + " löschen.";
}

std::string nicht_freigegeben(const FirewallBefund& b, Netzkategorie k, const std::vector<Eingangsport>& ports) {
    if (k == Netzkategorie::oeffentlich && b.privat_frei == true) {
        return im_netz(b, k) + " lässt die Windows-Firewall den TARVOK-Selbsttest nicht durch, nur in privaten "
                               "Netzwerken. Abhilfe: " +
               privat_machen(b) + "; oder in Windows-Sicherheit unter " + std::string(APP_ZULASSEN) + " " +
               ankreuzen(k) + ".";
    }
    return im_netz(b, k) + " lässt keine Firewall-Regel " + ports_text(ports) +
           " zum TARVOK-Selbsttest durch. Abhilfe: " + std::string(SICHERHEIT) + std::string(APP_ZULASSEN) +
           " > „Einstellungen ändern“, " + ankreuzen(k) + " (fehlt er: „Andere App zulassen“).";
}

} // namespace

std::optional<std::string> firewall_hinweis(const FirewallBefund& befund) {
    if (!befund.kategorie || befund.firewall_an != true) {
        return std::nullopt;
    }
    const Netzkategorie k = *befund.kategorie;
    if (befund.alles_eingehende_blockiert == true) {
        return alles_blockiert(befund, k);
    }
    if (befund.sperrregeln && !befund.sperrregeln->empty()) {
        return gesperrt(*befund.sperrregeln);
    }
    if (befund.ohne_freigabe && !befund.ohne_freigabe->empty()) {
        return nicht_freigegeben(befund, k, *befund.ohne_freigabe);
    }
    return std::nullopt;
}

} // namespace tarvok
