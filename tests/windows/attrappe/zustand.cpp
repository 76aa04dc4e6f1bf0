/*
 * Keeps the one current scenario and the registered event sinks for the whole process. The first
 * call of bereitstellen reads the file named by an environment variable and starts a thread that
 * polls it for changes. Changed content is parsed, completed with the machine's adapters and
 * swapped in under the lock as an immutable shared object, so readers keep whatever snapshot they
 * hold. The old and new scenarios are then compared, and the differences go to the sinks as
 * Network List Manager events, after the lock is released. A changed firewall part is also written
 * to the firewall store.
 */
#include "zustand.hpp"

#include "firewall_speicher.hpp"
#include "protokoll.hpp"

#include <winsock2.h>
#include <iphlpapi.h>
#include <netioapi.h>
#include <netlistmgr.h>
#include <ocidl.h>
#include <olectl.h>

#include <cstdio>

namespace tarvok::attrappe {

namespace {

// The owner is only compared by address, never dereferenced. Together with cookie and kind it
// decides who may remove an entry.
struct Senke {
    DWORD cookie;
    Ereignisart art;
    const void* besitzer;
    IUnknown* zeiger; // one reference, let go at Unadvise
};

// Two gates against needless reloads: time and size are cheap to ask for at each poll, and the
// content is compared only when one of them moved.
struct Datei {
    FILETIME zeit{};
    ULONGLONG groesse = 0;
    bool gesehen = false;
    // What was read last, to tell a new time from new content.
    std::optional<std::string> inhalt;
};

// The lock guards aktuell, senken and naechster_cookie. The path and the file state need none,
// because the first load finishes with them before it creates the thread that uses them
// afterwards.
struct Gesamt {
    SRWLOCK sperre = SRWLOCK_INIT;
    std::shared_ptr<const Szenario> aktuell;
    std::vector<Senke> senken;
    DWORD naechster_cookie = 1;
    // Only the first load and then the following thread touch these.
    std::wstring pfad;
    Datei datei;
};

// Made once and never destroyed: at process exit Windows has ended the
// following thread wherever it was, and a destructor run then could wait
// for a lock that thread held.
Gesamt& gesamt() {
    static Gesamt* const g = new Gesamt;
    return *g;
}

// An SRW lock is not recursive: code holding one of these must not call szenario() or a sink
// function, which take the same lock, or the thread waits for itself.
class Gesperrt {
public:
    explicit Gesperrt(SRWLOCK& sperre) : sperre_(sperre) { ::AcquireSRWLockExclusive(&sperre_); }
    ~Gesperrt() { ::ReleaseSRWLockExclusive(&sperre_); }
    Gesperrt(const Gesperrt&) = delete;
    Gesperrt& operator=(const Gesperrt&) = delete;

private:
    SRWLOCK& sperre_;
};

std::string hex(unsigned long wert) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", wert);
    return text;
}

// The file as it is now; nothing when it cannot be read.
std::optional<std::string> datei_lesen(const std::wstring& pfad) {
    // All three share modes are granted, so that reading does not stop another program from
    // rewriting, renaming or deleting the scenario at the same moment.
    const HANDLE h = ::CreateFileW(pfad.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::string inhalt;
    char puffer[64 * 1024];
    DWORD gelesen = 0;
    bool gut = true;
    // A successful read of 0 bytes is the end of the file, while a failed read clears gut and
    // discards what was gathered. An empty file therefore gives an empty string, not nothing.
    while ((gut = ::ReadFile(h, puffer, sizeof puffer, &gelesen, nullptr) != FALSE) && gelesen > 0) {
        inhalt.append(puffer, gelesen);
    }
    ::CloseHandle(h);
    return gut ? std::optional<std::string>(std::move(inhalt)) : std::nullopt;
}

bool adresse_gleich(const sockaddr* roh, const std::string& adresse) {
    if (roh == nullptr || roh->sa_family != AF_INET) {
        return false;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(roh)->sin_addr);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return adresse == text;
}

// The adapter of each connected network, as the program finds it: the one
// with the network's address, its LUID turned into the GUID that
// INetworkConnection::GetAdapterId gives on Windows.
void adapter_suchen(Szenario& szenario) {
    constexpr ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    std::vector<unsigned char> puffer;
    ULONG groesse = 16 * 1024;
    ULONG fehler = ERROR_BUFFER_OVERFLOW;
    // A call with too small a buffer puts the needed size in groesse, and the next round allocates
    // it. Several rounds are allowed since adapters can appear between two calls. After any other
    // error liste is null, and each network with an address takes the fallback below.
    for (int versuch = 0; versuch < 4 && fehler == ERROR_BUFFER_OVERFLOW; ++versuch) {
        puffer.resize(groesse);
        fehler = ::GetAdaptersAddresses(AF_INET, flags, nullptr,
                                        reinterpret_cast<IP_ADAPTER_ADDRESSES*>(puffer.data()), &groesse);
    }
    const auto* liste = fehler == NO_ERROR ? reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(puffer.data()) : nullptr;
    for (NetzDaten& netz : szenario.netze) {
        if (netz.adresse.empty()) {
            continue;
        }
        for (const auto* a = liste; a != nullptr && !netz.adapter_gefunden; a = a->Next) {
            for (const auto* u = a->FirstUnicastAddress; u != nullptr; u = u->Next) {
                GUID kennung{};
                if (adresse_gleich(u->Address.lpSockaddr, netz.adresse) &&
                    ::ConvertInterfaceLuidToGuid(&a->Luid, &kennung) == NO_ERROR) {
                    // A GUID fixed in the scenario wins over the real adapter's, yet the address
                    // still counts as found.
                    if (!netz.adapter_fest) {
                        netz.adapter = kennung;
                    }
                    netz.adapter_gefunden = true;
                    break;
                }
            }
        }
        if (!netz.adapter_gefunden) {
            // The network still answers, on an adapter the program will not
            // find: as on a PC whose address is on none of its adapters.
            if (!netz.adapter_fest) {
                // Made from the address alone, so a reload gives the same GUID again and the
                // comparison of scenarios sees no change of connection.
                netz.adapter = guid_aus("adapter:" + netz.adresse);
            }
            protokollieren("adapter_fehlt adresse=" + netz.adresse);
        }
        // Must come after the adapter is settled, by lookup, fixed value or fallback, because the
        // connection takes over its GUID.
        if (!netz.verbindung_fest) {
            netz.verbindung = netz.adapter;
        }
    }
}

// Reads and checks the file; nothing, said in the log, if it is no scenario.
std::shared_ptr<const Szenario> laden(const std::string& inhalt) {
    std::string fehler;
    std::optional<Szenario> neu = szenario_lesen(inhalt, fehler);
    if (!neu) {
        protokollieren("szenario_fehler " + fehler);
        return nullptr;
    }
    // The last change to the scenario: from here on it is const and can be read by several threads
    // without the lock.
    adapter_suchen(*neu);
    return std::make_shared<const Szenario>(std::move(*neu));
}

void geladen_melden(const Szenario& s, bool erstes_mal, bool firewall_neu) {
    std::string zeile = std::string(erstes_mal ? "szenario_geladen" : "szenario_neu_geladen") +
                        " netze=" + std::to_string(s.netze.size()) + " regeln=" + std::to_string(s.regeln.size()) +
                        " firewall_geaendert=" + (firewall_neu ? "ja" : "nein");
    protokollieren(zeile);
}

// Calls every sink of the kind; outside the lock, so that a sink may call
// back into the stand-in, and on references of its own, so that an
// Unadvise meanwhile frees nothing in use.
template <class Schnittstelle, class Aufruf>
void feuern(Ereignisart art, const std::string& beschreibung, Aufruf aufruf) {
    std::vector<Zeiger<IUnknown>> empfaenger;
    {
        Gesperrt g(gesamt().sperre);
        for (const Senke& s : gesamt().senken) {
            if (s.art == art) {
                empfaenger.push_back(Zeiger<IUnknown>::teilen(s.zeiger));
            }
        }
    }
    // Logged even with no sink registered, so the log shows each event that was due.
    protokollieren("ereignis " + beschreibung + " senken=" + std::to_string(empfaenger.size()));
    for (const Zeiger<IUnknown>& e : empfaenger) {
        // The cast is right only if the pointer registered for this kind is the one of the
        // matching event interface; the IUnknown of another interface of the object would lead to
        // the wrong method table.
        aufruf(static_cast<Schnittstelle*>(e.get()));
    }
}

// For the events whose only argument is the network's GUID; those with a second argument call
// feuern themselves.
void netz_ereignis(const char* name, const GUID& netz, const std::string& mehr,
                   HRESULT (STDMETHODCALLTYPE INetworkEvents::*methode)(GUID)) {
    feuern<INetworkEvents>(Ereignisart::netz, std::string(name) + " netz=" + guid_text(netz) + mehr,
                           [&](INetworkEvents* s) { (s->*methode)(netz); });
}

// Networks are matched by GUID, not by name or position. The pointer is valid only as long as the
// scenario it points into.
const NetzDaten* netz_in(const Szenario& s, const GUID& kennung) {
    for (const NetzDaten& n : s.netze) {
        if (IsEqualGUID(n.kennung, kennung)) {
            return &n;
        }
    }
    return nullptr;
}

void verbindung_melden(const GUID& verbindung, long konnektivitaet) {
    feuern<INetworkConnectionEvents>(
        Ereignisart::verbindung,
        "NetworkConnectionConnectivityChanged verbindung=" + guid_text(verbindung) + " konnektivitaet=" +
            hex(static_cast<unsigned long>(konnektivitaet)),
        [&](INetworkConnectionEvents* s) {
            s->NetworkConnectionConnectivityChanged(verbindung, static_cast<NLM_CONNECTIVITY>(konnektivitaet));
        });
}

// What Windows tells its sinks when the networks change from alt to neu.
void aenderungen_melden(const Szenario& alt, const Szenario& neu) {
    // Removed networks come first, and a connection is reported as disconnected (0) before its
    // network is reported deleted.
    for (const NetzDaten& a : alt.netze) {
        if (netz_in(neu, a.kennung) == nullptr) {
            if (a.hat_verbindung) {
                verbindung_melden(a.verbindung, 0);
            }
            netz_ereignis("NetworkDeleted", a.kennung, "", &INetworkEvents::NetworkDeleted);
        }
    }
    for (const NetzDaten& n : neu.netze) {
        const NetzDaten* a = netz_in(alt, n.kennung);
        if (a == nullptr) {
            netz_ereignis("NetworkAdded", n.kennung, "", &INetworkEvents::NetworkAdded);
        }
        long flags = 0;
        if (a != nullptr) {
            // Reached only when the GUID stayed the same. A network whose GUID is made from its
            // name counts as one deleted and one added when it is renamed; a name change needs a
            // fixed kennung.
            if (a->name != n.name) {
                flags |= NLM_NETWORK_PROPERTY_CHANGE_NAME;
            }
            if (a->beschreibung != n.beschreibung) {
                flags |= NLM_NETWORK_PROPERTY_CHANGE_DESCRIPTION;
            }
            if (a->kategorie != n.kategorie) {
                flags |= NLM_NETWORK_PROPERTY_CHANGE_CATEGORY_VALUE;
            }
        }
        // For a new network, having a connection is the change. For a known one it is gaining or
        // losing it, or moving to another: the same network on a second adapter has a different
        // connection GUID.
        const bool verbindung_anders = a == nullptr ? n.hat_verbindung
                                                    : a->hat_verbindung != n.hat_verbindung ||
                                                          (n.hat_verbindung && !IsEqualGUID(a->verbindung, n.verbindung));
        if (verbindung_anders) {
            flags |= NLM_NETWORK_PROPERTY_CHANGE_CONNECTION;
        }
        if (flags != 0) {
            feuern<INetworkEvents>(Ereignisart::netz,
                                   "NetworkPropertyChanged netz=" + guid_text(n.kennung) + " flags=" +
                                       hex(static_cast<unsigned long>(flags)),
                                   [&](INetworkEvents* s) {
                                       s->NetworkPropertyChanged(n.kennung,
                                                                 static_cast<NLM_NETWORK_PROPERTY_CHANGE>(flags));
                                   });
        }
        // A new network is treated as having been disconnected before, so one that arrives with
        // connectivity 0 causes no connectivity event.
        const long vorher = a == nullptr ? 0 : a->konnektivitaet;
        if (vorher != n.konnektivitaet) {
            feuern<INetworkEvents>(Ereignisart::netz,
                                   "NetworkConnectivityChanged netz=" + guid_text(n.kennung) + " konnektivitaet=" +
                                       hex(static_cast<unsigned long>(n.konnektivitaet)),
                                   [&](INetworkEvents* s) {
                                       s->NetworkConnectivityChanged(n.kennung,
                                                                     static_cast<NLM_CONNECTIVITY>(n.konnektivitaet));
                                   });
        }
        // The connection: a new one, one gone, or its connectivity.
        if (a != nullptr && a->hat_verbindung && (!n.hat_verbindung || !IsEqualGUID(a->verbindung, n.verbindung))) {
            verbindung_melden(a->verbindung, 0);
        }
        // A changed connection is reported even if the connectivity value is equal. When a network
        // moves between adapters, the old connection has just been sent 0 and the new one now gets
        // the unchanged value.
        if (n.hat_verbindung && (verbindung_anders || vorher != n.konnektivitaet)) {
            verbindung_melden(n.verbindung, n.konnektivitaet);
        }
    }
    const long gesamt_neu = neu.gesamtkonnektivitaet();
    if (alt.gesamtkonnektivitaet() != gesamt_neu) {
        feuern<INetworkListManagerEvents>(
            Ereignisart::liste, "ConnectivityChanged konnektivitaet=" + hex(static_cast<unsigned long>(gesamt_neu)),
            [&](INetworkListManagerEvents* s) { s->ConnectivityChanged(static_cast<NLM_CONNECTIVITY>(gesamt_neu)); });
    }
}

// Whether the file's time or size changed since it was last looked at.
bool datei_anders(Gesamt& g) {
    // While the file is missing, as it may be for a moment when it is replaced, nothing counts as
    // changed and the current scenario stays in force.
    WIN32_FILE_ATTRIBUTE_DATA daten{};
    if (!::GetFileAttributesExW(g.pfad.c_str(), GetFileExInfoStandard, &daten)) {
        return false;
    }
    const ULONGLONG groesse = (static_cast<ULONGLONG>(daten.nFileSizeHigh) << 32) | daten.nFileSizeLow;
    const bool anders = !g.datei.gesehen || ::CompareFileTime(&daten.ftLastWriteTime, &g.datei.zeit) != 0 ||
                        groesse != g.datei.groesse;
    // Stored before the content is read, so a write that falls between the two shows up as another
    // change at the next poll.
    g.datei.zeit = daten.ftLastWriteTime;
    g.datei.groesse = groesse;
    g.datei.gesehen = true;
    return anders;
}

void neu_laden(Gesamt& g) {
    std::optional<std::string> inhalt = datei_lesen(g.pfad);
    // A file merely saved again with the same content ends here and causes no events.
    if (!inhalt || inhalt == g.datei.inhalt) {
        return;
    }
    // Kept before the check, so a faulty file is logged once and not again when only its time
    // changes. The previous scenario stays current until valid content arrives.
    g.datei.inhalt = std::move(inhalt);
    std::shared_ptr<const Szenario> neu = laden(*g.datei.inhalt);
    if (!neu) {
        return;
    }
    std::shared_ptr<const Szenario> alt;
    {
        Gesperrt sperre(g.sperre);
        // The new scenario is in place before any sink is called, so a sink that asks back gets
        // the new state. alt keeps the old one alive for the comparison.
        alt = std::exchange(g.aktuell, neu);
    }
    // The first valid scenario always writes the firewall store; later ones do so only if their
    // firewall part differs, so a change of networks alone leaves it untouched.
    const bool firewall_neu = alt == nullptr || !alt->firewall_wie(*neu);
    geladen_melden(*neu, alt == nullptr, firewall_neu);
    if (alt != nullptr) {
        aenderungen_melden(*alt, *neu);
    }
    if (firewall_neu) {
        firewall_speicher_schreiben(*neu);
    }
}

DWORD WINAPI folgen(void*) {
    // The sinks are called from here, a thread of the multithreaded
    // apartment, as Windows' own calls arrive from its service.
    ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    Gesamt& g = gesamt();
    // Runs until the process ends. It sleeps first because the initial load has only just been
    // done.
    for (;;) {
        ::Sleep(50);
        if (datei_anders(g)) {
            neu_laden(g);
        }
    }
}

// Returns TRUE on each path, so the initialisation is never repeated. Without the variable no
// thread starts and there is no scenario for the rest of the process; with an unreadable or faulty
// file the thread still starts and can pick up a good one later.
BOOL CALLBACK erstes_mal(PINIT_ONCE, PVOID, PVOID*) {
    Gesamt& g = gesamt();
    wchar_t pfad[MAX_PATH * 4];
    const DWORD laenge = ::GetEnvironmentVariableW(L"TARVOK_ATTRAPPE_SZENARIO", pfad, MAX_PATH * 4);
    // 0 means unset or empty. If the buffer is too small, the result is the size needed, which is
    // at least the buffer's, so the longest path accepted has 1039 characters.
    if (laenge == 0 || laenge >= MAX_PATH * 4) {
        protokollieren("szenario_fehlt TARVOK_ATTRAPPE_SZENARIO is not set");
        return TRUE;
    }
    g.pfad.assign(pfad, laenge);
    // Called for what it records, not for its result: otherwise the thread's first poll would read
    // the file again.
    datei_anders(g);
    neu_laden(g);
    // Content is absent only when the read failed; a file that was read but is no scenario has
    // already been logged by laden.
    if (!g.datei.inhalt) {
        protokollieren("szenario_fehlt " + utf8(g.pfad) + " cannot be read");
    }
    // The module stays loaded as long as the process: the thread runs in
    // its code. The thread itself holds nothing a process exit waits for.
    HMODULE selbst = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                         reinterpret_cast<LPCWSTR>(&folgen), &selbst);
    const HANDLE faden = ::CreateThread(nullptr, 0, folgen, nullptr, 0, nullptr);
    if (faden != nullptr) {
        ::CloseHandle(faden);
    }
    return TRUE;
}

} // namespace

