#include "platform/desktop.hpp"

#include <string_view>
#include <system_error>

namespace tarvok::os {

namespace {

constexpr std::string_view DOKUMENTE = "Documents";

} // namespace

std::filesystem::path dokumente_ordner_ermitteln() {
    const std::filesystem::path heim = heimordner();
    const std::filesystem::path dokumente = heim / DOKUMENTE;
    std::error_code fehler;
    return std::filesystem::is_directory(dokumente, fehler) ? dokumente : heim;
}

} // namespace tarvok::os
