// Group policy's firewall rules as Windows keeps them in the registry
// ([MS-GPFAS] 2.2.2.19): the kinds Windows, its prompt, the Store, group
// policy's editor and our installer write, read into what the judgement
// weighs; and the rules whose meaning for a kit is not known, or which
// break the grammar, read as not understood.

#include "platform/firewall_regeltext.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace tarvok {

// For gtest's messages.
void PrintTo(const FirewallRegel& r, std::ostream* aus) {
    *aus << "{\"" << r.name << "\" aktiv " << r.aktiv << " richtung " << r.richtung << " aktion " << r.aktion
         << " profile " << r.profile << " protokoll " << r.protokoll << " ports \"" << r.lokale_ports << "\" fern \""
         << r.entfernte_ports << "\" lokal \"" << r.lokale_adressen << "\" von \"" << r.entfernte_adressen
         << "\" arten \"" << r.schnittstellenarten << "\" schnittstellen " << r.bestimmte_schnittstellen << " rand "
         << r.randueberquerung << " sicherheit " << r.sicherheit << " dienst \"" << r.dienst << "\" programm "
         << static_cast<int>(r.programm) << "}";
}

namespace {

// Windows' numbers as its headers define them.
constexpr long EIN = 1, AUS = 2;                               // NET_FW_RULE_DIR_*
constexpr long SPERREN = 0, ERLAUBEN = 1;                      // NET_FW_ACTION_*
constexpr long P_DOMAENE = 1, P_PRIVAT = 2, P_OEFFENTLICH = 4; // NET_FW_PROFILE2_*
constexpr long P_ALLE = 0x7FFFFFFF;                            // NET_FW_PROFILE2_ALL
constexpr long TCP = 6, UDP = 17, ICMP4 = 1, JEDES = 256;      // protocols
constexpr long MIT_INTEGRITAET = 2, OHNE_KAPSELUNG = 1;        // NET_FW_AUTHENTICATE_*

struct Fall {
    const char* name;
    std::string text;
    FirewallRegel regel{};
    std::string anwendung{};
};

void PrintTo(const Fall& fall, std::ostream* aus) { *aus << fall.name; }

std::string fallname(const testing::TestParamInfo<Fall>& info) { return info.param.name; }

class RegeltextVerstanden : public testing::TestWithParam<Fall> {};

TEST_P(RegeltextVerstanden, LiestWasDieRegelFuerEinenBausatzBedeutet) {
    const std::optional<Regeltext> gelesen = regeltext_lesen(GetParam().text);
    ASSERT_TRUE(gelesen.has_value()) << GetParam().text;
    EXPECT_EQ(gelesen->regel, GetParam().regel);
    EXPECT_EQ(gelesen->anwendung, GetParam().anwendung);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, RegeltextVerstanden,
    testing::Values(
        // What our installer asks netsh for, as group policy would carry it.
        Fall{"installierte_freigabe",
             R"(v2.30|Action=Allow|Active=TRUE|Dir=In|Protocol=6|Profile=Domain|Profile=Private|Profile=Public|)"
             R"(LPort=12090|RA4=LocalSubnet|RA6=LocalSubnet|App=%ProgramFiles%\TARVOK-Selbsttest\tarvok-selbsttest.exe|)"
             R"(Name=TARVOK-Selbsttest (TCP 12090)|)",
             {.name = "TARVOK-Selbsttest (TCP 12090)", .aktiv = true, .richtung = EIN, .aktion = ERLAUBEN,
              .profile = P_DOMAENE | P_PRIVAT | P_OEFFENTLICH, .protokoll = TCP, .lokale_ports = "12090",
              .entfernte_adressen = "LocalSubnet"},
             R"(%ProgramFiles%\TARVOK-Selbsttest\tarvok-selbsttest.exe)"},
        // Windows' own rule for a service; texts that point into a DLL.
        Fall{"dienst",
             R"(v2.10|Action=Allow|Active=TRUE|Dir=In|Protocol=6|Profile=Domain|Profile=Private|LPort=RPC|)"
             R"(App=%SystemRoot%\system32\svchost.exe|Svc=RpcSs|Name=@FirewallAPI.dll,-28539|)"
             R"(Desc=@FirewallAPI.dll,-28543|EmbedCtxt=@FirewallAPI.dll,-28502|)",
             {.name = "@FirewallAPI.dll,-28539", .aktiv = true, .richtung = EIN, .aktion = ERLAUBEN,
              .profile = P_DOMAENE | P_PRIVAT, .protokoll = TCP, .lokale_ports = "RPC", .dienst = "RpcSs"},
             R"(%SystemRoot%\system32\svchost.exe)"},
        // A Store app's rule: every protocol, but for its package only.
        Fall{"store_app",
             "v2.33|Action=Allow|Active=TRUE|Dir=In|Profile=Domain|Profile=Private|Profile=Public|"
             "PFN=Microsoft.WindowsCalculator_8wekyb3d8bbwe|Name=@{Microsoft.WindowsCalculator_11.2307.4.0_x64__"
             "8wekyb3d8bbwe?ms-resource://Microsoft.WindowsCalculator/Resources/AppStoreName}|Desc=Rechner|"
             "LUOwn=S-1-5-21-3623811015-3361044348-30300820-1001|AppPkgId=S-1-15-2-4250338420-2468297640-"
             "3297311981-3399556813-3153625541-4071811893-1311585283|EmbedCtxt=Rechner|Platform=2:6:2|"
             "Platform2=GTEQ|",
             {.name = "@{Microsoft.WindowsCalculator_11.2307.4.0_x64__8wekyb3d8bbwe?ms-resource://"
                      "Microsoft.WindowsCalculator/Resources/AppStoreName}",
              .aktiv = true, .richtung = EIN, .aktion = ERLAUBEN, .profile = P_DOMAENE | P_PRIVAT | P_OEFFENTLICH,
              .protokoll = JEDES, .programm = RegelProgramm::anderes}},
        // The owner is who made the rule, no condition on its traffic:
        // the program's path decides.
        Fall{"besitzer_ohne_paket",
             R"(v2.31|Action=Allow|Active=TRUE|Dir=In|Protocol=17|LPort=51289|App=C:\Tools\tarvok-selbsttest.exe|)"
             R"(Name=Ankündigung|LUOwn=S-1-5-21-3623811015-3361044348-30300820-1001|)",
             {.name = "Ankündigung", .aktiv = true, .richtung = EIN, .aktion = ERLAUBEN, .profile = P_ALLE,
              .protokoll = UDP, .lokale_ports = "51289"},
             R"(C:\Tools\tarvok-selbsttest.exe)"},
        // The block rule Windows adds when its prompt is cancelled.
        Fall{"abgebrochene_abfrage",
             R"(v2.10|Action=Block|Active=TRUE|Dir=In|Protocol=17|Profile=Public|)"
             R"(App=C:\Users\jürgen\Downloads\TARVOK-Selbsttest-1.2-win64\tarvok-selbsttest.exe|)"
             R"(Name=tarvok-selbsttest.exe|Desc=tarvok-selbsttest.exe|Defer=User|)",
             {.name = "tarvok-selbsttest.exe", .aktiv = true, .richtung = EIN, .aktion = SPERREN,
              .profile = P_OEFFENTLICH, .protokoll = UDP, .randueberquerung = true},
             R"(C:\Users\jürgen\Downloads\TARVOK-Selbsttest-1.2-win64\tarvok-selbsttest.exe)"},
        // Ranges, lists and keywords, in the order written; IPv4's remote
        // addresses, since a kit's packets are IPv4.
        Fall{"bereiche_und_schluesselwoerter",
             "v2.30|Action=Allow|Active=FALSE|Dir=In|Protocol=17|Profile=Private|LPort2_10=5000-5010|"
             "LPort=51289|LPort=5353|RPort2_10=1024-65535|RPort=53|LA4=10.78.0.1|LA4=10.78.0.0/24|"
             "RA4=LocalSubnet|RA4=192.168.1.0/255.255.255.0|RA4=192.168.1.10-192.168.1.20|RA42=IntrAnet|"
             "RA6=fe80::/64|IFType=Wireless|IFType=Lan|Edge=TRUE|Name=Bereiche|",
             {.name = "Bereiche", .aktiv = false, .richtung = EIN, .aktion = ERLAUBEN, .profile = P_PRIVAT,
              .protokoll = UDP, .lokale_ports = "5000-5010,51289,5353", .entfernte_ports = "1024-65535,53",
              .lokale_adressen = "10.78.0.1,10.78.0.0/24",
              .entfernte_adressen = "LocalSubnet,192.168.1.0/255.255.255.0,192.168.1.10-192.168.1.20,IntrAnet",
              .schnittstellenarten = "Wireless,Lan", .randueberquerung = true}},
        // IPv6 only: it names no IPv4 address, so it meets no kit for sure.
        Fall{"nur_ipv6",
             "v2.30|Action=Block|Active=TRUE|Dir=In|Protocol=17|LPort=51289|LA6=fe80::1|RA6=fe80::/64|"
             "RA6=2001:db8::1-2001:db8::ff|Name=Nur IPv6|",
             {.name = "Nur IPv6", .aktiv = true, .richtung = EIN, .aktion = SPERREN, .profile = P_ALLE,
              .protokoll = UDP, .lokale_ports = "51289", .lokale_adressen = "fe80::1",
              .entfernte_adressen = "fe80::/64,2001:db8::1-2001:db8::ff"}},
        Fall{"icmp",
             "v2.10|Action=Allow|Active=TRUE|Dir=In|Protocol=1|Profile=Private|ICMP4=8:*|ICMP4=0:0|"
             "Name=Datei- und Druckerfreigabe (Echoanforderung - ICMPv4 eingehend)|",
             {.name = "Datei- und Druckerfreigabe (Echoanforderung - ICMPv4 eingehend)", .aktiv = true,
              .richtung = EIN, .aktion = ERLAUBEN, .profile = P_PRIVAT, .protokoll = ICMP4}},
        // IPsec demanded, and the ByPass rule that must demand it.
        Fall{"ipsec",
             "v2.10|Action=Allow|Active=TRUE|Dir=In|Protocol=6|LPort=12090|Name=Nur sicher|"
             "Security=Authenticate|Security2_9=An-NoEncap|",
             {.name = "Nur sicher", .aktiv = true, .richtung = EIN, .aktion = ERLAUBEN, .profile = P_ALLE,
              .protokoll = TCP, .lokale_ports = "12090", .sicherheit = OHNE_KAPSELUNG}},
        Fall{"umgehen",
             "v2.30|Action=ByPass|Active=TRUE|Dir=In|Name=Admins|RMAuth=O:LSD:(A;;CC;;;S-1-5-21-1-2-3-512)|"
             "Security=Authenticate|",
             {.name = "Admins", .aktiv = true, .richtung = EIN, .aktion = ERLAUBEN, .profile = P_ALLE,
              .protokoll = JEDES, .sicherheit = MIT_INTEGRITAET}},
        // Narrowings the judgement does not weigh: adapters, network
        // names, trust tuples.
        Fall{"einschraenkungen",
             "v2.31|Action=Block|Active=TRUE|Dir=In|Protocol=17|LPort2_20=Ply2Disc|"
             "IF={2D2F3C9A-6B1E-4F7A-9C0D-1E2F3A4B5C6D}|NNm=SGVpbW5ldHo=|TTK=ProxSharing|TTK2_27=UPnP|"
             "Name=Einschränkungen|",
             {.name = "Einschränkungen", .aktiv = true, .richtung = EIN, .aktion = SPERREN, .profile = P_ALLE,
              .protokoll = UDP, .lokale_ports = "Ply2Disc", .lokale_adressen = "ProxSharing,UPnP",
              .bestimmte_schnittstellen = true}},
        // LOM: an allow rule's remote conditions do not count.
        Fall{"nur_lokal_abgebildet",
             "v2.20|Action=Allow|Active=TRUE|Dir=In|Protocol=6|LPort=12090|RPort=80|RA4=10.0.0.1|LOM=TRUE|"
             "LSM=FALSE|PCross=TRUE|Name=Lokal|",
             {.name = "Lokal", .aktiv = true, .richtung = EIN, .aktion = ERLAUBEN, .profile = P_ALLE,
              .protokoll = TCP, .lokale_ports = "12090"}},
        // ABNF's literals match whatever their case; rules that hold on
        // every Windows 10 and 11; an outbound rule.
        Fall{"gross_klein_und_plattformen",
             "v2.26|action=allow|active=true|dir=out|protocol=17|rport=53|SKIPVER=2.20|platform=2:10:0|"
             "name=Ausgehend|",
             {.name = "Ausgehend", .aktiv = true, .richtung = AUS, .aktion = ERLAUBEN, .profile = P_ALLE,
              .protokoll = UDP, .entfernte_ports = "53"}}),
    fallname);

class RegeltextNichtVerstanden : public testing::TestWithParam<Fall> {};

TEST_P(RegeltextNichtVerstanden, GibtNichts) { EXPECT_EQ(regeltext_lesen(GetParam().text), std::nullopt); }

const std::string ANFANG = "v2.30|Action=Allow|Active=TRUE|Dir=In|Protocol=6|LPort=12090|Name=x|";

INSTANTIATE_TEST_SUITE_P(
    Faelle, RegeltextNichtVerstanden,
    testing::Values(
        // Tokens whose meaning for a kit is not known, or that Windows of a
        // later version knows and this reading does not.
        Fall{"unbekannter_schluessel", ANFANG + "Fqbn=*|"},
        Fall{"lokale_benutzer", ANFANG + "LUAuth=O:LSD:(A;;CC;;;S-1-5-21-1-2-3-1001)|"},
        Fall{"sicherheitsbereich", ANFANG + "SecurityRealmId=S-1-5-21-1-2-3|"},
        Fall{"nur_ipv6_schluesselwort", ANFANG + "RA6=LocalSubnet|"},
        // Rules some Windows 10 or 11 may skip or not enforce.
        Fall{"nur_windows_7", ANFANG + "Platform=2:6:1|"},
        Fall{"uebersprungen_bis_windows_11", ANFANG + "SkipVer=2.31|"},
        // Not the grammar's form.
        Fall{"leer", ""},
        Fall{"nur_version", "v2.30|"},
        Fall{"ohne_version", "Action=Allow|Dir=In|Name=x|"},
        Fall{"andere_hauptversion", "v3.0|Action=Allow|Dir=In|Name=x|"},
        Fall{"nebenversion_ueber_255", "v2.300|Action=Allow|Dir=In|Name=x|"},
        Fall{"ohne_letzten_strich", "v2.30|Action=Allow|Active=TRUE|Dir=In|Name=x"},
        Fall{"feld_ohne_gleichheitszeichen", "v2.30|Action=Allow|Dir=In|Active|Name=x|"},
        Fall{"leeres_feld", "v2.30|Action=Allow||Dir=In|Name=x|"},
        Fall{"unbekannte_aktion", "v2.30|Action=Erlauben|Dir=In|Name=x|"},
        Fall{"aktion_zweimal", "v2.30|Action=Allow|Action=Block|Dir=In|Name=x|"},
        Fall{"ohne_richtung", "v2.30|Action=Allow|Active=TRUE|Name=x|"},
        Fall{"ohne_namen", "v2.30|Action=Allow|Active=TRUE|Dir=In|"},
        Fall{"port_vor_protokoll", "v2.30|Action=Allow|Dir=In|LPort=12090|Protocol=6|Name=x|"},
        Fall{"port_ohne_tcp_oder_udp", "v2.30|Action=Allow|Dir=In|Protocol=1|LPort=12090|Name=x|"},
        Fall{"icmp_zu_tcp", "v2.30|Action=Allow|Dir=In|Protocol=6|ICMP4=8:*|Name=x|"},
        Fall{"port_ueber_65535", "v2.30|Action=Allow|Dir=In|Protocol=6|LPort=65536|Name=x|"},
        Fall{"bereich_verkehrt", "v2.30|Action=Allow|Dir=In|Protocol=6|LPort2_10=6000-5000|Name=x|"},
        Fall{"unbekanntes_port_schluesselwort", "v2.30|Action=Allow|Dir=In|Protocol=6|LPort=Alle|Name=x|"},
        Fall{"adresse_kaputt", ANFANG + "RA4=10.0.0.256|"},
        Fall{"security2_9_vor_version_2_9", "v2.8|Action=Allow|Dir=In|Name=x|Security=Authenticate|"
                                            "Security2_9=An-NoEncap|"},
        Fall{"ipsec_auf_sperrregel", "v2.30|Action=Block|Dir=In|Name=x|Security=Authenticate|"},
        Fall{"umgehen_ohne_berechtigte", "v2.30|Action=ByPass|Dir=In|Name=x|Security=Authenticate|"},
        Fall{"plattform2_ohne_plattform", ANFANG + "Platform2=GTEQ|"},
        Fall{"pfad_mit_schraegstrich", ANFANG + "App=C:/Tools/tarvok-selbsttest.exe|"}),
    fallname);

} // namespace

} // namespace tarvok
