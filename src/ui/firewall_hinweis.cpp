#include "ui/firewall_hinweis.hpp"

#include <string_view>
#include <vector>

namespace tarvok {

namespace {

constexpr std::string_view APP_ZULASSEN =
    "Windows-Sicherheit > Firewall- & Netzwerkschutz > „Zugriff von App durch Firewall zulassen“ > „Einstellungen "
    "ändern“";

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

std::string netz(const FirewallBefund& b) {
    return b.netzname.empty() ? "Das Netzwerk dieses PCs" : "Das Netzwerk " + in_anfuehrung(b.netzname);
}

// The network as Windows counts it, the name of its profile in
// Windows-Sicherheit and the column of the allowed apps' list.
struct Kategorietexte {
    std::string_view als;
    std::string_view profil;
    std::string_view spalte;
};

Kategorietexte texte(Netzkategorie k) {
    switch (k) {
    case Netzkategorie::oeffentlich:
        return {"ein öffentliches Netzwerk", "Öffentliches Netzwerk", "Öffentlich"};
    case Netzkategorie::privat:
        return {"ein privates Netzwerk", "Privates Netzwerk", "Privat"};
    case Netzkategorie::domaene:
        break;
    }
    return {"ein Domänennetzwerk", "Domänennetzwerk", "Domäne"};
}

std::string netz_ist(const FirewallBefund& b, Netzkategorie k) {
    return netz(b) + " ist in Windows " + std::string(texte(k).als);
}

std::string zulassen(Netzkategorie k) {
    return std::string(APP_ZULASSEN) + ", beim TARVOK-Selbsttest den Haken bei „" + std::string(texte(k).spalte) +
           "“ setzen; fehlt er in der Liste: „Andere App zulassen“ und tarvok-selbsttest.exe wählen";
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
    return netz_ist(b, k) +
           ", und dafür blockiert die Windows-Firewall alle eingehenden Verbindungen, auch die zugelassener Apps. "
           "Abhilfe: Windows-Sicherheit > Firewall- & Netzwerkschutz > „" +
           std::string(texte(k).profil) + "“, unter „Eingehende Verbindungen“ das Häkchen entfernen.";
}

std::string gesperrt(const std::vector<std::string>& regeln) {
    std::vector<std::string> namen;
    for (const std::string& r : regeln) {
        namen.push_back(in_anfuehrung(r));
    }
    const std::string genannt = aufzaehlen(namen);
    const bool eine = regeln.size() == 1;
    return "Die Windows-Firewall sperrt den TARVOK-Selbsttest mit " + std::string(eine ? "der Regel " : "den Regeln ") +
           genannt +
           " (Windows legt eine solche Regel an, wenn seine Frage nach dem Zugriff abgebrochen wird). Abhilfe: " +
           std::string(APP_ZULASSEN) + ", " + genannt + " wählen und „Entfernen“, oder unter „Erweiterte "
           "Einstellungen“ > „Eingehende Regeln“ " + std::string(eine ? "die Regel" : "die Regeln") + " löschen.";
}

std::string nicht_freigegeben(const FirewallBefund& b, Netzkategorie k, const std::vector<Eingangsport>& ports) {
    if (k == Netzkategorie::oeffentlich && b.privat_frei == true) {
        return netz_ist(b, k) +
               ", und die Windows-Firewall lässt den TARVOK-Selbsttest nur in privaten Netzwerken durch. Abhilfe: "
               "das Netzwerk privat machen (" +
               privat_machen(b) + ") oder das Programm auch für öffentliche Netzwerke zulassen (" + zulassen(k) + ").";
    }
    return netz_ist(b, k) + ", und dort lässt keine Firewall-Regel " + ports_text(ports) +
           " zum TARVOK-Selbsttest durch. Abhilfe: " + zulassen(k) + ".";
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
