#pragma once

#include "platform/socket.hpp"
#include "platform/thread_gruppe.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The baseline the throttle server is measured against: a plain line echo
// on the same socket layer, built the same way (one thread per connection,
// 4096-byte receives, one send per line), without framing rules,
// decoding, evaluation or events.
class EchoServer {
public:
    explicit EchoServer(std::uint16_t port);
    ~EchoServer();
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

private:
    void annehmen();
    void bedienen(const std::shared_ptr<tarvok::Socket>& verbindung);

    std::atomic<bool> ende_{false};
    tarvok::Socket lauscher_;
    std::mutex sperre_; // guards verbindungen_
    std::vector<std::shared_ptr<tarvok::Socket>> verbindungen_;
    tarvok::ThreadGruppe threads_;
};
