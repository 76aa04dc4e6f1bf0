#pragma once

#include "model/tarvok_test.hpp"
#include "model/throttle_aktion.hpp"

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvok {

// What the bound kit sent since its test began, as far as a builder needs
// it to find the fault in a kit whose item does not pass: a swapped or dead
// key, a speed knob that stops short, a direction key that sends one way
// only, a C + STOP too slow for the reset window. The evaluation keeps it
// beside the test record, from the same lines and under the same lock.
struct BausatzVerlauf {
    // Function numbers above the last of a WiThrottle throttle's 69 (F0 to
    // F68) are remembered as that one.
    static constexpr std::size_t FUNKTIONEN = 69;
    // Lines of the test shown as they came are cut to this many bytes.
    static constexpr std::size_t ZEILENLAENGE = 40;

    // The kit's last line that reports a key (or is one the test does not
    // use), and when it came (the monotonic clock's seconds).
    struct Zeile {
        Tastenaktion aktion{};
        std::string text{}; // only for one the test does not use: its start
        double zeit = 0;

        bool operator==(const Zeile&) const = default;
    };
    std::optional<Zeile> zuletzt{};

    // Functions switched on while `statt_fuer`, the first required function
    // not yet seen, was awaited: each once, in the order they came (so at
    // most FUNKTIONEN of them).
    std::optional<int> statt_fuer{};
    std::vector<int> statt{};

    std::optional<std::uint64_t> hoechste_fahrstufe{};
    // Since the speed first reached the target step.
    std::optional<std::uint64_t> niedrigste_nach_ziel{};

    bool vorwaerts = false; // an R1 came

    // C + STOP: a try is a run of off messages with no function switched on
    // in between (a key let go sends one off message after its on message);
    // the most of functions 0 to 27 switched off within one reset window
    // during the run, and which were missing then.
    int reset_lauf = 0;
    int reset_bestes = 0;
    std::bitset<28> reset_fehlend{};

    // Lines that neither report a key the test reads nor keep the dialogue
    // going (a query, a name, an acquisition).
    std::uint64_t unbenutzt = 0;

    // One evaluated action line: erwartet is the function awaited before
    // it was evaluated (erwartete_funktion), nachher the record after.
    void aktion(const Tastenaktion& a, std::string_view zeile, double jetzt, std::optional<int> erwartet,
                const TARVOKTest& nachher);
    // One line that is no action line; false if it changed nothing.
    bool andere_zeile(std::string_view zeile, double jetzt);

    bool operator==(const BausatzVerlauf&) const = default;
};

// The first required function not in the record, or nothing.
std::optional<int> erwartete_funktion(const TARVOKTest& test);

} // namespace tarvok
