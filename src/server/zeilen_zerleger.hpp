#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvok {

// Cuts a connection's byte stream into lines. A line ends at the first CR or
// LF; the rest of a CR/LF run that is already buffered ends nothing more, so
// "a\r\n\n\rb\r" gives "a" and "b", while a run split across two chunks
// gives one further, empty line.
//
// Memory stays bounded: a line longer than MAX_ZEILE bytes is discarded up
// to its terminator (the connection lives on; no throttle command is that
// long), and a backlog of complete lines that could not be answered (the
// peer stopped reading) may not grow beyond MAX_ZEILE either.
class ZeilenZerleger {
public:
    static constexpr std::size_t MAX_ZEILE = 64 * 1024;

    // Adds received bytes; false when the unanswered backlog overflows and
    // the connection should end.
    bool anhaengen(std::string_view bytes);

    // The next complete line's bytes, without terminator.
    std::optional<std::string> naechste_zeile();

    std::size_t gepuffert() const { return puffer_.size() - anfang_; }

private:
    // Whether a complete line waits; remembers how far there is none.
    bool rueckstau();
    void terminatorlauf_entfernen();

    // Bytes before anfang_ are handled; they are dropped at the next append,
    // so cutting many short lines from one chunk copies nothing.
    std::string puffer_;
    std::size_t anfang_ = 0;
    // The first durchsucht_ bytes from anfang_ hold no terminator, so each
    // byte is searched once however long its line grows.
    std::size_t durchsucht_ = 0;
    bool verwerfen_ = false; // inside an over-long line, waiting for its end
};

} // namespace tarvok
