#pragma once

#include "model/ereignis_queue.hpp"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// Takes events from the queue until fertig(events so far) is true or the
// limit passes; returns all taken.
std::vector<tarvok::Ereignis> ereignisse_abwarten(
    tarvok::EreignisQueue& queue, const std::function<bool(const std::vector<tarvok::Ereignis>&)>& fertig,
    std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

// Takes everything that is in the queue now.
std::vector<tarvok::Ereignis> alle_ereignisse(tarvok::EreignisQueue& queue);

// The kinds of the events, in order.
std::vector<std::string> arten(const std::vector<tarvok::Ereignis>& ereignisse);
