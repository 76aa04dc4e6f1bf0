// A writer killed with SIGKILL at random moments while it appends rows
// leaves a protocol that is whole: byte-order mark, header, and every row
// it finished intact. Killing right after the start matters most: that is
// where a new file is created, and it must never appear without its header.
//
// Linux cuts a write short at a page boundary when the writer is killed
// there, so the one row being written may stand cut off at the end. The
// next append then begins its row on a line of its own (after a line end,
// or right after a cut that kept the row's CR), and that row is whole.
//
// POSIX only: it forks and kills the writer (protokoll_schreiber).
// Windows would need TerminateProcess, and wine's file writes say nothing
// about Windows' own.

#ifndef _WIN32

#include "temp_ordner.hpp"
#include "testdaten.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// The writer's path, from the build (see CMakeLists.txt).
const char* const SCHREIBER = TARVOK_PROTOKOLL_SCHREIBER;

// When a kill is timed from: the writer's start, where a new file is
// created, or its first row written, so that later kills find a file even
// where creating it (an fsync) takes longer than the whole window.
enum class Ab { start, erste_zeile };

// Starts the writer on datei and kills it warten after the moment ab.
void schreiben_und_toeten(const fs::path& datei, Ab ab, microseconds warten) {
    int bericht[2];
    ASSERT_EQ(::pipe(bericht), 0);
    const pid_t kind = ::fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) {
        ::dup2(bericht[1], STDOUT_FILENO);
        ::execl(SCHREIBER, SCHREIBER, datei.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(bericht[1]);
    const std::size_t erwartet = ab == Ab::start ? 1 : 2;
    std::size_t gelesen = 0;
    char zeichen = 0;
    while (gelesen < erwartet && ::read(bericht[0], &zeichen, 1) == 1) {
        ++gelesen;
    }
    if (gelesen == erwartet) {
        std::this_thread::sleep_for(warten);
    }
    ::kill(kind, SIGKILL);
    int status = 0;
    ::waitpid(kind, &status, 0);
    // Open until the writer is gone: its report of a row must not meet a
    // closed pipe.
    ::close(bericht[0]);
    ASSERT_EQ(gelesen, erwartet) << "the writer did not get that far, status " << status;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer ended by itself, status " << status;
}

struct Befund {
    std::size_t ganze = 0;
    std::size_t abgeschnittene = 0;
};

// The first field of the row that begins at pos. It ends at the first ';'
// or line end, also in a row cut off within that field.
std::string erstes_feld(const std::string& inhalt, std::size_t pos) {
    const auto ende = inhalt.find_first_of(";\r\n", pos);
    return inhalt.substr(pos, ende == std::string::npos ? std::string::npos : ende - pos);
}

// BOM, header, then rows the writer wrote: whole, or cut off and followed
// by what the next append put after it.
Befund zeilen_pruefen(const std::string& inhalt) {
    EXPECT_TRUE(inhalt.starts_with(BOM + KOPFZEILE)) << inhalt.substr(0, 200);
    Befund befund;
    std::size_t pos = BOM.size() + KOPFZEILE.size();
    while (pos < inhalt.size()) {
        const std::string nummer = erstes_feld(inhalt, pos);
        EXPECT_TRUE(nummer.starts_with("K-") || nummer == "K") << "row at byte " << pos << ": " << inhalt.substr(pos, 120);
        const std::string zeile = erwartete_zeile(nummer);
        std::size_t gleich = 0;
        while (gleich < zeile.size() && pos + gleich < inhalt.size() && inhalt[pos + gleich] == zeile[gleich]) {
            ++gleich;
        }
        if (gleich == zeile.size()) {
            ++befund.ganze;
            pos += gleich;
            continue;
        }
        ++befund.abgeschnittene;
        pos += gleich;
        if (pos == inhalt.size() || zeile[gleich] == '\n') {
            continue; // cut at the end, or after its CR, which ends a line too
        }
        if (inhalt.compare(pos, 2, "\r\n") != 0 || gleich == 0) {
            ADD_FAILURE() << "torn row at byte " << pos - gleich << ": " << inhalt.substr(pos - gleich, 240);
            return befund;
        }
        pos += 2;
    }
    return befund;
}

TEST(ProtokollAbbruch, KillMittenImSchreibenLaesstJedeFertigeZeileGanz) {
    constexpr int DATEIEN = 20;
    constexpr int ABBRUECHE = 15; // per file
    TempOrdner ordner;
    std::mt19937 zufall(42);
    Befund gesamt;
    for (int d = 0; d < DATEIEN; ++d) {
        const fs::path datei = ordner.pfad() / ("protokoll" + std::to_string(d) + ".csv");
        for (int k = 0; k < ABBRUECHE; ++k) {
            // The first kills of a file come while the writer starts up and
            // creates it; later ones anywhere in its loop.
            const Ab ab = k < 3 ? Ab::start : Ab::erste_zeile;
            const int bis = k < 3 ? 3000 : 20000;
            schreiben_und_toeten(datei, ab, microseconds(std::uniform_int_distribution<int>(0, bis)(zufall)));
        }
        if (const auto inhalt = datei_lesen(datei)) {
            SCOPED_TRACE(datei.string());
            const Befund befund = zeilen_pruefen(*inhalt);
            gesamt.ganze += befund.ganze;
            gesamt.abgeschnittene += befund.abgeschnittene;
        }
    }
    std::printf("  %d kills, %zu whole rows, %zu cut off\n", DATEIEN * ABBRUECHE, gesamt.ganze, gesamt.abgeschnittene);
    EXPECT_GT(gesamt.ganze, 0u);
}

} // namespace

#endif
