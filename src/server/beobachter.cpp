#include "server/beobachter.hpp"

#include <exception>
#include <memory>

namespace tarvok {

Beobachter::Beobachter(EreignisQueue& queue, Uhr uhr)
    : queue_(queue), uhr_(std::move(uhr)), zuletzt_gemeldet_(uhr_()) {}

template <class Zaehlen>
void Beobachter::zaehlen(Zaehlen&& in_zaehlung) noexcept {
    try {
        const std::lock_guard lock(sperre_);
        // First, so that a count cut short by a failure is still reported.
        geaendert_ = true;
        in_zaehlung(stand_.seit_start);
        in_zaehlung(stand_.seit_testbeginn);
    } catch (const std::exception&) {
        // No memory for one more sender's address: this one count is lost,
        // the thread that counts it goes on serving.
    }
}

void Beobachter::datagramm(Ipv4Adresse absender, Anmeldung::Art art) noexcept {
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

void Beobachter::verbindung(Ipv4Adresse absender) noexcept {
    zaehlen([&](Zaehlung& z) {
        ++z.verbindungen;
        z.verbindung_von.merken(absender);
    });
}

void Beobachter::begruessung() noexcept {
    zaehlen([](Zaehlung& z) { ++z.begruessungen; });
}

void Beobachter::uebernahme() noexcept {
    zaehlen([](Zaehlung& z) { ++z.uebernahmen; });
}

void Beobachter::fremde_aktionen(Ipv4Adresse absender, std::uint64_t anzahl) noexcept {
    zaehlen([&](Zaehlung& z) {
        z.fremde_aktionen += anzahl;
        z.fremde_von.merken(absender);
    });
}

void Beobachter::dnssd_anfrage(Ipv4Adresse absender) noexcept {
    zaehlen([&](Zaehlung& z) {
        ++z.dnssd_anfragen;
        z.anfrage_von.merken(absender);
    });
}

void Beobachter::dnssd_antwort() noexcept {
    zaehlen([](Zaehlung& z) { ++z.dnssd_antworten; });
}

void Beobachter::schnittstellen_gewaehlt(const std::vector<Ipv4Adresse>& adressen) noexcept {
    try {
        const std::lock_guard lock(sperre_);
        stand_.schnittstellen = adressen;
        geaendert_ = true;
    } catch (const std::exception&) {
        // Out of memory: the line keeps the old list, the responder goes on.
    }
}

void Beobachter::dienstname_gewaehlt(const std::string& label) noexcept {
    try {
        const std::lock_guard lock(sperre_);
        stand_.dienstname = label;
        geaendert_ = true;
    } catch (const std::exception&) {
        // Out of memory: the line keeps the old name, the responder goes on.
    }
}

void Beobachter::bausatz(const BausatzVerlauf& verlauf) noexcept {
    try {
        const std::lock_guard lock(sperre_);
        stand_.bausatz = verlauf;
        geaendert_ = true;
    } catch (const std::exception&) {
        // No memory for the copy: the line keeps the kit's last one.
    }
}

void Beobachter::neuer_testabschnitt() noexcept {
    try {
        const std::lock_guard lock(sperre_);
        stand_.seit_testbeginn = {};
        stand_.bausatz = {};
        geaendert_ = true;
    } catch (const std::exception&) {
        // Only the lock can fail here, and then the counts go on as they were.
    }
}

void Beobachter::melden_wenn_faellig() noexcept {
    try {
        const std::lock_guard lock(sperre_);
        const double jetzt = uhr_();
        if (!geaendert_ || jetzt - zuletzt_gemeldet_ < MELDEABSTAND) {
            return;
        }
        queue_.einreihen(
            {.art = ereignisart::BEOBACHTUNGEN, .beobachtungen = std::make_shared<const Beobachtungen>(stand_)});
        geaendert_ = false;
        zuletzt_gemeldet_ = jetzt;
    } catch (const std::exception&) {
        // No memory for the snapshot or its place in the queue: the change
        // is still marked, so a later call reports it.
    }
}

} // namespace tarvok
