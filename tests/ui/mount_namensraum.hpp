#pragma once

#include <string>
#include <utility>

// Failures the file system must produce for root as well (a read-only
// folder, a full disk) need mounts, and mounts need a private mount
// namespace, which this process cannot enter once threads may run. So a
// test that needs one runs itself again, alone, under
// "unshare --mount --propagation private" (as a normal user with
// --map-root-user as well) and takes that run's result as its own. Mounts
// made inside vanish with the inner process.
enum class MountNamensraum {
    innen,           // this is the inner run: go on with the test
    aussen_erledigt, // the inner run has run and its result is recorded
    nicht_verfuegbar // this system grants no mount namespace
};

MountNamensraum mount_namensraum_betreten();

#define IM_EIGENEN_MOUNT_NAMENSRAUM()                                                   \
    switch (mount_namensraum_betreten()) {                                              \
    case MountNamensraum::aussen_erledigt: return;                                      \
    case MountNamensraum::nicht_verfuegbar: GTEST_SKIP() << "no private mount namespace"; \
    case MountNamensraum::innen: break;                                                 \
    }

// Mounts an existing folder onto itself read-only, or a small tmpfs onto a
// folder, until the object goes. Only inside the namespace.
class Einhaengung {
public:
    static Einhaengung schreibgeschuetzt(const std::string& ordner);
    static Einhaengung tmpfs(const std::string& ordner, unsigned long bytes);
    Einhaengung(const Einhaengung&) = delete;
    Einhaengung& operator=(const Einhaengung&) = delete;
    Einhaengung(Einhaengung&& andere) noexcept;
    ~Einhaengung();

private:
    explicit Einhaengung(std::string ordner) : ordner_(std::move(ordner)) {}
    std::string ordner_; // empty: nothing mounted
};
