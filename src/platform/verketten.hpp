#pragma once

#include <string>
#include <string_view>

namespace tarvok {

// vorn followed by hinten, for the places that would write "literal" +
// string: GCC 12 at -O3 warns falsely (-Wrestrict) on that operator.
inline std::string verkettet(std::string_view vorn, std::string_view hinten) {
    std::string text(vorn);
    text.append(hinten);
    return text;
}

} // namespace tarvok
