#include "platform/datei.hpp"

#include "platform/system_fehler.hpp"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tarvok::os {

namespace {

[[noreturn]] void fehler_werfen() { throw SystemFehler(errno); }

// How often a file that exists on the exclusive create and is gone on the
// plain open is tried again before its disappearance counts as the error.
constexpr int OEFFNUNGSVERSUCHE = 3;

// Writes all bytes; on failure some of them may be written.
void alles_schreiben(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t geschrieben = ::write(fd, bytes.data(), bytes.size());
        if (geschrieben < 0) {
            if (errno == EINTR) {
                continue;
            }
            fehler_werfen();
        }
        bytes.remove_prefix(static_cast<std::size_t>(geschrieben));
    }
}

} // namespace

Datei Datei::zum_anhaengen_oeffnen(const std::filesystem::path& pfad) {
    for (int versuch = 1;; ++versuch) {
        int fd = ::open(pfad.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return Datei(fd, true);
        }
        if (errno != EEXIST) {
            fehler_werfen();
        }
        fd = ::open(pfad.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
        if (fd >= 0) {
            return Datei(fd, false);
        }
        if (errno != ENOENT || versuch == OEFFNUNGSVERSUCHE) {
            fehler_werfen();
        }
    }
}

Datei::~Datei() {
    if (offen_) {
        ::close(handle_);
    }
}

std::uint64_t Datei::laenge() const {
    struct stat info{};
    if (::fstat(handle_, &info) != 0) {
        fehler_werfen();
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::size_t Datei::lesen_bei(std::uint64_t stelle, char* ziel, std::size_t anzahl) const {
    for (;;) {
        const ssize_t n = ::pread(handle_, ziel, anzahl, static_cast<off_t>(stelle));
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR) {
            fehler_werfen();
        }
    }
}

// O_APPEND puts every write at the end of the file.
void Datei::anhaengen(std::string_view bytes) { alles_schreiben(handle_, bytes); }

void Datei::sichern() {
    if (::fsync(handle_) != 0) {
        fehler_werfen();
    }
}

void Datei::kuerzen(std::uint64_t laenge) {
    if (::ftruncate(handle_, static_cast<off_t>(laenge)) != 0) {
        fehler_werfen();
    }
}

void Datei::schliessen() {
    offen_ = false;
    // Linux releases the descriptor even when close is interrupted, so EINTR
    // is no failure and the close must not be repeated.
    if (::close(handle_) != 0 && errno != EINTR) {
        fehler_werfen();
    }
}

namespace {

// Closes a descriptor on every way out.
struct Deskriptor {
    int fd;
    ~Deskriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// An unnamed file in the folder (O_TMPFILE), given its name once written.
// Nothing if the file system has no unnamed files.
std::optional<bool> unbenannt_anlegen(const std::filesystem::path& pfad, std::string_view inhalt) {
#ifdef O_TMPFILE
    std::filesystem::path ordner = pfad.parent_path();
    if (ordner.empty()) {
        ordner = ".";
    }
    Deskriptor d{::open(ordner.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666)};
    if (d.fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            return std::nullopt;
        }
        fehler_werfen();
    }
    alles_schreiben(d.fd, inhalt);
    if (::fsync(d.fd) != 0) {
        fehler_werfen();
    }
    // Through /proc: linking the descriptor itself (AT_EMPTY_PATH) needs a
    // privilege a user does not have.
    const std::string quelle = "/proc/self/fd/" + std::to_string(d.fd);
    if (::linkat(AT_FDCWD, quelle.c_str(), AT_FDCWD, pfad.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return true;
    }
    const int fehler = errno;
    if (fehler == EEXIST) {
        return false;
    }
    // Without /proc the named way below is left.
    std::error_code ohne_proc;
    if (fehler != ENOENT || std::filesystem::exists("/proc/self/fd", ohne_proc)) {
        throw SystemFehler(fehler);
    }
#else
    (void)pfad;
    (void)inhalt;
#endif
    return std::nullopt;
}

} // namespace

bool datei_mit_inhalt_anlegen(const std::filesystem::path& pfad, std::string_view inhalt) {
    if (const auto angelegt = unbenannt_anlegen(pfad, inhalt)) {
        return *angelegt;
    }
    // A named file beside it, linked to the name when complete; one left by
    // a killed run is not ours to keep.
    std::filesystem::path neu = pfad;
    neu += ".neu";
    ::unlink(neu.c_str());
    {
        Deskriptor d{::open(neu.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
        if (d.fd < 0) {
            fehler_werfen();
        }
        try {
            alles_schreiben(d.fd, inhalt);
            if (::fsync(d.fd) != 0) {
                fehler_werfen();
            }
        } catch (...) {
            ::unlink(neu.c_str());
            throw;
        }
    }
    const int ergebnis = ::link(neu.c_str(), pfad.c_str());
    const int fehler = errno;
    ::unlink(neu.c_str());
    if (ergebnis == 0) {
        return true;
    }
    if (fehler == EEXIST) {
        return false;
    }
    throw SystemFehler(fehler);
}

void datei_kuerzen(const std::filesystem::path& pfad, std::uint64_t laenge) {
    if (::truncate(pfad.c_str(), static_cast<off_t>(laenge)) != 0) {
        fehler_werfen();
    }
}

void datei_entfernen(const std::filesystem::path& pfad) {
    if (::unlink(pfad.c_str()) != 0) {
        fehler_werfen();
    }
}

void ordner_anlegen(const std::filesystem::path& ordner) {
    std::error_code fehler;
    std::filesystem::create_directories(ordner, fehler);
    if (fehler) {
        throw SystemFehler(fehler.value());
    }
}

// A spreadsheet program on Linux keeps nobody from writing: LibreOffice's
// lock file and advisory locks leave our write alone, and Linux has had no
// mandatory locks since 5.15. Only a protocol folder on a Windows share (an
// SMB mount) meets the Windows kind of lock, from a program on that server
// or on another PC: Linux's SMB client turns the server's sharing violation
// into EBUSY, which opening or writing an ordinary file means nowhere else.
bool von_anderem_programm_gesperrt(int code) noexcept { return code == EBUSY; }

} // namespace tarvok::os
