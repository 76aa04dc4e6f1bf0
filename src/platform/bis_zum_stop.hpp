#pragma once

#include "platform/stop_signal.hpp"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tarvok {

// Runs arbeit on a thread of its own and waits for its result (or rethrows
// its exception) until the stop comes; then it returns nothing at once.
// For calls that cannot be cut short and may wait for seconds, like the
// host-name look-up while a name server does not answer: the stop, and with
// it the end of the program, must not wait for them.
//
// The thread is detached. It owns its copy of arbeit and shares only the
// result slot, by shared_ptr, so it may finish after the caller and
// everything the caller owns are gone; arbeit must therefore capture
// nothing it does not own.
template <class T>
std::optional<T> bis_zum_stop_ausfuehren(std::function<T()> arbeit, const StopSignal& stop) {
    struct Platz {
        std::mutex sperre; // guards everything below
        std::condition_variable fertig_signal;
        bool fertig = false;
        std::optional<T> wert;
        std::exception_ptr fehler;
    };
    if (stop.gesetzt()) {
        return std::nullopt;
    }
    auto platz = std::make_shared<Platz>();
    std::thread([platz, arbeit = std::move(arbeit)] {
        std::optional<T> wert;
        std::exception_ptr fehler;
        try {
            wert.emplace(arbeit());
        } catch (...) {
            fehler = std::current_exception();
        }
        const std::lock_guard lock(platz->sperre);
        platz->wert = std::move(wert);
        platz->fehler = fehler;
        platz->fertig = true;
        platz->fertig_signal.notify_one();
    }).detach();

    // The stop has its own signal; looking at it this often keeps the stop
    // prompt without a second way to be woken.
    constexpr std::chrono::milliseconds STOP_BLICK{20};
    std::unique_lock lock(platz->sperre);
    while (!platz->fertig) {
        if (stop.gesetzt()) {
            return std::nullopt;
        }
        platz->fertig_signal.wait_for(lock, STOP_BLICK);
    }
    if (platz->fehler) {
        std::rethrow_exception(platz->fehler);
    }
    return std::move(platz->wert);
}

} // namespace tarvok
