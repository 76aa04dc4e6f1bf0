#pragma once

#include <string>
#include <string_view>

namespace tarvok {

// Decodes bytes as UTF-8 and returns valid UTF-8: every maximal invalid
// subpart becomes one U+FFFD (the Unicode and WHATWG practice), so FF gives
// one U+FFFD, E2 82 41 gives U+FFFD then "A", and ED A0 80 (a surrogate)
// gives three. Stateless: a fragment at the end is replaced, not held back.
std::string utf8_dekodieren(std::string_view bytes);

// Decodes bytes as utf8_dekodieren does and trims white space (the Unicode
// White_Space property, so also U+00A0 and U+3000) from both ends of the
// text. A U+FFFD that replaced invalid bytes is text, not white space.
std::string utf8_trimmen(std::string_view bytes);

} // namespace tarvok
