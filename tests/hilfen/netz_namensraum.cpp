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
#include <string>
#include <unistd.h>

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

bool ausfuehren(const char* befehl) {
    if (std::system(befehl) != 0) {
        std::fprintf(stderr, "network namespace: '%s' failed\n", befehl);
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
    return ausfuehren("ip link set lo up && ip link set lo multicast on && "
                      "ip link add name tnet0 type veth peer name tnet1 && "
                      "ip addr add 10.77.0.1/24 dev tnet0 && ip addr add 10.77.0.2/24 dev tnet1 && "
                      "ip link set tnet0 up && ip link set tnet1 up && "
                      "ip route add 224.0.0.0/4 dev tnet0 && "
                      "ip route add default via 10.77.0.254 dev tnet0 onlink");
}

#endif
