#pragma once

#include "model/firewall_befund.hpp"

#include <optional>
#include <string>

namespace tarvok {

// Where what the station read of Windows' side explains why no kit gets
// through, one sentence that says so and how to mend it, in the words of
// Windows' own settings. Nothing where the reading explains nothing or was
// not made. Of several causes it names the one to mend first: "block all
// inbound" beats every rule, a block rule beats every allow rule.
std::optional<std::string> firewall_hinweis(const FirewallBefund& befund);

} // namespace tarvok
