#pragma once

#include <ctime>

namespace tarvok::os {

// The local calendar time of zeit. Thread-safe, unlike std::localtime, whose
// result lives in one buffer shared by all threads. Throws std::runtime_error
// for a time the system cannot convert.
std::tm ortszeit(std::time_t zeit);

} // namespace tarvok::os
