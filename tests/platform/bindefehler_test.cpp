#include "platform/os_socket.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#ifndef _WIN32
#  include <cerrno>
#endif

using namespace tarvok;
using os::Bindefehler;

namespace {

// bind()'s error numbers as each system reports them, and what the
// operator is told for them. Where the number does not tell, the system's
// list of sockets decides, and only there is it asked.
TEST(Bindefehler, WasDieFehlernummerSagt) {
    struct Fall {
        const char* fall;
        int code;
        std::optional<bool> gehalten; // the list's answer; none: not to be asked
        Bindefehler art;
    };
    const std::vector<Fall> faelle = {
#ifdef _WIN32
        {"exclusive beside exclusive, by Microsoft's table", WSAEADDRINUSE, std::nullopt, Bindefehler::belegt},
        {"exclusive listener: wine, and Windows beside SO_REUSEADDR", WSAEACCES, true, Bindefehler::belegt},
        {"nobody holds it: a range Windows keeps", WSAEACCES, false, Bindefehler::gesperrt},
        {"no such address", WSAEADDRNOTAVAIL, std::nullopt, Bindefehler::anderer},
        {"no buffers", WSAENOBUFS, std::nullopt, Bindefehler::anderer},
#else
        {"in use", EADDRINUSE, std::nullopt, Bindefehler::belegt},
        {"a privileged port", EACCES, std::nullopt, Bindefehler::anderer},
        {"no such address", EADDRNOTAVAIL, std::nullopt, Bindefehler::anderer},
#endif
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        int gefragt = 0;
        const auto art = os::bindefehler_deuten(f.code, [&] {
            ++gefragt;
            return f.gehalten.value_or(false);
        });
        EXPECT_EQ(art, f.art);
        EXPECT_EQ(gefragt, f.gehalten ? 1 : 0);
    }
}

} // namespace
