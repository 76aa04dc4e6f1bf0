#pragma once

#include "model/ereignis_queue.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The helpers leave out the server's reports of what it sees of the
// network (beobachtungen), which come by themselves about once a second;
// beobachtungen_abwarten takes those.

// Takes events from the queue until fertig(events so far) is true or the
// limit passes; returns all taken.
std::vector<tarvok::Ereignis> ereignisse_abwarten(
    tarvok::EreignisQueue& queue, const std::function<bool(const std::vector<tarvok::Ereignis>&)>& fertig,
    std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

// Takes everything that is in the queue now.
std::vector<tarvok::Ereignis> alle_ereignisse(tarvok::EreignisQueue& queue);

// Takes events until a report of what the server saw satisfies fertig or
// the limit passes (other events are dropped); returns the last report
// taken, or nothing.
std::optional<tarvok::Beobachtungen> beobachtungen_abwarten(
    tarvok::EreignisQueue& queue, const std::function<bool(const tarvok::Beobachtungen&)>& fertig,
    std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

// The kinds of the events, in order.
std::vector<std::string> arten(const std::vector<tarvok::Ereignis>& ereignisse);
