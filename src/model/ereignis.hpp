#pragma once

#include "model/tarvok_test.hpp"

#include <optional>
#include <string>

namespace tarvok {

// What the background threads tell the window. Which data items are set
// depends on the kind:
//   server_bereit        ip, tcp_port, udp_port
//   server_fehler        fehler
//   test_gestartet       test
//   weiteres_geraet      -
//   test_aktualisiert    test
//   test_erfolgreich     test
//   test_zurueckgesetzt  -
struct Ereignis {
    std::string art{};
    std::optional<TARVOKTest> test{};
    std::string ip{};
    int tcp_port = 0;
    int udp_port = 0;
    std::string fehler{};
};

} // namespace tarvok
