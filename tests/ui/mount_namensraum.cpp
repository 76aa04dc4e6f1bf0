#include "mount_namensraum.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr const char* MARKE_VARIABLE = "TARVOK_MOUNT_NAMENSRAUM_MARKE";

// Runs argv with extra environment entries; the exit status, -1 if it did
// not end normally.
int ausfuehren(const std::vector<std::string>& argv, const std::vector<std::string>& zusatz_umgebung) {
    std::vector<char*> argumente;
    for (const auto& a : argv) {
        argumente.push_back(const_cast<char*>(a.c_str()));
    }
    argumente.push_back(nullptr);
    std::vector<char*> umgebung;
    for (char** e = environ; *e != nullptr; ++e) {
        umgebung.push_back(*e);
    }
    for (const auto& e : zusatz_umgebung) {
        umgebung.push_back(const_cast<char*>(e.c_str()));
    }
    umgebung.push_back(nullptr);
    pid_t kind = 0;
    if (::posix_spawnp(&kind, argumente[0], nullptr, nullptr, argumente.data(), umgebung.data()) != 0) {
        return -1;
    }
    int status = 0;
    while (::waitpid(kind, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

MountNamensraum mount_namensraum_betreten() {
    if (const char* marke = std::getenv(MARKE_VARIABLE); marke != nullptr) {
        // Tells the outer run that the filter really found this test.
        std::FILE* datei = std::fopen(marke, "w");
        if (datei != nullptr) {
            std::fclose(datei);
        }
        return MountNamensraum::innen;
    }
    std::vector<std::string> unshare = {"unshare", "--mount", "--propagation", "private"};
    if (::geteuid() != 0) {
        unshare.emplace_back("--map-root-user");
    }
    std::vector<std::string> probe = unshare;
    probe.emplace_back("true");
    if (ausfuehren(probe, {}) != 0) {
        return MountNamensraum::nicht_verfuegbar;
    }

    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    static int laeufe = 0;
    const auto marke = std::filesystem::temp_directory_path() /
                       ("tarvok-mount-marke-" + std::to_string(::getpid()) + "-" + std::to_string(++laeufe));
    std::vector<std::string> lauf = unshare;
    lauf.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
    lauf.push_back("--gtest_filter=" + name);
    const int status = ausfuehren(lauf, {std::string(MARKE_VARIABLE) + "=" + marke.string()});
    EXPECT_EQ(status, 0) << "the run of " << name << " in its own mount namespace failed (output above)";
    EXPECT_TRUE(std::filesystem::exists(marke)) << "the inner run did not find " << name;
    std::error_code fehler;
    std::filesystem::remove(marke, fehler);
    return MountNamensraum::aussen_erledigt;
}

Einhaengung::Einhaengung(Einhaengung&& andere) noexcept : ordner_(std::move(andere.ordner_)) { andere.ordner_.clear(); }

Einhaengung Einhaengung::schreibgeschuetzt(const std::string& ordner) {
    // A bind mount takes the read-only flag only on a remount.
    if (::mount(ordner.c_str(), ordner.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        ADD_FAILURE() << "bind mount of " << ordner << ": " << std::strerror(errno);
        return Einhaengung(std::string());
    }
    Einhaengung einhaengung(ordner);
    if (::mount(nullptr, ordner.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        ADD_FAILURE() << "read-only remount of " << ordner << ": " << std::strerror(errno);
    }
    return einhaengung;
}

Einhaengung Einhaengung::tmpfs(const std::string& ordner, unsigned long bytes) {
    const std::string optionen = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", ordner.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, optionen.c_str()) != 0) {
        ADD_FAILURE() << "tmpfs on " << ordner << ": " << std::strerror(errno);
        return Einhaengung(std::string());
    }
    return Einhaengung(ordner);
}

Einhaengung::~Einhaengung() {
    if (!ordner_.empty()) {
        ::umount2(ordner_.c_str(), MNT_DETACH);
    }
}
