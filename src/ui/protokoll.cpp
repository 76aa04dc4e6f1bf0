#include "ui/protokoll.hpp"

#include "platform/datei.hpp"
#include "platform/pfad_text.hpp"
#include "platform/system_fehler.hpp"
#include "platform/utf8.hpp"
#include "ui/protokoll_anhaengen.hpp"
#include "ui/protokoll_csv.hpp"

#include <utility>

namespace tarvok {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view PROTOKOLL_ORDNERNAME = "TARVOK-Selbsttest";
constexpr std::string_view CSV_DATEINAME = "tarvok_selbsttest.csv";

} // namespace

fs::path protokoll_ordner(const fs::path& dokumente) { return dokumente / PROTOKOLL_ORDNERNAME; }

fs::path csv_datei(const fs::path& protokoll_ordner) { return protokoll_ordner / CSV_DATEINAME; }

std::string geraetenummer_trimmen(std::string_view eingabe) { return utf8_trimmen(eingabe); }

ProtokollFehler::ProtokollFehler(int code, std::string meldung, const fs::path& pfad)
    : SystemFehler(code, std::move(meldung), pfad.empty() ? std::string() : ": '" + pfad_als_utf8(pfad) + "'") {}

void protokollzeile_anhaengen(const fs::path& datei, const TARVOKTest& test, std::string_view geraetenummer,
                              const Speicherzeit& zeit) {
    if (!test.abgeschlossen()) {
        throw std::logic_error("Nur ein bestandener Test wird ins Prüfprotokoll geschrieben.");
    }
    const std::string kopf = csv::kopfzeile();
    const std::string zeile = csv::datenzeile(test, geraetenummer_trimmen(geraetenummer), zeit);
    try {
        ganz_oder_gar_nicht_anhaengen(datei, {.dateianfang = csv::BYTE_ORDER_MARK,
                                              .kopf = kopf,
                                              .zeile = zeile,
                                              .zeilenende = csv::ZEILENENDE});
    } catch (const SystemFehler& fehler) {
        throw ProtokollFehler(fehler.code(), fehler.meldung(), datei);
    }
}

void protokollordner_anlegen(const fs::path& ordner) {
    try {
        os::ordner_anlegen(ordner);
    } catch (const SystemFehler& fehler) {
        throw ProtokollFehler(fehler.code(), fehler.meldung(), ordner);
    }
}

bool protokollordner_zeigen(const fs::path& ordner) {
    try {
        return os::ordner_anzeigen(ordner);
    } catch (const SystemFehler& fehler) {
        throw ProtokollFehler(fehler.code(), fehler.meldung(), ordner);
    }
}

} // namespace tarvok
