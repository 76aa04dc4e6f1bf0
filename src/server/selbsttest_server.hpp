#pragma once

#include "discovery/dienst_beschreibung.hpp"
#include "model/konfiguration.hpp"
#include "model/selbsttest_modell.hpp"
#include "platform/rechnername.hpp"
#include "platform/schnittstellen.hpp"
#include "platform/socket.hpp"
#include "platform/stop_signal.hpp"
#include "platform/thread_gruppe.hpp"
#include "server/adresswahl.hpp"
#include "server/beobachter.hpp"
#include "server/ports.hpp"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvok {

class MdnsResponder;

// What tests may change; the program uses the defaults.
struct ServerOptionen {
    Uhr uhr = monotone_sekunden;
    std::string server_ip = std::string(SERVER_IP);
    // Runs on a thread of its own (bis_zum_stop_ausfuehren), so it must
    // capture nothing it does not own.
    Namensaufloesung namensadressen = eigene_namensadressen;
    // What the address follow-up reads of the interfaces.
    std::function<std::vector<Ipv4Schnittstelle>(Schnittstellenwahl)> schnittstellen = ipv4_schnittstellen;
    // How the listeners open their ports, at the start and after a loss;
    // tests hand in sockets that fail.
    std::function<Socket()> anmeldeport = anmeldeport_oeffnen;
    std::function<Socket()> withrottle_port = withrottle_port_oeffnen;
};

// The one server object: WiThrottle listener and connections, the
// announcement listener, the DNS-SD registration and the active test.
//
// Threads: starten() runs on a start thread of the caller's; the accept
// loop, the announcement listener, the address follow-up (only where the
// address is chosen, not configured) and one thread per connection run in
// `threads`. stoppen() wakes and releases everything
// without waiting; the destructor then joins the threads, which end within
// about a second, so nothing outlives the object. The one exception is the
// host-name look-up of the start and of the follow-up, which may hang for
// seconds on a name service: it runs on a detached thread that the caller
// stops waiting for at the stop, and that touches only what it owns
// (bis_zum_stop_ausfuehren).
//
// Sockets: each is held by shared_ptr, by its member slot (or
// client_sockets) and by the thread that uses it. The stop shuts sockets
// down and drops its references; the handle is closed when the last user
// lets go, so no thread ever touches a released socket.
//
// What the server sees of the network is counted by `beobachter`, which
// the accept loop and the announcement listener hand on to the window.
//
// Each group below names the file that defines it; the active test and its
// evaluation come from SelbsttestModell (src/model).
class TARVOKSelbsttestServer : public SelbsttestModell {
public:
    // Construction and destruction: selbsttest_server.cpp.
    explicit TARVOKSelbsttestServer(EreignisQueue& queue, ServerOptionen optionen = {});
    virtual ~TARVOKSelbsttestServer();
    TARVOKSelbsttestServer(const TARVOKSelbsttestServer&) = delete;
    TARVOKSelbsttestServer& operator=(const TARVOKSelbsttestServer&) = delete;

    // Start and stop of the whole server (start_stop.cpp). Virtual so that
    // window tests can use a server that opens no sockets and see when the
    // window stops it. starten() runs on a thread of its own and tells the
    // window of every failure instead of throwing.
    virtual void starten() noexcept;
    virtual void stoppen();

    // WiThrottle dialogue: dialog.cpp.
    void senden(Socket& client, std::string_view text);
    void initialisierung_senden(Socket& client);
    // True if the line was an action line from an address that is not the
    // bound device's: the caller counts those, a chunk at a time.
    bool zeile_verarbeiten(Socket& client, const std::string& client_ip, std::string_view zeile);
    bool lokuebernahme_bestaetigen(Socket& client, const std::string& client_ip, const std::string& zeile);
    // Answers what asks for an answer; true if the line was an action line.
    bool anfragen_beantworten(Socket& client, const std::string& client_ip, const std::string& zeile);

    // Throttle connections: verbindungen.cpp.
    void tcp_server_starten();
    void tcp_accept_loop() noexcept;
    void client_verarbeiten(const std::shared_ptr<Socket>& client, const Endpunkt& adresse) noexcept;

    // Device discovery: src/discovery/udp_empfaenger.cpp (the announcement
    // listener) and src/discovery/zeroconf.cpp (the DNS-SD registration).
    void udp_empfaenger() noexcept;
    void zeroconf_starten();
    void zeroconf_stoppen();

