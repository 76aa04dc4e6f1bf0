#include "platform/muster.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace tarvok {

namespace {

pcre2_code* als_code(void* p) { return static_cast<pcre2_code*>(p); }

} // namespace

Muster::Muster(std::string_view ausdruck, Zeichenklassen klassen) {
    std::uint32_t optionen = PCRE2_UTF;
    if (klassen == Zeichenklassen::unicode) {
        optionen |= PCRE2_UCP;
    }
    // Fixed here rather than taken from the library's build default, so "$"
    // and "." treat only LF as a line end on every build.
    const std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> kontext(
        pcre2_compile_context_create(nullptr), &pcre2_compile_context_free);
    pcre2_set_newline(kontext.get(), PCRE2_NEWLINE_LF);

    int fehler = 0;
    PCRE2_SIZE stelle = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(ausdruck.data()), ausdruck.size(), optionen,
                                     &fehler, &stelle, kontext.get());
    if (code == nullptr) {
        PCRE2_UCHAR text[256];
        pcre2_get_error_message(fehler, text, sizeof text);
        throw std::logic_error("pattern " + std::string(ausdruck) + ": " + reinterpret_cast<const char*>(text));
    }
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE); // interpreted matching if JIT is unavailable
    code_ = code;
}

Muster::~Muster() { pcre2_code_free(als_code(code_)); }

namespace {

using Trefferdaten = std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)>;

// One block of match data per thread, reused by every pattern: creating it
// for each match was a good part of the cost of evaluating a line. It grows
// to the largest number of groups asked for.
pcre2_match_data* trefferdaten(std::uint32_t paare) {
    thread_local Trefferdaten daten(nullptr, &pcre2_match_data_free);
    if (!daten || pcre2_get_ovector_count(daten.get()) < paare) {
        daten.reset(pcre2_match_data_create(paare, nullptr));
        if (!daten) {
            throw std::bad_alloc();
        }
    }
    return daten.get();
}

} // namespace

std::optional<std::vector<std::string_view>> Muster::suchen(std::string_view text) const {
    std::uint32_t gruppen = 0;
    pcre2_pattern_info(als_code(code_), PCRE2_INFO_CAPTURECOUNT, &gruppen);
    pcre2_match_data* const daten = trefferdaten(gruppen + 1);
    const int ergebnis =
        pcre2_match(als_code(code_), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, daten, nullptr);
    if (ergebnis < 0) {
        return std::nullopt;
    }
    const PCRE2_SIZE* stellen = pcre2_get_ovector_pointer(daten);
    std::vector<std::string_view> treffer;
    treffer.reserve(gruppen);
    for (std::uint32_t g = 1; g <= gruppen; ++g) {
        const PCRE2_SIZE anfang = stellen[2 * g];
        const PCRE2_SIZE ende = stellen[2 * g + 1];
        treffer.push_back(anfang == PCRE2_UNSET ? std::string_view{} : text.substr(anfang, ende - anfang));
    }
    return treffer;
}

} // namespace tarvok
