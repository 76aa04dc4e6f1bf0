#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvok {

// 10.x, 192.168.x and 172.16.x to 172.31.x, judged on the text.
bool ist_private_ipv4(std::string_view ip);

// The addresses the computer's own host name resolves to; throws SystemFehler
// when there is no name or no resolution.
using Namensaufloesung = std::function<std::vector<std::string>()>;

// The computer's own IPv4 addresses from the host-name look-up and the
// route probe, without loopback and link-local, each once, sorted as text.
// A failed look-up adds nothing.
std::vector<std::string> lokale_ipv4_adressen(const Namensaufloesung& namensadressen);

// The part of that which needs no network: from the addresses found, in any
// order and with repeats, those that are usable, each once, sorted as text.
std::vector<std::string> adressen_bereinigen(const std::vector<std::string>& gefunden);

// The first private address of the sorted list, else its first address.
// Throws std::runtime_error with the operator's text when the list is empty.
std::string adresse_waehlen(const std::vector<std::string>& adressen);

// The configured address if einstellung is not blank (checked, returned as
// typed but trimmed), otherwise the automatic choice.
std::string server_ip_ermitteln(std::string_view einstellung, const Namensaufloesung& namensadressen);

// After the computer's addresses changed, with the addresses it has now:
// the address to use from then on, if not bisher. A configured address
// (einstellung not blank) stays. The address chosen at the start (vom_start)
// is taken again whenever it is one of adressen: while the WLAN reconnects
// the server may have moved to a virtual adapter, whose address would
// otherwise stay for good. Else bisher stays while it is one of adressen,
// or when adressen holds no usable one (it may come back); otherwise the
// choice of adresse_waehlen among adressen.
std::optional<std::string> adresse_neu_waehlen(std::string_view einstellung, const std::string& bisher,
                                               const std::string& vom_start,
                                               const std::vector<std::string>& adressen);

// The classic inet_aton notation: one to four parts separated by dots, each
// decimal, octal (leading 0) or hexadecimal (0x); the last part fills the
// remaining bytes, so 10.1 is 10.0.0.1. Host byte order.
std::optional<std::uint32_t> ipv4_klassisch_lesen(std::string_view text);

} // namespace tarvok
