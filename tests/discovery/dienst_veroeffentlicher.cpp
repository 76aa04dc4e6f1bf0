// The real server, driven by a script: the checks against other mDNS
// implementations and the end-to-end tests with simulated kits use it.
//
//   dienst_veroeffentlicher [<server address>]
//
// Starts the server on a thread of its own, as the window does; without an
// address it chooses one as the program does. Prints every event of the
// queue as one line as soon as it is posted:
//
//   server_bereit IP TCP_PORT UDP_PORT
//   server_adresse_geaendert IP TCP_PORT UDP_PORT
//   server_fehler TEXT                  line breaks in TEXT written as \n
//   test_gestartet MAC IP
//   test_aktualisiert MAC IP KEYS       KEYS: the done check items, in
//   test_erfolgreich MAC IP KEYS        display order ("stop f0 f1")
//   weiteres_geraet
//   test_zurueckgesetzt
//   test_umgezogen MAC IP KEYS          IP: the device's new address
//   beobachtungen LINE                  the window's line of what the server
//                                       saw, as it reads with the test of
//                                       these events shown
//
// A line "stopp" on stdin, or its end, stops the server, also while it is
// still starting; then the events posted until then follow, and
// "gestoppt MS" with the milliseconds stoppen() took. Refuses to run
// outside a private network namespace, so that its multicast never reaches
// a real network.

#include "server/selbsttest_server.hpp"
#include "diagnose/beobachtungszeile.hpp"
#include "ui/pruefschritte.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

using namespace tarvok;
using namespace std::chrono;

namespace {

std::string eine_zeile(const std::string& text) {
    std::string aus;
    for (const char c : text) {
        if (c == '\\') {
            aus += "\\\\";
        } else if (c == '\n') {
            aus += "\\n";
        } else {
            aus += c;
        }
    }
    return aus;
}

// The window's view of the server, as far as the line of what it sees
// needs it; only the printing thread uses it.
Serverlage lage;

std::string als_zeile(const Ereignis& e) {
    std::string zeile = e.art;
    if (e.art == ereignisart::TEST_GESTARTET || e.art == ereignisart::TEST_UMGEZOGEN) {
        lage.geraet_ip = e.test->ip;
    } else if (e.art == ereignisart::TEST_ZURUECKGESETZT) {
        lage.geraet_ip.reset();
    }
    if (e.art == ereignisart::BEOBACHTUNGEN) {
        zeile += " " + beobachtungszeile(*e.beobachtungen, lage);
    } else if (e.art == ereignisart::SERVER_BEREIT || e.art == ereignisart::SERVER_ADRESSE_GEAENDERT) {
        zeile += " " + e.ip + " " + std::to_string(e.tcp_port) + " " + std::to_string(e.udp_port);
    } else if (e.art == ereignisart::SERVER_FEHLER) {
        zeile += " " + eine_zeile(e.fehler);
    } else if (e.test) {
        zeile += " " + e.test->mac + " " + e.test->ip;
        if (e.art != ereignisart::TEST_GESTARTET) {
            for (const Pruefschritt& schritt : PRUEFSCHRITTE) {
                if (schritt.erledigt(*e.test)) {
                    zeile += " ";
                    zeile += schritt.schluessel;
                }
            }
        }
    }
    return zeile;
}

void alle_ausgeben(EreignisQueue& queue) {
    for (auto e = queue.holen_ohne_warten(); e; e = queue.holen_ohne_warten()) {
        std::cout << als_zeile(*e) << std::endl;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::cerr << "usage: dienst_veroeffentlicher [<server address>]\n";
        return 2;
    }
    if (std::getenv("TARVOK_NETZ_NAMENSRAUM") == nullptr) {
        std::cerr << "dienst_veroeffentlicher: only inside a private network namespace "
                     "(TARVOK_NETZ_NAMENSRAUM is not set)\n";
        return 2;
    }
    EreignisQueue queue;
    ServerOptionen optionen;
    if (argc == 2) {
        optionen.server_ip = argv[1];
    }
    TARVOKSelbsttestServer server(queue, optionen);

    // The window's pump, without its pace: one consumer of the queue, which
    // sleeps until the queue wakes it, so that the idle server's threads
    // can be measured beside it (bench/programm_bench.sh).
    std::mutex sperre;
    std::condition_variable geweckt;
    bool neu = false;
    bool pumpe_aus = false;
    queue.weckruf_setzen([&] {
        {
            const std::lock_guard lock(sperre);
            neu = true;
        }
        geweckt.notify_one();
    });
    std::thread pumpe([&] {
        std::unique_lock lock(sperre);
        while (!pumpe_aus) {
            geweckt.wait(lock, [&] { return neu || pumpe_aus; });
            neu = false;
            lock.unlock();
            alle_ausgeben(queue);
            lock.lock();
        }
    });
    std::thread start([&server] { server.starten(); });

    std::string zeile;
    while (std::getline(std::cin, zeile) && zeile != "stopp") {
    }
    const auto beginn = steady_clock::now();
    server.stoppen();
    const auto dauer = duration_cast<milliseconds>(steady_clock::now() - beginn);
    start.join();
    {
        const std::lock_guard lock(sperre);
        pumpe_aus = true;
    }
    geweckt.notify_one();
    pumpe.join();
    queue.weckruf_setzen({});
    alle_ausgeben(queue);
    std::cout << "gestoppt " << dauer.count() << std::endl;
    return 0;
}
