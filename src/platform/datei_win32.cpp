#include "platform/datei.hpp"

#include "platform/system_fehler.hpp"

#include "platform/windows_kopf.hpp"

#include <algorithm>

namespace tarvok::os {

namespace {

[[noreturn]] void fehler_werfen() { throw SystemFehler(static_cast<int>(::GetLastError())); }

constexpr int OEFFNUNGSVERSUCHE = 3;

// Others may read the protocol while a row is written, but not write to it;
// a spreadsheet program that holds the file open for writing makes this
// open fail with a sharing violation, which is reported like any failure.
HANDLE oeffnen(const std::filesystem::path& pfad, DWORD art) {
    return ::CreateFileW(pfad.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, art,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

void kuerzen_auf(HANDLE h, std::uint64_t laenge) {
    LARGE_INTEGER stelle{};
    stelle.QuadPart = static_cast<LONGLONG>(laenge);
    if (!::SetFilePointerEx(h, stelle, nullptr, FILE_BEGIN) || !::SetEndOfFile(h)) {
        fehler_werfen();
    }
}

} // namespace

Datei Datei::zum_anhaengen_oeffnen(const std::filesystem::path& pfad) {
    for (int versuch = 1;; ++versuch) {
        HANDLE h = oeffnen(pfad, CREATE_NEW);
        if (h != INVALID_HANDLE_VALUE) {
            return Datei(h, true);
        }
        if (::GetLastError() != ERROR_FILE_EXISTS) {
            fehler_werfen();
        }
        h = oeffnen(pfad, OPEN_EXISTING);
        if (h != INVALID_HANDLE_VALUE) {
            return Datei(h, false);
        }
        if (::GetLastError() != ERROR_FILE_NOT_FOUND || versuch == OEFFNUNGSVERSUCHE) {
            fehler_werfen();
        }
    }
}

Datei::~Datei() {
    if (offen_) {
        ::CloseHandle(handle_);
    }
}

std::uint64_t Datei::laenge() const {
    LARGE_INTEGER groesse{};
    if (!::GetFileSizeEx(handle_, &groesse)) {
        fehler_werfen();
    }
    return static_cast<std::uint64_t>(groesse.QuadPart);
}

std::size_t Datei::lesen_bei(std::uint64_t stelle, char* ziel, std::size_t anzahl) const {
    OVERLAPPED ort{};
    ort.Offset = static_cast<DWORD>(stelle & 0xFFFFFFFFu);
    ort.OffsetHigh = static_cast<DWORD>(stelle >> 32);
    DWORD n = 0;
    if (!::ReadFile(handle_, ziel, static_cast<DWORD>(std::min<std::size_t>(anzahl, 0x40000000u)), &n, &ort)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) {
            return 0;
        }
        fehler_werfen();
    }
    return n;
}

void Datei::anhaengen(std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD stueck = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
        // Offset all ones: written at the end of the file, as with O_APPEND.
        OVERLAPPED ende{};
        ende.Offset = 0xFFFFFFFF;
        ende.OffsetHigh = 0xFFFFFFFF;
        DWORD geschrieben = 0;
        if (!::WriteFile(handle_, bytes.data(), stueck, &geschrieben, &ende)) {
            fehler_werfen();
        }
        if (geschrieben == 0) {
            throw SystemFehler(ERROR_DISK_FULL);
        }
        bytes.remove_prefix(geschrieben);
    }
}

void Datei::sichern() {
    if (!::FlushFileBuffers(handle_)) {
        fehler_werfen();
    }
}

void Datei::kuerzen(std::uint64_t laenge) { kuerzen_auf(handle_, laenge); }

void Datei::schliessen() {
    offen_ = false;
    if (!::CloseHandle(handle_)) {
        fehler_werfen();
    }
}

// Windows has no unnamed files: a named one beside it, moved to the name
// when complete. MoveFileExW without MOVEFILE_REPLACE_EXISTING fails when
// the name exists, so an existing protocol is never replaced.
bool datei_mit_inhalt_anlegen(const std::filesystem::path& pfad, std::string_view inhalt) {
    std::filesystem::path neu = pfad;
    neu += ".neu";
    ::DeleteFileW(neu.c_str()); // left by a killed run
    try {
        // Closed before the handler runs, so the file can be deleted there.
        Datei datei = Datei::zum_anhaengen_oeffnen(neu);
        datei.anhaengen(inhalt);
        datei.sichern();
        datei.schliessen();
    } catch (...) {
        ::DeleteFileW(neu.c_str());
        throw;
    }
    if (::MoveFileExW(neu.c_str(), pfad.c_str(), MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    const DWORD fehler = ::GetLastError();
    ::DeleteFileW(neu.c_str());
    if (fehler == ERROR_ALREADY_EXISTS || fehler == ERROR_FILE_EXISTS) {
        return false;
    }
    throw SystemFehler(static_cast<int>(fehler));
}

void datei_kuerzen(const std::filesystem::path& pfad, std::uint64_t laenge) {
    Datei datei = Datei::zum_anhaengen_oeffnen(pfad);
    datei.kuerzen(laenge);
    datei.schliessen();
}

void datei_entfernen(const std::filesystem::path& pfad) {
    if (!::DeleteFileW(pfad.c_str())) {
        fehler_werfen();
    }
}

// CreateDirectoryW makes one level; the parents are made first, from the
// top. Win32 calls throughout, so the error numbers are Win32 numbers like
// those of every other file call here.
void ordner_anlegen(const std::filesystem::path& ordner) {
    const DWORD attribute = ::GetFileAttributesW(ordner.c_str());
    if (attribute != INVALID_FILE_ATTRIBUTES && (attribute & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return;
    }
    const std::filesystem::path eltern = ordner.parent_path();
    if (!eltern.empty() && eltern != ordner) {
        ordner_anlegen(eltern);
    }
    if (!::CreateDirectoryW(ordner.c_str(), nullptr)) {
        const DWORD fehler = ::GetLastError();
        const DWORD jetzt = ::GetFileAttributesW(ordner.c_str());
        if (fehler == ERROR_ALREADY_EXISTS && jetzt != INVALID_FILE_ATTRIBUTES &&
            (jetzt & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return;
        }
        throw SystemFehler(static_cast<int>(fehler));
    }
}

// A spreadsheet program opens the file it shows without FILE_SHARE_WRITE
// (our open then fails with a sharing violation) or locks its bytes (a read
// or write in them fails with a lock violation).
bool von_anderem_programm_gesperrt(int code) noexcept {
    const auto fehler = static_cast<DWORD>(code);
    return fehler == ERROR_SHARING_VIOLATION || fehler == ERROR_LOCK_VIOLATION;
}

} // namespace tarvok::os
