#include "diagnose/firewall_hinweis.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

namespace tarvok {

namespace {

constexpr std::string_view APP_ZULASSEN = "„Zugriff von App durch Firewall zulassen“";
constexpr std::string_view SICHERHEIT = "Windows-Sicherheit > Firewall- & Netzwerkschutz > ";
constexpr std::string_view ADMINISTRATOR = "Abhilfe: den Administrator dieses PCs fragen.";

// "a", "a und b", "a, b und c".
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

std::string port_text(const Eingangsport& p) {
    return (p.protokoll == Eingangsport::Protokoll::tcp ? "TCP " : "UDP ") + std::to_string(p.nummer);
}

std::string ports_text(const std::vector<Eingangsport>& ports) {
    std::vector<std::string> teile;
    std::ranges::transform(ports, std::back_inserter(teile), port_text);
    return aufzaehlen(teile);
}

// The network as Windows counts it, the name of its profile in
// Windows-Sicherheit, the column of the allowed apps' list and the box of
// Windows' prompt.
struct Kategorietexte {
    std::string_view im;
    std::string_view profil;
    std::string_view spalte;
    std::string_view abfrage;
};

Kategorietexte texte(Netzkategorie k) {
    switch (k) {
    case Netzkategorie::oeffentlich:
        return {"Im öffentlichen Netzwerk", "Öffentliches Netzwerk", "Öffentlich", "Öffentliche Netzwerke"};
    case Netzkategorie::privat:
        return {"Im privaten Netzwerk", "Privates Netzwerk", "Privat", "Private Netzwerke"};
    case Netzkategorie::domaene:
        break;
    }
    return {"Im Domänennetzwerk", "Domänennetzwerk", "Domäne", "Domänennetzwerke"};
}

// What the sentences are about: the network, its category, and the parts
// of the reading that concern the ports asked about.
struct Lage {
    const FirewallBefund& b;
    Netzkategorie k;
    std::string netz;                  // "„Heimnetz“", "dieses PCs", "mit 10.78.0.1"
    std::vector<Sperrregel> sperren;   // those that stop one of the ports
    std::vector<Eingangsport> ohne;    // the ports without an allow rule
};

// The sentences stay short enough for the diagnosis line to show them whole
// in a window of 1024 × 768 at Windows' larger font.
std::string im_netz(const Lage& l) { return std::string(texte(l.k).im) + " " + l.netz; }

std::string ankreuzen(Netzkategorie k) {
    return "beim TARVOK-Selbsttest „" + std::string(texte(k).spalte) + "“ ankreuzen";
}

// Windows 11's way to a network's profile type.
std::string privat_machen(const Lage& l) {
    const std::string name = l.b.netzname.empty() ? "das Netzwerk" : in_anfuehrung(l.b.netzname);
    std::string weg;
    switch (l.b.art) {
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

bool nur_privat_frei(const Lage& l) { return l.k == Netzkategorie::oeffentlich && l.b.privat_frei == true; }

std::string alles_blockiert(const Lage& l) {
    if (l.b.von_richtlinie) {
        return im_netz(l) + " blockiert die Windows-Firewall alle eingehenden Verbindungen; so legt es eine "
                            "Gruppenrichtlinie fest. " + std::string(ADMINISTRATOR);
    }
    return im_netz(l) +
           " blockiert die Windows-Firewall alle eingehenden Verbindungen, auch die zugelassener Apps. Abhilfe: " +
           std::string(SICHERHEIT) + "„" + std::string(texte(l.k).profil) +
           "“ > unter „Eingehende Verbindungen“ das Häkchen entfernen.";
}

// "„X“", or, for Windows' pair of one name, "beide Einträge „X“ (TCP und UDP)".
std::string eintraege(const Sperrregel& r) {
    const bool tcp = std::ranges::any_of(r.ports, [](const Eingangsport& p) {
        return p.protokoll == Eingangsport::Protokoll::tcp;
    });
    const bool udp = std::ranges::any_of(r.ports, [](const Eingangsport& p) {
        return p.protokoll == Eingangsport::Protokoll::udp;
    });
    if (r.eintraege == 2 && tcp && udp) {
        return "beide Einträge " + in_anfuehrung(r.name) + " (TCP und UDP)";
    }
    if (r.eintraege > 1) {
        return "alle " + std::to_string(r.eintraege) + " Einträge " + in_anfuehrung(r.name);
    }
    return in_anfuehrung(r.name);
}

std::string gesperrt(const Lage& l) {
    std::vector<std::string> namen;
    std::vector<std::string> loeschen;
    for (const Sperrregel& r : l.sperren) {
        namen.push_back(in_anfuehrung(r.name));
        loeschen.push_back(eintraege(r));
    }
    const std::string regeln = std::string(l.sperren.size() == 1 ? "der Regel " : "den Regeln ") + aufzaehlen(namen);
    if (std::ranges::any_of(l.sperren, &Sperrregel::von_richtlinie)) {
        return "Die Windows-Firewall sperrt den TARVOK-Selbsttest mit " + regeln + " einer Gruppenrichtlinie. " +
               std::string(ADMINISTRATOR);
    }
    // Windows' prompt, answered for private networks only: its block rules
    // hold in public ones, its allow rules in private ones, under one
    // name. Making the network private is one step; removing the rules
    // would leave no rule for public networks.
    if (nur_privat_frei(l)) {
        return im_netz(l) + " sperrt die Windows-Firewall den TARVOK-Selbsttest, in privaten Netzwerken nicht. "
                            "Abhilfe: " + privat_machen(l) + ".";
    }
    return "Die Windows-Firewall sperrt den TARVOK-Selbsttest mit " + regeln + ". Abhilfe: " + std::string(SICHERHEIT) +
           "„Erweiterte Einstellungen“ > „Eingehende Regeln“ > " + aufzaehlen(loeschen) + " löschen.";
}

std::string nicht_freigegeben(const Lage& l) {
    if (l.b.von_richtlinie) {
        return im_netz(l) + " lässt keine Regel der Gruppenrichtlinie " + ports_text(l.ohne) +
               " zum TARVOK-Selbsttest durch. " + std::string(ADMINISTRATOR);
    }
    // No rule names the program: Windows asks about it when it first
    // listens, and the answer is the fix.
    if (l.b.unbekanntes_programm == true) {
        return im_netz(l) + " fragt Windows, ob der TARVOK-Selbsttest kommunizieren darf. Abhilfe: im Fenster "
                            "„Windows-Sicherheitswarnung“ „" + std::string(texte(l.k).abfrage) +
               "“ ankreuzen und „Zugriff zulassen“ wählen (ist es zu: " + std::string(APP_ZULASSEN) +
               " > „Andere App zulassen“).";
    }
    if (nur_privat_frei(l)) {
        return im_netz(l) + " lässt die Windows-Firewall den TARVOK-Selbsttest nicht durch, nur in privaten "
                            "Netzwerken. Abhilfe: " + privat_machen(l) + "; oder in Windows-Sicherheit unter " +
               std::string(APP_ZULASSEN) + " " + ankreuzen(l.k) + ".";
    }
    return im_netz(l) + " lässt keine Firewall-Regel " + ports_text(l.ohne) +
           " zum TARVOK-Selbsttest durch. Abhilfe: " + std::string(SICHERHEIT) + std::string(APP_ZULASSEN) +
           " > „Einstellungen ändern“, " + ankreuzen(l.k) + " (fehlt er: „Andere App zulassen“).";
}

bool gefragt(std::span<const Eingangsport> ports, const Eingangsport& port) {
    return std::ranges::find(ports, port) != ports.end();
}

std::string netz_bezeichnung(const NetzBefund& netz, bool mehrere_netze) {
    if (!netz.befund.netzname.empty()) {
        return in_anfuehrung(netz.befund.netzname);
    }
    return mehrere_netze ? "mit " + netz.adresse.text() : "dieses PCs";
}

} // namespace

std::optional<std::string> firewall_hinweis(const NetzBefund& netz, bool mehrere_netze,
                                            std::span<const Eingangsport> ports) {
    const FirewallBefund& b = netz.befund;
    if (!b.kategorie || b.firewall_an != true) {
        return std::nullopt;
    }
    Lage l{.b = b, .k = *b.kategorie, .netz = netz_bezeichnung(netz, mehrere_netze), .sperren = {}, .ohne = {}};
    if (b.alles_eingehende_blockiert == true) {
        return alles_blockiert(l);
    }
    for (const Sperrregel& r : b.sperrregeln.value_or(std::vector<Sperrregel>{})) {
        if (std::ranges::any_of(r.ports, [&](const Eingangsport& p) { return gefragt(ports, p); })) {
            l.sperren.push_back(r);
        }
    }
    if (!l.sperren.empty()) {
        return gesperrt(l);
    }
    std::ranges::copy_if(b.ohne_freigabe.value_or(std::vector<Eingangsport>{}), std::back_inserter(l.ohne),
                         [&](const Eingangsport& p) { return gefragt(ports, p); });
    if (!l.ohne.empty()) {
        return nicht_freigegeben(l);
    }
    return std::nullopt;
}

} // namespace tarvok
