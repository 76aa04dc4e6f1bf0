#include "platform/netz_fehler.hpp"

#include "platform/os_socket.hpp"

namespace tarvok {

NetzFehler::NetzFehler(int code, const std::string& text) : std::runtime_error(text), code_(code) {}

NetzFehler NetzFehler::aus_code(int code) {
    return NetzFehler(code, os::fehlertext(code));
}

Zeitueberschreitung::Zeitueberschreitung() : NetzFehler(0, "timed out") {}

Ueberlastung::Ueberlastung(int code) : NetzFehler(NetzFehler::aus_code(code)) {}

} // namespace tarvok
