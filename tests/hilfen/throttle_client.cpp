#include "hilfen/throttle_client.hpp"

#include <array>
#include <utility>

using namespace std::chrono;
using namespace tarvok;

ThrottleClient::ThrottleClient(Ipv4Adresse eigene_ip, Ipv4Adresse server_ip, std::uint16_t port)
    : socket_(Socket::tcp()) {
    socket_.zeitlimit_setzen(milliseconds(3000));
    if (eigene_ip != Ipv4Adresse()) {
        socket_.binden(Endpunkt{eigene_ip, 0});
    }
    socket_.verbinden(Endpunkt{server_ip, port});
}

void ThrottleClient::senden(std::string_view bytes) { socket_.senden(bytes); }

bool ThrottleClient::block_lesen(steady_clock::time_point frist) {
    const auto uebrig = duration_cast<milliseconds>(frist - steady_clock::now());
    if (zu_ || uebrig.count() <= 0) {
        return false;
    }
    socket_.zeitlimit_setzen(uebrig);
    std::array<char, 4096> block;
    const auto n = socket_.empfangen(block);
    if (!n) {
        return false;
    }
    if (*n == 0) {
        zu_ = true;
    }
    rest_.append(block.data(), *n);
    return true;
}

std::vector<std::string> ThrottleClient::zeilen_lesen(std::size_t anzahl, milliseconds limit) {
    std::vector<std::string> zeilen;
    const auto frist = steady_clock::now() + limit;
    while (zeilen.size() < anzahl) {
        const auto lf = rest_.find('\n');
        if (lf != std::string::npos) {
            zeilen.push_back(rest_.substr(0, lf));
            rest_.erase(0, lf + 1);
        } else if (!block_lesen(frist)) {
            break;
        }
    }
    return zeilen;
}

std::string ThrottleClient::alles_lesen(milliseconds dauer) {
    const auto frist = steady_clock::now() + dauer;
    while (block_lesen(frist)) {
    }
    return std::exchange(rest_, {});
}

bool ThrottleClient::wird_geschlossen(milliseconds limit) {
    const auto frist = steady_clock::now() + limit;
    try {
        while (!zu_) {
            if (!block_lesen(frist)) {
                return false;
            }
        }
    } catch (const SystemFehler&) {
        zu_ = true; // reset by the server counts as closed
    }
    return true;
}
