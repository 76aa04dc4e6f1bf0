// The sentence that says why Windows' firewall lets no kit through, for
// each reading of Windows' side, and the fix in the words of its settings
// and of its own prompt.

#include "diagnose/firewall_hinweis.hpp"

#include "firewall_testdaten.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

using namespace tarvok;

namespace {

using Port = Eingangsport;
using namespace testdaten;

// The expected sentences are put together from these pieces and compared whole, so a changed word,
// quotation mark or full stop in a hint fails each case that uses the piece. They are spelled out
// here, not taken from the code under test, so a change of wording has to be made in both places.
const std::string APP_ZULASSEN = "Windows-Sicherheit > Firewall- & Netzwerkschutz > „Zugriff von App durch Firewall "
                                 "zulassen“ > „Einstellungen ändern“";
// The column is the tick box that fits the network's category: „Öffentlich“, „Privat“ or „Domäne“.
// The result ends with its full stop, so a case appends nothing after it.
std::string ankreuzen(const std::string& spalte) {
    return APP_ZULASSEN + ", beim TARVOK-Selbsttest „" + spalte + "“ ankreuzen (fehlt er: „Andere App zulassen“).";
}
// First half of a sentence that AUCH_OEFFENTLICH ends. The case puts the settings page between
// them, such as "WLAN > „Heimnetz“" or just "Ethernet"; this half ends with " > " and the other
// begins with it. Category and network name are fixed in the text, so it suits public cases that
// keep the name „Heimnetz“.
const std::string NUR_PRIVAT = "Im öffentlichen Netzwerk „Heimnetz“ lässt die Windows-Firewall den TARVOK-Selbsttest "
                               "nicht durch, nur in privaten Netzwerken. Abhilfe: Einstellungen > Netzwerk und "
                               "Internet > ";
const std::string AUCH_OEFFENTLICH = " > Netzwerkprofiltyp „Privates Netzwerk“; oder in Windows-Sicherheit unter "
                                     "„Zugriff von App durch Firewall zulassen“ beim TARVOK-Selbsttest „Öffentlich“ "
                                     "ankreuzen.";
// Follows directly on the quoted rule names: its leading full stop closes their sentence, and
// after its last " > " the case adds which entries to delete.
const std::string REGELN_LOESCHEN = ". Abhilfe: Windows-Sicherheit > Firewall- & Netzwerkschutz > „Erweiterte "
                                    "Einstellungen“ > „Eingehende Regeln“ > ";

// Has neither "Abhilfe: " in front nor a full stop behind; the case adds both.
const std::string NACH_PRIVAT = "Einstellungen > Netzwerk und Internet > WLAN > „Heimnetz“ > Netzwerkprofiltyp "
                                "„Privates Netzwerk“";
// Stands in for the path through the settings wherever group policy decides, be it by a block
// rule, by missing allow rules or by "block all inbound".
const std::string ADMIN = "Abhilfe: den Administrator dieses PCs fragen.";

// One reading and the sentence it must give. The ports are held by pointer, and gtest keeps copies
// of the case, so the pointer must lead to a list that outlives the tests, as the shared port
// lists do, and not to a temporary.
struct Fall {
    // Also becomes the last part of the test's name, so it must be unique in the suite and made of
    // letters, digits and underscores.
    const char* name;
    std::function<void(FirewallBefund&)> lesung;
    std::string satz; // empty: none
    // The kit's ports asked about: all three, before a kit is bound.
    const std::vector<Eingangsport>* ports = &ALLE_PORTS;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Fall.
// Without it, a failing case would be printed as the raw bytes of the struct.
void PrintTo(const Fall& fall, std::ostream* aus) { *aus << fall.name; }

class FirewallHinweis : public testing::TestWithParam<Fall> {};

TEST_P(FirewallHinweis, SagtWasWindowsSperrtUndWoManEsAendert) {
    // Each case changes what it is about.
    FirewallBefund b = freies_heimnetz();
    // Works on a fresh copy in place. What a case leaves alone keeps the starting value: public,
    // WLAN, firewall on, nothing blocked or missing, and privat_frei true. Several cases rest on
    // that last value without setting it.
    GetParam().lesung(b);
    // The false stands for a PC with a single network, where one without a name is called "dieses
    // PCs" and not by its address.
    const std::optional<std::string> satz = firewall_hinweis(im_heimnetz(b), false, *GetParam().ports);
    // An empty sentence in the table means that no hint may come back at all; a hint with empty
    // text would fail here.
    if (GetParam().satz.empty()) {
        EXPECT_EQ(satz, std::nullopt);
    } else {
        // Compares the optional itself, so a missing hint is a plain failure and nothing is
        // dereferenced.
        EXPECT_EQ(satz, GetParam().satz);
    }
}

// Together the cases fix which cause wins when several hold. A firewall that is off or unknown, or
// an unknown category, gives no hint; then comes "block all inbound", then block rules, then ports
// without an allow rule. Among the missing allow rules, group policy comes before the advice to
// make the network private. A new case should change just the fields it is about, or an earlier
// cause may hide it.
INSTANTIATE_TEST_SUITE_P(
    Faelle, FirewallHinweis,
    testing::Values(
        Fall{"oeffentlich_mit_regel", [](FirewallBefund&) {}, ""},
        Fall{"privat_mit_regel", [](FirewallBefund& b) { b.kategorie = Netzkategorie::privat; }, ""},
        // Public, and the rules (the old installer's, or a "private" tick
        // at Windows' prompt) hold on private networks only.
        Fall{"oeffentlich_regeln_nur_privat_wlan",
             [](FirewallBefund& b) { b.ohne_freigabe = std::vector{TCP_12090, UDP_51289, UDP_5353}; },
             NUR_PRIVAT + "WLAN > „Heimnetz“" + AUCH_OEFFENTLICH},
        Fall{"oeffentlich_regeln_nur_privat_ethernet",
             [](FirewallBefund& b) {
                 // For Ethernet the path stops at "Ethernet", without the network's name that the
                 // WLAN path goes on to.
                 b.art = Verbindungsart::ethernet;
                 // One missing port gives the same sentence as all three: where private networks
                 // would let the kit through, the ports are not listed.
                 b.ohne_freigabe = std::vector{UDP_5353};
             },
             NUR_PRIVAT + "Ethernet" + AUCH_OEFFENTLICH},
        Fall{"oeffentlich_regeln_nur_privat_art_unbekannt",
             [](FirewallBefund& b) {
                 // With the kind of connection unknown, the path has to offer both pages.
                 b.art = Verbindungsart::unbekannt;
                 b.ohne_freigabe = std::vector{UDP_5353};
             },
             NUR_PRIVAT + "WLAN (oder Ethernet) > „Heimnetz“" + AUCH_OEFFENTLICH},
        // No rule at all, or it is not known whether the private profile
        // has one: making the network private would not be enough.
        Fall{"oeffentlich_ohne_regel",
             [](FirewallBefund& b) {
                 b.ohne_freigabe = std::vector{TCP_12090, UDP_51289, UDP_5353};
                 // Overrides the starting value true. Left at true, this would be the case above,
                 // whose advice is to make the network private.
                 b.privat_frei = false;
             },
             "Im öffentlichen Netzwerk „Heimnetz“ lässt keine Firewall-Regel TCP 12090, UDP 51289 und UDP 5353 zum "
             "TARVOK-Selbsttest durch. Abhilfe: " + ankreuzen("Öffentlich")},
        Fall{"oeffentlich_ohne_regel_privat_unbekannt_ohne_name",
             [](FirewallBefund& b) {
                 // With no name and a single network, the sentence says "dieses PCs" in place of
                 // the quoted name.
                 b.netzname.clear();
                 b.ohne_freigabe = std::vector{UDP_51289};
                 // Unknown counts like false here: the hint must not promise that a private
                 // network would do when that could not be read.
                 b.privat_frei.reset();
             },
             "Im öffentlichen Netzwerk dieses PCs lässt keine Firewall-Regel UDP 51289 zum TARVOK-Selbsttest durch. "
             "Abhilfe: " + ankreuzen("Öffentlich")},
        Fall{"privat_ohne_regel_fuer_zwei_ports",
             [](FirewallBefund& b) {
                 b.kategorie = Netzkategorie::privat;
                 b.ohne_freigabe = std::vector{UDP_51289, UDP_5353};
                 // Unset, as firewall_deuten leaves it for a network that is already private or in
                 // a domain.
                 b.privat_frei.reset();
             },
             "Im privaten Netzwerk „Heimnetz“ lässt keine Firewall-Regel UDP 51289 und UDP 5353 zum "
             "TARVOK-Selbsttest durch. Abhilfe: " + ankreuzen("Privat")},
        Fall{"domaene_ohne_regel",
             [](FirewallBefund& b) {
                 b.kategorie = Netzkategorie::domaene;
                 // A single port stands alone; two are joined by "und", and three read "TCP 12090,
                 // UDP 51289 und UDP 5353".
                 b.ohne_freigabe = std::vector{TCP_12090};
                 b.privat_frei.reset();
             },
             "Im Domänennetzwerk „Heimnetz“ lässt keine Firewall-Regel TCP 12090 zum TARVOK-Selbsttest durch. "
             "Abhilfe: " + ankreuzen("Domäne")},
        // Windows' block rules after a cancelled prompt beat every allow
        // rule, and a missing one too.
        Fall{"sperrregel",
             [](FirewallBefund& b) {
                 b.sperrregeln = std::vector{sperre("tarvok-selbsttest.exe", {TCP_12090})};
                 // The same port is both blocked and without an allow rule. The sentence names
                 // just the block rule, since allowing the app would not help while that rule
                 // stands.
                 b.ohne_freigabe = std::vector{TCP_12090};
                 b.privat_frei = false;
             },
             "Die Windows-Firewall sperrt den TARVOK-Selbsttest mit der Regel „tarvok-selbsttest.exe“" +
                 REGELN_LOESCHEN + "„tarvok-selbsttest.exe“ löschen."},
        // After a cancelled prompt: Windows' pair of one name, both of
        // whose entries must go.
        Fall{"abfrage_abgebrochen_beide_eintraege",
             [](FirewallBefund& b) {
                 // The 2 is the number of entries under this one name. It turns the plain „…“
                 // löschen into "beide Einträge … (TCP und UDP)", so that the user does not stop
                 // after the first.
                 b.sperrregeln = std::vector{sperre("TARVOK-Selbsttest", ALLE_PORTS, 2)};
                 // Keeps the fix at deleting the rules. With true, the advice would be to make the
                 // network private, as in abfrage_nur_privat_angekreuzt.
                 b.privat_frei = false;
             },
             "Die Windows-Firewall sperrt den TARVOK-Selbsttest mit der Regel „TARVOK-Selbsttest“" + REGELN_LOESCHEN +
                 "beide Einträge „TARVOK-Selbsttest“ (TCP und UDP) löschen."},
        Fall{"zwei_sperrregeln",
             [](FirewallBefund& b) {
                 // privat_frei is still true here, but on a network that is private already that
                 // advice would be empty, so the rules have to be deleted.
                 b.kategorie = Netzkategorie::privat;
                 // Three entries of one name give "alle 3 Einträge", while the rule with one entry
                 // is listed by name alone. Both rules stop UDP 5353, and both must be named, as
                 // deleting one would leave the other blocking.
                 b.sperrregeln = std::vector{sperre("TARVOK-Selbsttest", {UDP_51289, UDP_5353}, 3),
                                             sperre("Sperre 5353", {UDP_5353})};
             },
             "Die Windows-Firewall sperrt den TARVOK-Selbsttest mit den Regeln „TARVOK-Selbsttest“ und „Sperre 5353“" +
                 REGELN_LOESCHEN + "alle 3 Einträge „TARVOK-Selbsttest“ und „Sperre 5353“ löschen."},
        // Windows' prompt answered for private networks only: its block
        // rules on the public network are mended by making it private,
        // which its allow rules then let through.
        Fall{"abfrage_nur_privat_angekreuzt",
             [](FirewallBefund& b) { b.sperrregeln = std::vector{sperre("TARVOK-Selbsttest", ALLE_PORTS, 2)}; },
             "Im öffentlichen Netzwerk „Heimnetz“ sperrt die Windows-Firewall den TARVOK-Selbsttest, in privaten "
             "Netzwerken nicht. Abhilfe: " + NACH_PRIVAT + "."},
        Fall{"sperrregel_der_richtlinie",
             [](FirewallBefund& b) {
                 Sperrregel r = sperre("Keine Throttles", {TCP_12090});
                 // The mark sits on the rule, not on the reading as a whole. It outranks
                 // privat_frei, which is still true: the administrator is named and not the
                 // private network.
                 r.von_richtlinie = true;
                 b.sperrregeln = std::vector{r};
             },
             "Die Windows-Firewall sperrt den TARVOK-Selbsttest mit der Regel „Keine Throttles“ einer "
             "Gruppenrichtlinie. " + ADMIN},
        // No rule names the program: the ZIP's first start, where Windows'
        // own prompt is the fix.
        Fall{"windows_fragt_oeffentlich",
             [](FirewallBefund& b) {
                 b.ohne_freigabe = ALLE_PORTS;
                 b.privat_frei = false;
                 // The one difference from oeffentlich_ohne_regel. It swaps the app list for
                 // Windows' own prompt, with the app list left as the way back if that window is
                 // closed.
                 b.unbekanntes_programm = true;
             },
             "Im öffentlichen Netzwerk „Heimnetz“ fragt Windows, ob der TARVOK-Selbsttest kommunizieren darf. "
             "Abhilfe: im Fenster „Windows-Sicherheitswarnung“ „Öffentliche Netzwerke“ ankreuzen und „Zugriff "
             "zulassen“ wählen (ist es zu: „Zugriff von App durch Firewall zulassen“ > „Andere App zulassen“)."},
        Fall{"windows_fragt_privat",
             [](FirewallBefund& b) {
                 b.kategorie = Netzkategorie::privat;
                 b.ohne_freigabe = ALLE_PORTS;
                 // Same prompt as on a public network, but the box to tick is now „Private
                 // Netzwerke“.
                 b.unbekanntes_programm = true;
             },
             "Im privaten Netzwerk „Heimnetz“ fragt Windows, ob der TARVOK-Selbsttest kommunizieren darf. "
             "Abhilfe: im Fenster „Windows-Sicherheitswarnung“ „Private Netzwerke“ ankreuzen und „Zugriff "
             "zulassen“ wählen (ist es zu: „Zugriff von App durch Firewall zulassen“ > „Andere App zulassen“)."},
        Fall{"richtlinie_laesst_nichts_durch",
             [](FirewallBefund& b) {
                 b.ohne_freigabe = ALLE_PORTS;
                 // With the policy in charge, the sentence speaks of its rules and sends the user
                 // to the administrator, though privat_frei is true and the local advice would
                 // otherwise apply.
                 b.von_richtlinie = true;
             },
             "Im öffentlichen Netzwerk „Heimnetz“ lässt keine Regel der Gruppenrichtlinie TCP 12090, UDP 51289 und "
             "UDP 5353 zum TARVOK-Selbsttest durch. " + ADMIN},
        // A bound kit's announcement got through: only the connection's
        // and DNS-SD's ports are asked about.
        Fall{"gebunden_nur_verbindungsports",
             [](FirewallBefund& b) {
                 // The reading lists all three ports, but the sentence may name just those asked
                 // about: UDP 51289 drops out, TCP 12090 and UDP 5353 stay.
                 b.ohne_freigabe = ALLE_PORTS;
                 b.privat_frei = false;
             },
             "Im öffentlichen Netzwerk „Heimnetz“ lässt keine Firewall-Regel TCP 12090 und UDP 5353 zum "
             "TARVOK-Selbsttest durch. Abhilfe: " + ankreuzen("Öffentlich"),
             &VERBINDUNGSPORTS},
        Fall{"gebunden_sperre_nur_der_anmeldung",
             [](FirewallBefund& b) {
                 // Block rule and missing allow rule both concern UDP 51289 alone, which is not
                 // among the ports asked about. Both must be passed over, so no hint is left.
                 b.sperrregeln = std::vector{sperre("Kein UDP 51289", {UDP_51289})};
                 b.ohne_freigabe = std::vector{UDP_51289};
             },
             "", &VERBINDUNGSPORTS},
        // "Block all inbound" beats every rule, block rules too.
        Fall{"alles_blockiert",
             [](FirewallBefund& b) {
                 b.alles_eingehende_blockiert = true;
                 // The block rule is there to be outranked: deleting it would change nothing while
                 // all inbound connections are blocked.
                 b.sperrregeln = std::vector{sperre("tarvok-selbsttest.exe", {TCP_12090})};
             },
             "Im öffentlichen Netzwerk „Heimnetz“ blockiert die Windows-Firewall alle eingehenden Verbindungen, auch "
             "die zugelassener Apps. Abhilfe: Windows-Sicherheit > Firewall- & Netzwerkschutz > „Öffentliches "
             "Netzwerk“ > unter „Eingehende Verbindungen“ das Häkchen entfernen."},
        Fall{"alles_blockiert_von_der_richtlinie",
             [](FirewallBefund& b) {
                 b.alles_eingehende_blockiert = true;
                 // Drops both the path to the tick box and the words about allowed apps, and names
                 // the policy as the cause.
                 b.von_richtlinie = true;
             },
             "Im öffentlichen Netzwerk „Heimnetz“ blockiert die Windows-Firewall alle eingehenden Verbindungen; so "
             "legt es eine Gruppenrichtlinie fest. " + ADMIN},
        Fall{"alles_blockiert_privat",
             [](FirewallBefund& b) {
                 b.kategorie = Netzkategorie::privat;
                 // The page to open follows the category: „Privates Netzwerk“ here, „Öffentliches
                 // Netzwerk“ above.
                 b.alles_eingehende_blockiert = true;
             },
             "Im privaten Netzwerk „Heimnetz“ blockiert die Windows-Firewall alle eingehenden Verbindungen, auch die "
             "zugelassener Apps. Abhilfe: Windows-Sicherheit > Firewall- & Netzwerkschutz > „Privates Netzwerk“ > "
             "unter „Eingehende Verbindungen“ das Häkchen entfernen."},
        // The firewall off (another product may guard the PC) or not read:
        // what its profile would do says nothing.
        Fall{"firewall_aus",
             [](FirewallBefund& b) {
                 b.firewall_an = false;
                 // This and the missing allow rule would each give a hint if the firewall were on;
                 // they show that its being off is looked at first.
                 b.alles_eingehende_blockiert = true;
                 b.ohne_freigabe = std::vector{TCP_12090};
             },
             ""},
        Fall{"firewall_unbekannt",
             [](FirewallBefund& b) {
                 // Unknown is treated like off, so even a block rule that was read gives no hint.
                 b.firewall_an.reset();
                 b.sperrregeln = std::vector{sperre("tarvok-selbsttest.exe", {TCP_12090})};
             },
             ""},
        Fall{"kategorie_unbekannt",
             [](FirewallBefund& b) {
                 // Without the category, neither the kind of network nor the tick box to name is
                 // known.
                 b.kategorie.reset();
                 b.ohne_freigabe = std::vector{TCP_12090};
             },
             ""},
        Fall{"regeln_unbekannt",
             [](FirewallBefund& b) {
                 // Unset means that the rules could not be read, unlike an empty list, which says
                 // that none block. Neither may lead to a hint.
                 b.sperrregeln.reset();
                 b.ohne_freigabe.reset();
             },
             ""},
        // Nothing read at all: what the Linux build and a failed reading give.
        Fall{"nichts_gelesen", [](FirewallBefund& b) { b = FirewallBefund{}; }, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// On a PC with several networks, one without a name is named by the PC's
// address on it.
TEST(FirewallHinweisMehrereNetze, NenntEinNetzOhneNamenBeiDerAdresse) {
    FirewallBefund b = freies_heimnetz();
    // An empty name is what makes the address appear, and the true passed below is what chooses it
    // over "dieses PCs".
    b.netzname.clear();
    b.alles_eingehende_blockiert = true;
    EXPECT_EQ(firewall_hinweis(im_heimnetz(b), true, ALLE_PORTS),
              "Im öffentlichen Netzwerk mit 10.78.0.1 blockiert die Windows-Firewall alle eingehenden Verbindungen, "
              "auch die zugelassener Apps. Abhilfe: Windows-Sicherheit > Firewall- & Netzwerkschutz > „Öffentliches "
              "Netzwerk“ > unter „Eingehende Verbindungen“ das Häkchen entfernen.");
}

} // namespace
