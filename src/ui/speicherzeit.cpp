#include "ui/speicherzeit.hpp"

#include "platform/ortszeit.hpp"

namespace tarvok {

Speicherzeit speicherzeit_formatieren(const std::tm& ortszeit) {
    // Large enough for any value of the fields; strftime gives 0 otherwise.
    char datum[32] = {};
    char uhrzeit[32] = {};
    std::strftime(datum, sizeof datum, "%d.%m.%Y", &ortszeit);
    std::strftime(uhrzeit, sizeof uhrzeit, "%H:%M:%S", &ortszeit);
    return {datum, uhrzeit};
}

Speicherzeit speicherzeit_jetzt() { return speicherzeit_formatieren(os::ortszeit(std::time(nullptr))); }

} // namespace tarvok
