#include "ui/protokoll_anhaengen.hpp"

#include "platform/datei.hpp"
#include "platform/system_fehler.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

namespace tarvok {

namespace fs = std::filesystem;

namespace {

// Puts the file back as it was before this append: a file the append created
// is removed, an existing one cut back to its former length. If that fails
// too there is nothing better to do; the caller reports the first error.
void zuruecknehmen(os::Datei& datei, const fs::path& pfad, std::uint64_t vorherige_laenge) noexcept {
    try {
        if (datei.offen()) {
            if (!datei.neu()) {
                datei.kuerzen(vorherige_laenge);
            }
            datei.schliessen();
        } else if (!datei.neu()) {
            os::datei_kuerzen(pfad, vorherige_laenge);
        }
    } catch (...) {
    }
    if (datei.neu()) {
        try {
            os::datei_entfernen(pfad);
        } catch (...) {
        }
    }
}

// Whether a row appended now starts on a line of its own. A file edited in
// a text editor or written by another tool may lack the line end after its
// last row; one with a bare LF or CR has its own, and one holding only the
// file's beginning (the byte-order mark) has no row to end.
bool endet_mit_zeilenende(const os::Datei& datei, std::string_view dateianfang) {
    const std::string ende = datei.ende_lesen(std::max<std::size_t>(dateianfang.size(), 1));
    return ende.empty() || ende.back() == '\n' || ende.back() == '\r' ||
           (ende == dateianfang && datei.laenge() == dateianfang.size());
}

} // namespace

// One write of the whole block, so that a failure can be undone completely:
// byte-order mark, header and row would otherwise be separate pieces of
// which some could remain.
void ganz_oder_gar_nicht_anhaengen(const fs::path& pfad, const Anhang& anhang) {
    // A new file appears with its header and first row at once: a program
    // killed while creating it would otherwise leave an empty file, which
    // the next row would take for one without a header.
    std::string neue_datei(anhang.dateianfang);
    neue_datei += anhang.kopf;
    neue_datei += anhang.zeile;
    if (os::datei_mit_inhalt_anlegen(pfad, neue_datei)) {
        return;
    }
    os::Datei datei = os::Datei::zum_anhaengen_oeffnen(pfad);
    const std::uint64_t vorherige_laenge = datei.neu() ? 0 : datei.laenge();
    std::string block;
    if (vorherige_laenge == 0) {
        block += anhang.dateianfang;
    } else if (!endet_mit_zeilenende(datei, anhang.dateianfang)) {
        // Part of the block, so that a failed write takes it back too.
        block += anhang.zeilenende;
    }
    if (datei.neu()) {
        block += anhang.kopf;
    }
    block += anhang.zeile;
    try {
        datei.anhaengen(block);
        datei.sichern();
        datei.schliessen();
    } catch (const SystemFehler&) {
        zuruecknehmen(datei, pfad, vorherige_laenge);
        throw;
    }
}

} // namespace tarvok
