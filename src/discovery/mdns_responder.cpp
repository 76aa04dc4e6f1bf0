#include "discovery/mdns_responder.hpp"

#include <stdexcept>

// Placeholder until the responder lands; the start reports it as a failure.
namespace tarvok {

MdnsResponder::MdnsResponder() = default;
MdnsResponder::~MdnsResponder() = default;
void MdnsResponder::dienst_registrieren(const DienstBeschreibung&) {
    throw std::runtime_error("DNS-SD responder not built yet");
}
void MdnsResponder::dienst_zurueckziehen(const DienstBeschreibung&) noexcept {}
void MdnsResponder::schliessen() noexcept {}

} // namespace tarvok
