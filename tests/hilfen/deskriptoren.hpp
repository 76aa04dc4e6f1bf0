#pragma once

// A process without a free descriptor (EMFILE), for the tests of what the
// server and the responder do then. POSIX only: Windows has no such
// per-process limit to provoke it with.

#ifndef _WIN32

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

// UBSan's check of dynamic types tests memory through a pipe it opens for
// the purpose; with every descriptor taken that fails and it reports
// objects with an "invalid vptr" that are fine. The UBSan build is the
// AddressSanitizer one; the normal and the ThreadSanitizer builds run the
// tests that take every descriptor.
#ifdef __SANITIZE_ADDRESS__
inline constexpr bool OHNE_DESKRIPTOREN_PRUEFBAR = false;
#else
inline constexpr bool OHNE_DESKRIPTOREN_PRUEFBAR = true;
#endif

// Takes every free descriptor below a lowered limit, and gives all back.
class DeskriptorenAufgebraucht {
public:
    DeskriptorenAufgebraucht() {
        ::getrlimit(RLIMIT_NOFILE, &alt_);
        // The lowest free number, a few above it as the limit: quick to fill.
        const int frei = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(frei);
        rlimit knapp = alt_;
        knapp.rlim_cur = std::min<rlim_t>(alt_.rlim_max, static_cast<rlim_t>(frei) + 64);
        ::setrlimit(RLIMIT_NOFILE, &knapp);
        for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0;
             fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) {
            belegt_.push_back(fd);
        }
        fehler_ = errno;
    }
    ~DeskriptorenAufgebraucht() { freigeben(); }
    DeskriptorenAufgebraucht(const DeskriptorenAufgebraucht&) = delete;
    DeskriptorenAufgebraucht& operator=(const DeskriptorenAufgebraucht&) = delete;

    // Why the last open failed: EMFILE once the table is full.
    int fehler() const { return fehler_; }

    // One descriptor back, e.g. for a client's own socket.
    void einen_freigeben() {
        ::close(belegt_.back());
        belegt_.pop_back();
    }

    void freigeben() {
        for (const int fd : belegt_) {
            ::close(fd);
        }
        belegt_.clear();
        ::setrlimit(RLIMIT_NOFILE, &alt_);
    }

private:
    rlimit alt_{};
    std::vector<int> belegt_;
    int fehler_ = 0;
};

#endif