// The list kind leaves the switch for the final return, which so also covers a value outside the
// enumeration.
const IID& iid_der_art(Ereignisart art) {
    switch (art) {
    case Ereignisart::netz:
        return __uuidof(INetworkEvents);
    case Ereignisart::verbindung:
        return __uuidof(INetworkConnectionEvents);
    case Ereignisart::liste:
        break;
    }
    return __uuidof(INetworkListManagerEvents);
}

const char* name_der_art(Ereignisart art) {
    switch (art) {
    case Ereignisart::netz:
        return "INetworkEvents";
    case Ereignisart::verbindung:
        return "INetworkConnectionEvents";
    case Ereignisart::liste:
        break;
    }
    return "INetworkListManagerEvents";
}

// Threads that call this at the same time wait until the first load is done. The answer can turn
// from false to true later, once the following thread has read a valid file.
bool bereitstellen() {
    static INIT_ONCE einmal = INIT_ONCE_STATIC_INIT;
    ::InitOnceExecuteOnce(&einmal, erstes_mal, nullptr, nullptr);
    return szenario() != nullptr;
}

// The caller gets its own reference, null before a valid load. Take it once for answers that must
// agree, as two calls may return different scenarios.
std::shared_ptr<const Szenario> szenario() {
    Gesperrt g(gesamt().sperre);
    return gesamt().aktuell;
}