    // The server's address after the computer's interfaces or addresses
    // changed: adresse_nachfuehren.cpp. The responder reports each change
    // on its thread, which must never wait; the follow-up runs on a thread
    // of its own, as the start's sources it chooses from include the
    // host-name look-up.
    //
    // One follow-up, with what the computer has now: when pc_ip is no
    // longer the computer's, another address is chosen (adresse_neu_waehlen),
    // and pc_ip returns to the start's address when that comes back; the
    // window is told of each change once it knows the server is ready, and
    // the responder announces the new address. Returns pc_ip.
    Ipv4Adresse adresse_nachfuehren(const Adresslage& lage);

protected:
    // The counts since the test began start again: selbsttest_server.cpp.
    void testabschnitt_beginnt() override;
    void verlauf_geaendert(const BausatzVerlauf& verlauf) noexcept override;

private:
    // How long each wait of the listeners and connections lasts before it
    // looks at the stop: what ends every thread within about a second.
    static constexpr std::chrono::milliseconds ZEITLIMIT{1000};

    // The two listening ports. While one is lost (its socket failed twice
    // in a row, as one closed under the program does), the window is told,
    // and its listener opens it anew until that works or the stop comes
    // (port_verlust.cpp).
    enum class Lauschport { anmeldung, withrottle };
    // Opens the port with optionen's opener and the time limit by which its
    // loop sees the stop (selbsttest_server.cpp).
    std::shared_ptr<Socket> lauschport_oeffnen(Lauschport port);
    // After a failed receive or accept on the port's socket s: the socket
    // to go on with (s itself after the first failure in a row, a new one
    // after the second), none at the stop. in_folge counts the failures in
    // a row; the caller sets it to 0 after every call that did not fail.
    std::shared_ptr<Socket> nach_fehler(Lauschport port, std::shared_ptr<Socket> s, const std::exception& fehler,
                                        int& in_folge);
    std::shared_ptr<Socket> wieder_oeffnen(Lauschport port, std::string grund);
    // Anything a listener's round throws that is not the socket's failure
    // (no memory above all): the round is dropped and the loop goes on
    // after a pause, so a fault that repeats does not spin. False at the stop.
    bool nach_ausnahme();
    void port_melden(Lauschport port, const char* art, std::string fehler);

    // Lists the accepted connection and starts its thread; false once the
    // stop has come. A connection that finds no memory or thread is
    // dropped, and the loop goes on after a short pause. In
    // verbindungen.cpp.
    bool verbindung_aufnehmen(Socket verbindung, const Endpunkt& adresse);

    // The address follow-up, in adresse_nachfuehren.cpp: the responder's
    // report of a change, and the follow-up's thread, which waits for one
    // and then reads what the computer has; it ends at the stop.
    void netz_geaendert() noexcept;
    void adresse_nachfuehren_schleife() noexcept;
    // The host name's addresses, given up (none) at the stop: the look-up
    // may wait for seconds on a name service that does not answer, and the
    // stop, and with it the end of the program, must not wait with it. In
    // start_stop.cpp.
    std::vector<Ipv4Adresse> namensadressen_bis_zum_stop();
    // Tells the window why the start failed, unless the stop came first.
    void start_gescheitert(const std::string& fehler) noexcept;

    // The socket slots, in selbsttest_server.cpp. Stores s in platz unless
    // the stop has come; false means s was not kept and the caller should
    // give up.
    bool socket_einsetzen(std::shared_ptr<Socket>& platz, std::shared_ptr<Socket> s);
    std::shared_ptr<Socket> socket_holen(const std::shared_ptr<Socket>& platz);
    void socket_freigeben(std::shared_ptr<Socket>& platz);
    // The slot of a listening port's socket.
    std::shared_ptr<Socket>& lauschplatz(Lauschport port);

    ServerOptionen optionen;
    StopSignal stop_event;
    // What the server sees of the network (server/beobachter.cpp). Before
    // the responder, which reports to it until it is closed.
    Beobachter beobachter;

    std::mutex socket_sperre; // guards tcp_socket, udp_socket
    std::shared_ptr<Socket> tcp_socket;
    std::shared_ptr<Socket> udp_socket;

    // Orders zeroconf_starten against zeroconf_stoppen, so a stop during the
    // start leaves nothing registered.
    std::mutex zeroconf_sperre; // guards zeroconf, zeroconf_info
    std::unique_ptr<MdnsResponder> zeroconf;
    std::optional<DienstBeschreibung> zeroconf_info;

    // Written by the start thread and by adresse_nachfuehren; server_bereit
    // is posted under the lock, so no older address can overwrite a newer
    // one in the window. Taken inside zeroconf_sperre, never around it.
    std::mutex adress_sperre; // guards pc_ip, start_ip, bereit_gemeldet
    std::optional<ServerAdresse> pc_ip;
    // The start's choice, by the host-name look-up and the default route:
    // pc_ip returns to it whenever the computer has it again.
    Ipv4Adresse start_ip;
    bool bereit_gemeldet = false;

    // The responder's reports to the follow-up's thread; stoppen() wakes it.
    std::mutex nachfuehr_sperre; // guards netz_gemeldet
    std::condition_variable nachfuehr_signal;
    bool netz_gemeldet = false;

    std::mutex client_sperre; // guards client_sockets
    std::vector<std::shared_ptr<Socket>> client_sockets;

    ThreadGruppe threads;
};

} // namespace tarvok
