#include "diagnose/diagnose.hpp"

#include "diagnose/bausatzzeile.hpp"

#include <algorithm>

namespace tarvok {

Diagnose::Diagnose(Uhr uhr) : uhr_(std::move(uhr)) {}

// Each kind the diagnosis reads has its branch here; the others change
// nothing it says.
void Diagnose::aufnehmen(const Ereignis& e) {
    const std::string& art = e.art;
    if (ports_.aufnehmen(e)) {
        return;
    }
    if (art == ereignisart::SERVER_BEREIT || art == ereignisart::SERVER_ADRESSE_GEAENDERT) {
        pc_ip_ = e.adresse;
        if (art == ereignisart::SERVER_BEREIT && !ohne_geraet_seit_) {
            ohne_geraet_seit_ = uhr_();
        }
    } else if (art == ereignisart::TEST_GESTARTET) {
        test_ = e.test;
        ungespeichert_.reset();
    } else if (art == ereignisart::TEST_AKTUALISIERT || art == ereignisart::TEST_ERFOLGREICH ||
               art == ereignisart::TEST_UMGEZOGEN) {
        if (e.test) {
            test_ = e.test;
        }
    } else if (art == ereignisart::TEST_ZURUECKGESETZT) {
        test_.reset();
        ungespeichert_.reset();
        if (ohne_geraet_seit_) {
            ohne_geraet_seit_ = uhr_();
        }
    } else if (art == ereignisart::BEOBACHTUNGEN) {
        if (e.beobachtungen) {
            gesehen_ = *e.beobachtungen;
        }
    } else if (art == ereignisart::FIREWALL_BEFUND) {
        if (e.firewall) {
            firewall_ = *e.firewall;
        }
    }
}

void Diagnose::serverfehler_gezeigt() { fehler_ = true; }

void Diagnose::nicht_gespeichert(Ungespeichert grund) { ungespeichert_ = std::move(grund); }

void Diagnose::gespeichert() { ungespeichert_.reset(); }

bool Diagnose::kit_verbunden() const { return test_ && geraet_verbunden(gesehen_, test_->ip); }

Diagnoseanzeige Diagnose::berechnen(double jetzt) const {
    Diagnoseanzeige neu;
    if (!ohne_geraet_seit_) {
        return neu;
    }
    const double ruhe_bis = *ohne_geraet_seit_ + RUHEZEIT;
    const Serverlage lage{
        .fehler = fehler_,
        .firewall = firewall_,
        .geraet_ip = test_ ? std::optional(test_->ip) : std::nullopt,
        .ruhezeit_vorbei = jetzt >= ruhe_bis,
        .ungespeichert = ungespeichert_,
        .verlorene_ports = ports_.satz(),
    };
    neu.beobachtungen = beobachtungszeile(gesehen_, lage);
    if (test_) {
        neu.bausatz = bausatzzeile(gesehen_.bausatz, *test_, jetzt);
        neu.wieder_um = bausatzzeile_aendert_sich(gesehen_.bausatz, jetzt);
    } else if (jetzt < ruhe_bis) {
        neu.wieder_um = ruhe_bis;
    }
    return neu;
}

Diagnoseanzeige Diagnose::anzeige() {
    const double jetzt = uhr_();
    Diagnoseanzeige neu = berechnen(jetzt);
    const bool anders = neu.beobachtungen != gezeigt_.beobachtungen || neu.bausatz != gezeigt_.bausatz;
    if (anders && gezeigt_um_ && jetzt - *gezeigt_um_ < ZEILENABSTAND) {
        Diagnoseanzeige bisher = gezeigt_;
        bisher.wieder_um = *gezeigt_um_ + ZEILENABSTAND;
        return bisher;
    }
    if (anders) {
        gezeigt_um_ = jetzt;
    }
    gezeigt_ = neu;
    return neu;
}

Firewallfrage Diagnose::firewall_frage() const {
    Firewallfrage frage;
    if (pc_ip_) {
        frage.adressen.push_back(*pc_ip_);
    }
    for (const Ipv4Adresse a : gesehen_.schnittstellen) {
        if (std::ranges::find(frage.adressen, a) == frage.adressen.end()) {
            frage.adressen.push_back(a);
        }
    }
    frage.gefragt = ohne_geraet_seit_ && !fehler_ && !kit_verbunden();
    return frage;
}

} // namespace tarvok
