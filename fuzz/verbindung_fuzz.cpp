// One throttle connection's byte stream: the fuzzer chooses the bytes and
// where the received chunks end. Framing, decoding, evaluation and the
// replies all run for real, over a loopback connection inside a private
// network namespace. Checks that the lines are cut as the plain framing
// rule says, and that the test record only ever moves forward.

#include "hilfen/netz_namensraum.hpp"
#include "model/konfiguration.hpp"
#include "platform/utf8.hpp"
#include "server/selbsttest_server.hpp"
#include "server/zeilen_zerleger.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tarvok;

namespace {

constexpr const char* PEER = "127.0.0.1";

struct Verbindung {
    EreignisQueue queue;
    TARVOKSelbsttestServer server{queue};
    Socket server_seite;
    Socket client_seite = Socket::tcp();

    Verbindung() {
        Socket lauscher = Socket::tcp();
        lauscher.binden({PEER, 0});
        lauscher.lauschen(1);
        client_seite.verbinden(lauscher.lokale_adresse());
        lauscher.zeitlimit_setzen(std::chrono::milliseconds(1000));
        server_seite = std::move(lauscher.annehmen()->first);
        // A reply that does not fit is a send timeout: cut it at once.
        server_seite.zeitlimit_setzen(std::chrono::milliseconds(0));
        client_seite.zeitlimit_setzen(std::chrono::milliseconds(0));
    }

    // Once per input, not per chunk: replies of one input fit the socket
    // buffers (a reply that does not is cut by the send limit, which is a
    // path worth fuzzing too), and every drain costs system calls.
    void antworten_verwerfen() {
        while (client_seite.empfangen(puffer).value_or(0) > 0) {
        }
    }

    // On the heap: a large stack buffer costs ASan a shadow update per call.
    std::vector<char> puffer = std::vector<char>(1 << 20);
};

Verbindung* verbindung = nullptr;

void pruefen(bool bedingung) {
    if (!bedingung) {
        __builtin_trap();
    }
}

// The framing rule written as plainly as possible, to check the real one
// against (inputs here are far below its length bound): a line ends at the
// first CR or LF, and the rest of a CR/LF run already buffered ends nothing.
class Vorbild {
public:
    void anhaengen(std::string_view bytes) { puffer_.append(bytes); }

    std::optional<std::string> naechste_zeile() {
        // A plain loop: find_first_of would call memchr, which ASan
        // intercepts, once for every byte.
        const auto terminator = [](char c) { return c == '\r' || c == '\n'; };
        const auto ende = std::find_if(puffer_.begin(), puffer_.end(), terminator);
        if (ende == puffer_.end()) {
            return std::nullopt;
        }
        std::string zeile(puffer_.begin(), ende);
        puffer_.erase(puffer_.begin(), std::find_if_not(ende, puffer_.end(), terminator));
        return zeile;
    }

private:
    std::string puffer_;
};

// Flags only go from false to true, and the function set only grows and
// holds required functions only.
void schreitet_nur_fort(const TARVOKTest& vorher, const TARVOKTest& nachher) {
    for (bool TARVOKTest::*flagge :
         {&TARVOKTest::stop_ok, &TARVOKTest::richtung_gewechselt, &TARVOKTest::richtung_zurueck,
          &TARVOKTest::geschwindigkeit_126, &TARVOKTest::geschwindigkeit_zurueck_0, &TARVOKTest::reset_ok,
          &TARVOKTest::erfolg_gemeldet}) {
        pruefen(!(vorher.*flagge) || nachher.*flagge);
    }
    pruefen(std::ranges::includes(nachher.funktionen, vorher.funktionen));
    for (const int f : nachher.funktionen) {
        pruefen(std::ranges::find(ERFORDERLICHE_FUNKTIONEN, f) != ERFORDERLICHE_FUNKTIONEN.end());
    }
    for (const auto& [f, zeit] : nachher.reset_aus_zeiten) {
        pruefen(f >= 0 && f < RESET_FUNKTIONEN_ANZAHL);
    }
    pruefen(nachher.start_richtung == 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!netz_namensraum_betreten()) {
        std::abort();
    }
    verbindung = new Verbindung; // lives for the whole run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    Verbindung& v = *verbindung;
    v.server.test_zuruecksetzen();
    v.server.test_starten("00:1A:2B:3C:4D:5E", PEER);
    TARVOKTest stand = *v.server.aktiver_test_kopie();

    ZeilenZerleger zerleger;
    Vorbild vorbild;
    std::size_t i = 0;
    while (i < groesse) {
        // Each chunk starts with its own length byte.
        const std::size_t laenge = std::min<std::size_t>(daten[i] % 64 + 1, groesse - i - 1);
        const std::string_view block(reinterpret_cast<const char*>(daten + i + 1), laenge);
        i += laenge + 1;
        if (!zerleger.anhaengen(block)) {
            break;
        }
        vorbild.anhaengen(block);
        try {
            while (auto zeile = zerleger.naechste_zeile()) {
                pruefen(vorbild.naechste_zeile() == zeile);
                v.server.zeile_verarbeiten(v.server_seite, PEER, utf8_dekodieren(*zeile));
            }
            pruefen(!vorbild.naechste_zeile());
        } catch (const Zeitueberschreitung&) {
        }
        v.antworten_verwerfen();
    }
    while (auto e = v.queue.holen_ohne_warten()) {
        if (e->test) {
            schreitet_nur_fort(stand, *e->test);
            stand = *e->test;
        }
    }
    return 0;
}