DWORD senke_anmelden(Ereignisart art, IUnknown* senke, const void* besitzer) {
    DWORD cookie;
    {
        Gesperrt g(gesamt().sperre);
        cookie = gesamt().naechster_cookie++;
        // The reference is taken before the entry can be seen by feuern, which relies on each
        // stored pointer being alive.
        senke->AddRef();
        gesamt().senken.push_back({cookie, art, besitzer, senke});
    }
    protokollieren(std::string("advise ") + name_der_art(art) + " cookie=" + std::to_string(cookie));
    return cookie;
}

HRESULT senke_abmelden(Ereignisart art, DWORD cookie, const void* besitzer) {
    IUnknown* weg = nullptr;
    {
        Gesperrt g(gesamt().sperre);
        auto& senken = gesamt().senken;
        for (auto s = senken.begin(); s != senken.end(); ++s) {
            // All three must match, so a cookie used with another kind or by another owner is
            // refused like an unknown one.
            if (s->cookie == cookie && s->art == art && s->besitzer == besitzer) {
                weg = s->zeiger;
                senken.erase(s);
                break;
            }
        }
    }
    if (weg == nullptr) {
        return CONNECT_E_NOCONNECTION;
    }
    // Outside the lock, since the last Release runs the sink's destructor, which may call back
    // here. An event already under way holds its own reference, so the sink can still be called
    // once after this.
    weg->Release();
    protokollieren(std::string("unadvise ") + name_der_art(art) + " cookie=" + std::to_string(cookie));
    return S_OK;
}

// A snapshot in the order of registration, with references that stay valid even if the sinks are
// removed after it returns.
std::vector<std::pair<DWORD, Zeiger<IUnknown>>> senken_von(Ereignisart art, const void* besitzer) {
    std::vector<std::pair<DWORD, Zeiger<IUnknown>>> ergebnis;
    Gesperrt g(gesamt().sperre);
    for (const Senke& s : gesamt().senken) {
        if (s.art == art && s.besitzer == besitzer) {
            ergebnis.emplace_back(s.cookie, Zeiger<IUnknown>::teilen(s.zeiger));
        }
    }
    return ergebnis;
}

// Drops whatever the owner still has registered. It must run before the owner's address can be
// reused, or a new object there would take over the old entries.
void senken_loslassen(const void* besitzer) {
    std::vector<IUnknown*> weg;
    {
        Gesperrt g(gesamt().sperre);
        auto& senken = gesamt().senken;
        for (auto s = senken.begin(); s != senken.end();) {
            if (s->besitzer == besitzer) {
                weg.push_back(s->zeiger);
                s = senken.erase(s);
            } else {
                ++s;
            }
        }
    }
    for (IUnknown* s : weg) {
        s->Release();
    }
}

} // namespace tarvok::attrappe
