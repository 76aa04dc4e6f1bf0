#include "hilfen/ereignisse.hpp"

#include <thread>

using namespace std::chrono;
using namespace tarvok;

std::vector<Ereignis> ereignisse_abwarten(EreignisQueue& queue,
                                          const std::function<bool(const std::vector<Ereignis>&)>& fertig,
                                          milliseconds limit) {
    std::vector<Ereignis> ereignisse;
    const auto frist = steady_clock::now() + limit;
    while (!fertig(ereignisse) && steady_clock::now() < frist) {
        if (auto e = queue.holen_ohne_warten()) {
            if (e->art != ereignisart::BEOBACHTUNGEN) {
                ereignisse.push_back(std::move(*e));
            }
        } else {
            std::this_thread::sleep_for(milliseconds(5));
        }
    }
    return ereignisse;
}

std::vector<Ereignis> alle_ereignisse(EreignisQueue& queue) {
    std::vector<Ereignis> ereignisse;
    while (auto e = queue.holen_ohne_warten()) {
        if (e->art != ereignisart::BEOBACHTUNGEN) {
            ereignisse.push_back(std::move(*e));
        }
    }
    return ereignisse;
}

std::optional<Beobachtungen> beobachtungen_abwarten(EreignisQueue& queue,
                                                     const std::function<bool(const Beobachtungen&)>& fertig,
                                                     milliseconds limit) {
    const auto frist = steady_clock::now() + limit;
    std::optional<Beobachtungen> zuletzt;
    while (steady_clock::now() < frist) {
        if (auto e = queue.holen_ohne_warten()) {
            if (e->beobachtungen) {
                zuletzt = *e->beobachtungen;
                if (fertig(*zuletzt)) {
                    return zuletzt;
                }
            }
        } else {
            std::this_thread::sleep_for(milliseconds(5));
        }
    }
    return zuletzt;
}

std::vector<std::string> arten(const std::vector<Ereignis>& ereignisse) {
    std::vector<std::string> a;
    for (const auto& e : ereignisse) {
        a.push_back(e.art);
    }
    return a;
}
