// A failed write must leave the protocol exactly as it was, so that the
// retry with the device's next action line appends one clean row.

#include "ui/protokoll.hpp"

#include "platform/pfad_text.hpp"
#include "temp_ordner.hpp"
#include "testdaten.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

#ifndef _WIN32
#  include "mount_namensraum.hpp"

#  include <csignal>
#  include <fcntl.h>
#  include <sys/resource.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace tarvok;

namespace {

class Schreibfehler : public testing::Test {
protected:
    TempOrdner basis;
    fs::path ordner = basis.pfad() / "TARVOK-Selbsttest";
    fs::path datei = ordner / "tarvok_selbsttest.csv";

    void ordner_nehmen(const fs::path& neuer_ordner) {
        ordner = neuer_ordner;
        datei = ordner / "tarvok_selbsttest.csv";
    }

    // The row must not be written; returns the error it was refused with.
    ProtokollFehler muss_scheitern() {
        try {
            protokollzeile_anhaengen(datei, bestandener_test(), "K-0815", ZEIT);
        } catch (const ProtokollFehler& fehler) {
            return fehler;
        }
        ADD_FAILURE() << "the row was written";
        return ProtokollFehler(0, "", {});
    }

    // Number, the system's message and the path, as the operator sees them.
    void meldet(const ProtokollFehler& fehler, int code) {
        const std::string gezeigt = fehler.what();
        EXPECT_EQ(fehler.code(), code) << gezeigt;
        EXPECT_EQ(fehler.meldung(), std::system_category().message(code));
        EXPECT_NE(gezeigt.find("'" + pfad_als_utf8(datei) + "'"), std::string::npos) << gezeigt;
#ifndef _WIN32
        EXPECT_EQ(gezeigt, "[Errno " + std::to_string(code) + "] " + std::system_category().message(code) + ": '" +
                               datei.string() + "'");
#endif
    }
};

TEST_F(Schreibfehler, EntfernterOrdnerWirdGemeldetUndNichtNeuAngelegt) {
    fs::create_directory(ordner);
    protokollzeile_anhaengen(datei, bestandener_test(), "K-0815", ZEIT);
    fs::remove_all(ordner);
#ifdef _WIN32
    meldet(muss_scheitern(), 3); // ERROR_PATH_NOT_FOUND: the folder, not the file, is missing
#else
    meldet(muss_scheitern(), ENOENT);
#endif
    EXPECT_FALSE(fs::exists(ordner));
}

#ifndef _WIN32

// What the protocol holds before the failing write.
// ohne_zeilenende: the last row lacks its line end, so the block written
// starts with the CR LF that ends it, and that must go back too.
enum class Vorher { fehlt, leer, mit_inhalt, ohne_zeilenende };

std::string name_von(Vorher vorher) {
    switch (vorher) {
    case Vorher::fehlt: return "DateiFehlt";
    case Vorher::leer: return "DateiLeer";
    case Vorher::mit_inhalt: return "DateiMitInhalt";
    case Vorher::ohne_zeilenende: return "LetzteZeileOhneZeilenende";
    }
    return "";
}

const auto ALLE_VORHER = testing::Values(Vorher::fehlt, Vorher::leer, Vorher::mit_inhalt, Vorher::ohne_zeilenende);

std::string vorher_name(const testing::TestParamInfo<Vorher>& info) { return name_von(info.param); }

void PrintTo(Vorher vorher, std::ostream* aus) { *aus << name_von(vorher); }

std::size_t seitengroesse() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

// A protocol that ends 20 bytes before the end of its memory page, so a row
// appended to it fits only partly onto a file system with no free page.
std::string vorhandenes_protokoll() {
    const std::string kopf = BOM + KOPFZEILE + erwartete_zeile("K-0001");
    return kopf + std::string(seitengroesse() - 20 - kopf.size() - 2, 'x') + "\r\n";
}

class SchreibfehlerBei : public Schreibfehler, public testing::WithParamInterface<Vorher> {
protected:
    std::optional<std::string> vorher;

    void protokoll_vorbereiten() {
        fs::create_directories(ordner);
        if (GetParam() == Vorher::leer) {
            datei_schreiben(datei, "");
        } else if (GetParam() == Vorher::mit_inhalt) {
            datei_schreiben(datei, vorhandenes_protokoll());
        } else if (GetParam() == Vorher::ohne_zeilenende) {
            const std::string inhalt = vorhandenes_protokoll();
            datei_schreiben(datei, inhalt.substr(0, inhalt.size() - 2));
        }
        vorher = datei_lesen(datei);
    }

