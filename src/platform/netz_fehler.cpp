#include "platform/netz_fehler.hpp"

#include "platform/system_fehler.hpp"

namespace tarvok {

NetzFehler::NetzFehler(int code, const std::string& text) : std::runtime_error(text), code_(code) {}

NetzFehler NetzFehler::aus_code(int code) {
    return NetzFehler(code, os::fehlernummer_text(code) + " " + os::systemmeldung(code));
}

Zeitueberschreitung::Zeitueberschreitung() : NetzFehler(0, "timed out") {}

Ueberlastung::Ueberlastung(int code) : NetzFehler(NetzFehler::aus_code(code)) {}

AdresseBelegt::AdresseBelegt(int code) : NetzFehler(NetzFehler::aus_code(code)) {}

} // namespace tarvok
