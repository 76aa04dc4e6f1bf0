#include "hilfen/netz_namensraum.hpp"

#ifdef _WIN32

// The Windows test runs use a namespace made around the whole run.
bool netz_namensraum_betreten() { return true; }

#else

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool datei_schreiben(const char* pfad, const std::string& inhalt) {
    const int fd = ::open(pfad, O_WRONLY);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::write(fd, inhalt.data(), inhalt.size()) == static_cast<ssize_t>(inhalt.size());
    ::close(fd);
    return ok;
}

// The scripts' helper builds the LAN, so that the scripts that make one
// namespace and these tests share its one definition. The helper's path
// goes in as the shell's $0, never through a command line to be quoted.
bool testlan_aufbauen() {
    char bash[] = "/bin/bash";
    char fehler_beenden[] = "-e";
    char befehl_schalter[] = "-c";
    char befehl[] = ". \"$0\"; testlan_aufbauen";
    char helfer[] = TARVOK_SKRIPT_GRUNDLAGEN;
    char* argumente[] = {bash, fehler_beenden, befehl_schalter, befehl, helfer, nullptr};
    pid_t kind = 0;
    if (const int fehler = ::posix_spawn(&kind, bash, nullptr, nullptr, argumente, environ); fehler != 0) {
        std::fprintf(stderr, "network namespace: cannot start %s: %s\n", bash, std::strerror(fehler));
        return false;
    }
    int status = 0;
    while (::waitpid(kind, &status, 0) < 0) {
        if (errno != EINTR) {
            std::fprintf(stderr, "network namespace: waiting for %s: %s\n", bash, std::strerror(errno));
            return false;
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "network namespace: testlan_aufbauen of %s failed\n", helfer);
        return false;
    }
    return true;
}

} // namespace

bool netz_namensraum_betreten() {
    // Already inside one (a wrapper made it, or we re-entered): keep it.
    if (std::getenv("TARVOK_NETZ_NAMENSRAUM") != nullptr) {
        return true;
    }
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    int flags = CLONE_NEWNET;
    if (uid != 0) {
        flags |= CLONE_NEWUSER;
    }
    if (::unshare(flags) != 0) {
        std::fprintf(stderr, "network namespace: unshare failed: %s\n", std::strerror(errno));
        return false;
    }
    if (uid != 0) {
        if (!datei_schreiben("/proc/self/setgroups", "deny") ||
            !datei_schreiben("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !datei_schreiben("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            std::fprintf(stderr, "network namespace: user mapping failed: %s\n", std::strerror(errno));
            return false;
        }
    }
    ::setenv("TARVOK_NETZ_NAMENSRAUM", "1", 1);
    return testlan_aufbauen();
}

#endif
