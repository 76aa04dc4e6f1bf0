#include "server/beobachter.hpp"

#include <memory>

namespace tarvok {

Beobachter::Beobachter(EreignisQueue& queue, Uhr uhr)
    : queue_(queue), uhr_(std::move(uhr)), zuletzt_gemeldet_(uhr_()) {}

template <class Zaehlen>
void Beobachter::zaehlen(Zaehlen&& in_zaehlung) {
    const std::lock_guard lock(sperre_);
    in_zaehlung(stand_.seit_start);
    in_zaehlung(stand_.seit_testbeginn);
    geaendert_ = true;
}

void Beobachter::datagramm(const std::string& absender, Anmeldung::Art art) {
    zaehlen([&](Zaehlung& z) {
        switch (art) {
        case Anmeldung::Art::gueltig:
            ++z.anmeldungen;
            z.anmeldung_von.merken(absender);
            return;
        case Anmeldung::Art::ohne_mac:
            ++z.ohne_mac;
            break;
        case Anmeldung::Art::ohne_produktwort:
            ++z.ohne_produktwort;
            break;
        }
        z.unbrauchbar_von.merken(absender);
    });
}

void Beobachter::verbindung(const std::string& absender) {
    zaehlen([&](Zaehlung& z) {
        ++z.verbindungen;
        z.verbindung_von.merken(absender);
    });
}

void Beobachter::begruessung() {
    zaehlen([](Zaehlung& z) { ++z.begruessungen; });
}

void Beobachter::uebernahme() {
    zaehlen([](Zaehlung& z) { ++z.uebernahmen; });
}

void Beobachter::fremde_aktionen(const std::string& absender, std::uint64_t anzahl) {
    zaehlen([&](Zaehlung& z) {
        z.fremde_aktionen += anzahl;
        z.fremde_von.merken(absender);
    });
}

void Beobachter::dnssd_anfrage(const std::string& absender) {
    zaehlen([&](Zaehlung& z) {
        ++z.dnssd_anfragen;
        z.anfrage_von.merken(absender);
    });
}

void Beobachter::dnssd_antwort() {
    zaehlen([](Zaehlung& z) { ++z.dnssd_antworten; });
}

void Beobachter::schnittstellen_gewaehlt(const std::vector<std::string>& adressen) {
    const std::lock_guard lock(sperre_);
    stand_.schnittstellen = adressen;
    geaendert_ = true;
}

void Beobachter::dienstname_gewaehlt(const std::string& label) {
    const std::lock_guard lock(sperre_);
    stand_.dienstname = label;
    geaendert_ = true;
}

void Beobachter::neuer_testabschnitt() {
    const std::lock_guard lock(sperre_);
    stand_.seit_testbeginn = {};
    geaendert_ = true;
}

void Beobachter::melden_wenn_faellig() {
    const std::lock_guard lock(sperre_);
    const double jetzt = uhr_();
    if (!geaendert_ || jetzt - zuletzt_gemeldet_ < MELDEABSTAND) {
        return;
    }
    queue_.einreihen({.art = ereignisart::BEOBACHTUNGEN, .beobachtungen = std::make_shared<const Beobachtungen>(stand_)});
    geaendert_ = false;
    zuletzt_gemeldet_ = jetzt;
}

} // namespace tarvok
