#include "bausatz.hpp"

#include "hilfen/netz_namensraum.hpp"
#include "hilfen/throttle_client.hpp"
#include "platform/socket.hpp"

#include <optional>
#include <thread>

using namespace std::chrono;
using namespace tarvok;

namespace {

constexpr const char* MAC = "00:1A:2B:3C:4D:5E";

// The next event of kind art about our device, or nothing within limit.
std::optional<Ereignis> abwarten(EreignisQueue& queue, const std::string& art, steady_clock::time_point frist,
                                 BausatzErgebnis& ergebnis) {
    while (steady_clock::now() < frist) {
        if (auto e = queue.holen_ohne_warten()) {
            if (e->art == art && e->test && e->test->mac == MAC) {
                return e;
            }
            ergebnis.beobachtungen += e->art == ereignisart::BEOBACHTUNGEN;
            continue;
        }
        std::this_thread::sleep_for(microseconds(100));
    }
    return std::nullopt;
}

bool binden(EreignisQueue& queue, milliseconds limit, BausatzErgebnis& ergebnis) {
    Socket udp = Socket::udp();
    udp.binden({testnetz::KIT_IP, 0});
    const auto ende = steady_clock::now() + limit;
    while (steady_clock::now() < ende) {
        udp.senden_an(std::string("TARVOK ") + MAC, {testnetz::PC_IP, UDP_PORT});
        if (abwarten(queue, ereignisart::TEST_GESTARTET, std::min(ende, steady_clock::now() + milliseconds(250)), ergebnis)) {
            return true;
        }
    }
    return false;
}

} // namespace

BausatzErgebnis bausatz_test_durchlaufen(EreignisQueue& queue, const std::function<void()>& gebunden,
                                         milliseconds limit) {
    BausatzErgebnis ergebnis;
    try {
        ergebnis.gebunden = binden(queue, limit, ergebnis);
        if (!ergebnis.gebunden) {
            ergebnis.fehler = "not bound";
            return ergebnis;
        }
        if (gebunden) {
            gebunden();
        }
        ThrottleClient kit(testnetz::KIT_IP, testnetz::PC_IP);
        // Each line goes out at once: without it, a line sent while the
        // last one waits for its acknowledgement waits too (about 40 ms
        // here), and the ticks would measure that.
        kit.socket().verzoegerung_abschalten();
        if (kit.zeilen_lesen(7, limit).size() != 7) {
            ergebnis.fehler = "no greeting";
            return ergebnis;
        }
        kit.senden("M0+S3<;>S3\n");
        if (kit.zeilen_lesen(32, limit).size() != 32) {
            ergebnis.fehler = "no confirmation of the acquisition";
            return ergebnis;
        }
        std::vector<std::string> zeilen = {"M0A*<;>X"};
        for (const int f : {0, 1, 2, 3, 4, 8, 12, 16}) {
            zeilen.push_back("M0AS3<;>F1" + std::to_string(f));
        }
        for (const char* z : {"M0A*<;>R0", "M0A*<;>R1", "M0A*<;>V126", "M0A*<;>V0"}) {
            zeilen.emplace_back(z);
        }
        for (const auto& zeile : zeilen) {
            const auto gesendet = steady_clock::now();
            kit.senden(zeile + "\n");
            if (!abwarten(queue, ereignisart::TEST_AKTUALISIERT, gesendet + limit, ergebnis)) {
                ergebnis.fehler = "no tick for " + zeile;
                return ergebnis;
            }
            ergebnis.takte.push_back(duration_cast<microseconds>(steady_clock::now() - gesendet));
            ++ergebnis.gehakt;
        }
        std::string reset = "M0A*<;>X\n";
        for (int f = 0; f < 28; ++f) {
            reset += "M0AS3<;>f0" + std::to_string(f) + "\n";
        }
        kit.senden(reset);
        ergebnis.erfolgreich = abwarten(queue, ereignisart::TEST_ERFOLGREICH, steady_clock::now() + limit, ergebnis).has_value();
        if (!ergebnis.erfolgreich) {
            ergebnis.fehler = "no test_erfolgreich after C + STOP";
        }
    } catch (const std::exception& e) {
        ergebnis.fehler = e.what();
    }
    return ergebnis;
}
