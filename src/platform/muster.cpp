#include "platform/muster.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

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
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &gruppen_);
}

Muster::~Muster() { pcre2_code_free(als_code(code_)); }

namespace {

// Match data blocks for reuse: creating one for every match was a good part
// of the cost of evaluating a throttle's line. A match takes a block and
// gives it back; the pool holds as many as ever matched at once and frees
// them at exit. (Not a thread_local: with mingw's threads, a thread_local
// that has a destructor crashes the thread's exit.)
class Trefferpool {
public:
    // Enough for every pattern of ours; a pattern with more groups gets a
    // larger block.
    static constexpr std::uint32_t PAARE = 16;

    Trefferpool() = default;
    Trefferpool(const Trefferpool&) = delete;
    Trefferpool& operator=(const Trefferpool&) = delete;
    ~Trefferpool() {
        for (pcre2_match_data* d : frei_) {
            pcre2_match_data_free(d);
        }
    }

    pcre2_match_data* nehmen(std::uint32_t paare) {
        {
            const std::lock_guard lock(sperre_);
            if (!frei_.empty() && pcre2_get_ovector_count(frei_.back()) >= paare) {
                pcre2_match_data* d = frei_.back();
                frei_.pop_back();
                return d;
            }
        }
        pcre2_match_data* d = pcre2_match_data_create(std::max(paare, PAARE), nullptr);
        if (d == nullptr) {
            throw std::bad_alloc();
        }
        return d;
    }

    void zurueckgeben(pcre2_match_data* d) noexcept {
        try {
            const std::lock_guard lock(sperre_);
            frei_.push_back(d);
        } catch (...) {
            pcre2_match_data_free(d);
        }
    }

private:
    std::mutex sperre_; // guards frei_
    std::vector<pcre2_match_data*> frei_;
};

Trefferpool& trefferpool() {
    static Trefferpool pool;
    return pool;
}

// A block of the pool for the time of one match.
class Trefferdaten {
public:
    explicit Trefferdaten(std::uint32_t paare) : daten_(trefferpool().nehmen(paare)) {}
    ~Trefferdaten() { trefferpool().zurueckgeben(daten_); }
    Trefferdaten(const Trefferdaten&) = delete;
    Trefferdaten& operator=(const Trefferdaten&) = delete;
    pcre2_match_data* daten() const { return daten_; }

private:
    pcre2_match_data* daten_;
};

} // namespace

std::optional<std::vector<std::string_view>> Muster::suchen(std::string_view text) const {
    const Trefferdaten treffer_block(gruppen_ + 1);
    pcre2_match_data* const daten = treffer_block.daten();
    const int ergebnis =
        pcre2_match(als_code(code_), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, daten, nullptr);
    if (ergebnis < 0) {
        return std::nullopt;
    }
    const PCRE2_SIZE* stellen = pcre2_get_ovector_pointer(daten);
    std::vector<std::string_view> treffer;
    treffer.reserve(gruppen_);
    for (std::uint32_t g = 1; g <= gruppen_; ++g) {
        const PCRE2_SIZE anfang = stellen[2 * g];
        const PCRE2_SIZE ende = stellen[2 * g + 1];
        treffer.push_back(anfang == PCRE2_UNSET ? std::string_view{} : text.substr(anfang, ende - anfang));
    }
    return treffer;
}

} // namespace tarvok
