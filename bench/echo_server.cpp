#include "echo_server.hpp"

#include <array>
#include <cstring>
#include <string>

using namespace tarvok;

EchoServer::EchoServer(std::uint16_t port) : lauscher_(Socket::tcp()) {
    lauscher_.adresse_wiederverwenden(Socket::Portfreigabe::eigen);
    lauscher_.binden({"0.0.0.0", port});
    lauscher_.lauschen(5);
    lauscher_.zeitlimit_setzen(std::chrono::milliseconds(1000));
    threads_.starten([this] { annehmen(); });
}

EchoServer::~EchoServer() {
    ende_ = true;
    lauscher_.beenden();
    {
        const std::lock_guard lock(sperre_);
        for (const auto& v : verbindungen_) {
            v->beenden();
        }
    }
    threads_.alle_verbinden();
}

void EchoServer::annehmen() {
    while (!ende_) {
        std::optional<std::pair<Socket, Endpunkt>> neu;
        try {
            neu = lauscher_.annehmen();
        } catch (const SystemFehler&) {
            return;
        }
        if (!neu) {
            continue;
        }
        auto v = std::make_shared<Socket>(std::move(neu->first));
        v->zeitlimit_setzen(std::chrono::milliseconds(1000));
        {
            const std::lock_guard lock(sperre_);
            verbindungen_.push_back(v);
        }
        threads_.starten([this, v] { bedienen(v); });
    }
}

void EchoServer::bedienen(const std::shared_ptr<Socket>& v) {
    std::array<char, 4096> block;
    std::string rest;
    try {
        while (!ende_) {
            const auto n = v->empfangen(block);
            if (!n) {
                continue;
            }
            if (*n == 0) {
                return;
            }
            rest.append(block.data(), *n);
            std::size_t anfang = 0;
            while (const void* lf = std::memchr(rest.data() + anfang, '\n', rest.size() - anfang)) {
                const std::size_t ende = static_cast<std::size_t>(static_cast<const char*>(lf) - rest.data()) + 1;
                v->senden(std::string_view(rest).substr(anfang, ende - anfang));
                anfang = ende;
            }
            rest.erase(0, anfang);
        }
    } catch (const SystemFehler&) {
    }
}
