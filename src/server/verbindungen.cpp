#include "server/portfehler.hpp"
#include "server/selbsttest_server.hpp"
#include "server/zeilen_zerleger.hpp"

#include "platform/utf8.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace tarvok {

namespace {

constexpr std::size_t EMPFANGSBLOCK = 4096;
// How long the accept loop rests when the system is out of descriptors or
// memory: short enough that throttles hardly notice once it has recovered.
constexpr std::chrono::milliseconds ANNAHME_PAUSE{100};

} // namespace

void TARVOKSelbsttestServer::tcp_server_starten() {
    std::shared_ptr<Socket> s;
    try {
        s = lauschport_oeffnen(Lauschport::withrottle);
    } catch (const SystemFehler& fehler) {
        throw std::runtime_error(withrottle_portfehler(fehler));
    }
    socket_einsetzen(tcp_socket, std::move(s));
}

// Ends only at the stop: connections that are open go on whatever happens
// to the listener, and a lost listener is opened anew.
void TARVOKSelbsttestServer::tcp_accept_loop() noexcept {
    std::shared_ptr<Socket> listener = socket_holen(tcp_socket);
    int fehler_in_folge = 0;
    while (listener && !stop_event.gesetzt()) {
        try {
            beobachter.melden_wenn_faellig();
            std::optional<std::pair<Socket, Endpunkt>> neu;
            try {
                neu = listener->annehmen();
            } catch (const Ueberlastung&) {
                // Out of descriptors or memory: the throttle stays in the
                // listen queue and is taken once other connections have
                // closed. Without the pause the loop would spin on it
                // meanwhile.
                stop_event.warten(ANNAHME_PAUSE);
                continue;
            } catch (const SystemFehler& fehler) {
                if (!listener->beendet()) {
                    listener = nach_fehler(Lauschport::withrottle, std::move(listener), fehler, fehler_in_folge);
                }
                continue;
            }
            fehler_in_folge = 0;
            if (listener->beendet()) {
                return; // the stop
            }
            if (neu && !verbindung_aufnehmen(std::move(neu->first), neu->second)) {
                return;
            }
        } catch (...) {
            if (!nach_ausnahme()) {
                return;
            }
        }
    }
}

bool TARVOKSelbsttestServer::verbindung_aufnehmen(Socket verbindung, const Endpunkt& adresse) {
    std::shared_ptr<Socket> client;
    try {
        client = std::make_shared<Socket>(std::move(verbindung));
        {
            const std::lock_guard lock(client_sperre);
            // The stop sets the flag before it closes the list, so a
            // connection accepted after that is never added and just closes.
            if (stop_event.gesetzt()) {
                return false;
            }
            client_sockets.push_back(client);
        }
        threads.starten([this, client, adresse] { client_verarbeiten(client, adresse); });
        return true;
    } catch (const std::exception&) {
        // No memory or no thread to be had (the system's limits): turn this
        // throttle away, keep serving the others, and give the system a
        // moment before the next one.
    }
    if (client) {
        client->beenden();
        const std::lock_guard lock(client_sperre);
        std::erase(client_sockets, client);
    }
    stop_event.warten(ANNAHME_PAUSE);
    return true;
}

void TARVOKSelbsttestServer::client_verarbeiten(const std::shared_ptr<Socket>& client, const Endpunkt& adresse) noexcept {
    client->zeitlimit_setzen(ZEITLIMIT);
    try {
        // As the test record has it, to which the dialogue compares it.
        const std::string client_ip = adresse.ip.text();
        beobachter.verbindung(adresse.ip);
        ZeilenZerleger puffer;
        initialisierung_senden(*client);
        beobachter.begruessung();
        std::array<char, EMPFANGSBLOCK> block;
        while (!stop_event.gesetzt()) {
            const auto n = client->empfangen(block);
            if (client->beendet()) {
                break; // the stop
            }
            if (!n) {
                continue;
            }
            if (*n == 0 || !puffer.anhaengen({block.data(), *n})) {
                break;
            }
            std::uint64_t fremde_aktionen = 0;
            try {
                while (auto zeile = puffer.naechste_zeile()) {
                    fremde_aktionen += zeile_verarbeiten(*client, client_ip, utf8_dekodieren(*zeile)) ? 1 : 0;
                }
            } catch (const Zeitueberschreitung&) {
                // The peer is not reading: the rest of this answer is dropped
                // and the lines still buffered wait for the next chunk.
            }
            if (fremde_aktionen > 0) {
                beobachter.fremde_aktionen(adresse.ip, fremde_aktionen);
            }
            // What the bound kit sent reaches the window with its next
            // report, not a second later with the loops' turn.
            beobachter.melden_wenn_faellig();
        }
    } catch (...) {
        // Reset, broken pipe, a timeout in the greeting, a reply the stop
        // cut off, no memory for a line: the connection ends without a
        // message, and the throttle connects again.
    }
    client->beenden();
    const std::lock_guard lock(client_sperre);
    std::erase(client_sockets, client);
}

} // namespace tarvok
