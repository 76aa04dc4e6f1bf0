#include "platform/ortszeit.hpp"

#include <stdexcept>

namespace tarvok::os {

std::tm ortszeit(std::time_t zeit) {
    std::tm ergebnis{};
#ifdef _WIN32
    const bool ok = ::localtime_s(&ergebnis, &zeit) == 0;
#else
    const bool ok = ::localtime_r(&zeit, &ergebnis) != nullptr;
#endif
    if (!ok) {
        throw std::runtime_error("Die Ortszeit konnte nicht bestimmt werden.");
    }
    return ergebnis;
}

} // namespace tarvok::os
