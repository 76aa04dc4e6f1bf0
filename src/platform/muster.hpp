#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvok {

// A regular expression, compiled once with PCRE2 in UTF mode, so "." is one
// code point. Matching is thread-safe. Subjects must be valid UTF-8 (our
// decoder guarantees it); anything else simply does not match.
class Muster {
public:
    enum class Zeichenklassen {
        ascii,   // \d, \w and \b mean ASCII, as in a wire protocol
        unicode, // they mean letters and digits of any alphabet
    };

    explicit Muster(std::string_view ausdruck, Zeichenklassen klassen = Zeichenklassen::ascii);
    ~Muster();
    Muster(const Muster&) = delete;
    Muster& operator=(const Muster&) = delete;

    // The capture groups 1..n of the leftmost match, as views into text (an
    // unset group is empty), or nothing when there is no match. Match data
    // comes from a pool, so only the result is allocated.
    std::optional<std::vector<std::string_view>> suchen(std::string_view text) const;

    bool passt(std::string_view text) const { return suchen(text).has_value(); }

private:
    void* code_; // pcre2_code_8, kept out of the header
    std::uint32_t gruppen_ = 0; // its capture groups
};

} // namespace tarvok