    void unveraendert() { EXPECT_EQ(datei_lesen(datei), vorher); }
};

// Root may write anywhere the mount allows, so for root the folder is made
// read-only by a mount; for everyone else the permission bits suffice.
class Schreibschutz {
public:
    explicit Schreibschutz(const fs::path& ordner) : ordner_(ordner) {
        if (::geteuid() == 0) {
            einhaengung_.emplace(Einhaengung::schreibgeschuetzt(ordner.string()));
            return;
        }
        for (const auto& eintrag : fs::directory_iterator(ordner)) {
            fs::permissions(eintrag.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
        fs::permissions(ordner, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    }
    ~Schreibschutz() {
        if (!einhaengung_) {
            std::error_code fehler;
            fs::permissions(ordner_, fs::perms::owner_all, fs::perm_options::add, fehler);
        }
    }

private:
    fs::path ordner_;
    std::optional<Einhaengung> einhaengung_;
};

class SchreibgeschuetzterOrdner : public SchreibfehlerBei {};

TEST_P(SchreibgeschuetzterOrdner, LaesstDieDateiUnveraendert) {
    if (::geteuid() == 0) {
        IM_EIGENEN_MOUNT_NAMENSRAUM();
    }
    protokoll_vorbereiten();
    const Schreibschutz schutz(ordner);
    meldet(muss_scheitern(), ::geteuid() == 0 ? EROFS : EACCES);
    unveraendert();
}

INSTANTIATE_TEST_SUITE_P(Vorher, SchreibgeschuetzterOrdner, ALLE_VORHER, vorher_name);

// One plain write() of that many bytes at the end of the file at pfad (made
// if missing); returns what write() reported.
ssize_t einmal_anhaengen(const fs::path& pfad, std::size_t bytes) {
    const int fd = ::open(pfad.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    const std::string daten(bytes, 'p');
    const ssize_t geschrieben = ::write(fd, daten.data(), daten.size());
    ::close(fd);
    return geschrieben;
}

class VollesDateisystem : public SchreibfehlerBei {};

TEST_P(VollesDateisystem, LaesstDieDateiUnveraendert) {
    IM_EIGENEN_MOUNT_NAMENSRAUM();
    // Four pages: the protocol's, a probe's, and two taken by a filler.
    const fs::path platte = basis.pfad() / "platte";
    fs::create_directory(platte);
    const Einhaengung tmpfs = Einhaengung::tmpfs(platte.string(), 4 * seitengroesse());
    ordner_nehmen(platte / "TARVOK-Selbsttest");
    protokoll_vorbereiten();
    datei_schreiben(platte / "probe", vorhandenes_protokoll());
    while (einmal_anhaengen(platte / "fueller", seitengroesse()) == static_cast<ssize_t>(seitengroesse())) {
    }
    // The probe, like a protocol with content, takes its last 20 bytes and
    // then no more: the row is really cut off mid-way.
    ASSERT_EQ(einmal_anhaengen(platte / "probe", 100), 20);
    ASSERT_EQ(einmal_anhaengen(platte / "probe", 1), -1);

    meldet(muss_scheitern(), ENOSPC);
    unveraendert();
}

INSTANTIATE_TEST_SUITE_P(Vorher, VollesDateisystem, ALLE_VORHER, vorher_name);

// A file-size limit of the process cuts every write at a chosen byte: the
// first write lands partly, the next fails with EFBIG. That puts a half
// block into the file in every starting state, new file included.
class Dateigroessengrenze {
public:
    explicit Dateigroessengrenze(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &alt_);
        alter_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit neu = alt_;
        neu.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &neu);
    }
    ~Dateigroessengrenze() {
        ::setrlimit(RLIMIT_FSIZE, &alt_);
        std::signal(SIGXFSZ, alter_handler_);
    }

private:
    rlimit alt_{};
    void (*alter_handler_)(int);
};

class ZuGrosseDatei : public SchreibfehlerBei {};

TEST_P(ZuGrosseDatei, HalbGeschriebeneZeileWirdZurueckgenommen) {
    protokoll_vorbereiten();
    const std::size_t laenge = vorher ? vorher->size() : 0;
    datei_schreiben(basis.pfad() / "probe", vorher.value_or(""));
    const Dateigroessengrenze grenze(laenge + 10);
    ASSERT_EQ(einmal_anhaengen(basis.pfad() / "probe", 100), 10);

    meldet(muss_scheitern(), EFBIG);
    unveraendert();
}

INSTANTIATE_TEST_SUITE_P(Vorher, ZuGrosseDatei, ALLE_VORHER, vorher_name);

TEST_F(Schreibfehler, NachBehobenemFehlerStehtGenauEineGanzeZeileDa) {
    fs::create_directory(ordner);
    datei_schreiben(datei, BOM + KOPFZEILE + erwartete_zeile("K-0001"));
    {
        const Dateigroessengrenze grenze(fs::file_size(datei) + 10);
        muss_scheitern();
    }
    protokollzeile_anhaengen(datei, bestandener_test(), "K-0815", ZEIT);
    EXPECT_EQ(datei_lesen(datei), BOM + KOPFZEILE + erwartete_zeile("K-0001") + erwartete_zeile("K-0815"));
}

// Cut between the CR and the LF that end the old row: taken back, the retry
// adds one line end, not a second.
TEST_F(Schreibfehler, NachBehobenemFehlerEndetDieZeileOhneEndeGenauEinmal) {
    fs::create_directory(ordner);
    const std::string alt = erwartete_zeile("K-0001");
    const std::string ohne_ende = BOM + KOPFZEILE + alt.substr(0, alt.size() - 2);
    datei_schreiben(datei, ohne_ende);
    {
        const Dateigroessengrenze grenze(ohne_ende.size() + 1);
        muss_scheitern();
    }
    EXPECT_EQ(datei_lesen(datei), ohne_ende);
    protokollzeile_anhaengen(datei, bestandener_test(), "K-0815", ZEIT);
    EXPECT_EQ(datei_lesen(datei), BOM + KOPFZEILE + alt + erwartete_zeile("K-0815"));
}

#endif

} // namespace
