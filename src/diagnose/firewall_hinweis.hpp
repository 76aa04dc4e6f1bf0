#pragma once

#include "model/firewall_befund.hpp"

#include <optional>
#include <span>
#include <string>

namespace tarvok {

// Where what the station read of Windows' side explains why a kit does not
// get through on the kit's ports given (all three, before any kit is
// bound), one sentence that says so and how to mend it, in the words of
// Windows' own settings and of its own prompt. Nothing where the reading
// explains nothing or was not made. Of several causes it names the one to
// mend first: "block all inbound" beats every rule, a block rule beats
// every allow rule. A network without a name is named by the PC's address
// on it where the PC has several.
std::optional<std::string> firewall_hinweis(const NetzBefund& netz, bool mehrere_netze,
                                            std::span<const Eingangsport> ports);

} // namespace tarvok
