#include "platform/programmpfad_win32.hpp"

#include "platform/windows_kopf.hpp"

#include <optional>

namespace tarvok::os {

namespace {

// This program's exe, as Windows names it.
std::wstring eigener_pfad() {
    std::wstring pfad(MAX_PATH, L'\0');
    for (;;) {
        const DWORD laenge = ::GetModuleFileNameW(nullptr, pfad.data(), static_cast<DWORD>(pfad.size()));
        if (laenge == 0) {
            return {};
        }
        if (laenge < pfad.size()) {
            pfad.resize(laenge);
            return pfad;
        }
        pfad.resize(pfad.size() * 2);
    }
}

std::wstring umgebung_eingesetzt(std::wstring_view text) {
    const std::wstring eingabe(text);
    const DWORD noetig = ::ExpandEnvironmentStringsW(eingabe.c_str(), nullptr, 0);
    if (noetig == 0) {
        return eingabe;
    }
    std::wstring ergebnis(noetig, L'\0');
    const DWORD laenge = ::ExpandEnvironmentStringsW(eingabe.c_str(), ergebnis.data(), noetig);
    if (laenge == 0 || laenge > noetig) {
        return eingabe;
    }
    ergebnis.resize(laenge - 1); // without the terminating zero
    return ergebnis;
}

bool gleich_ohne_gross_klein(std::wstring_view a, std::wstring_view b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

std::wstring_view dateiname(std::wstring_view pfad) {
    const std::size_t trenner = pfad.find_last_of(L"\\/:");
    return trenner == std::wstring_view::npos ? pfad : pfad.substr(trenner + 1);
}

// "C:\..." or "\\server\share\...". A relative path would be opened from
// this program's current folder, which means nothing to the firewall.
bool vollstaendig(std::wstring_view pfad) {
    if (pfad.starts_with(L"\\\\")) {
        return true;
    }
    const wchar_t buchstabe = pfad.empty() ? L'\0' : static_cast<wchar_t>(pfad[0] | 0x20);
    return pfad.size() >= 3 && buchstabe >= L'a' && buchstabe <= L'z' && pfad[1] == L':' && pfad[2] == L'\\';
}

using Dateikennung = Programmvergleich::Dateikennung;

std::optional<Dateikennung> kennung(const std::wstring& pfad) {
    // No access asked for: only the file's attributes are read, which
    // works also while the program runs and for a file others hold open.
    const HANDLE datei = ::CreateFileW(pfad.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (datei == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool gelesen = ::GetFileInformationByHandle(datei, &info) != FALSE;
    ::CloseHandle(datei);
    if (!gelesen) {
        return std::nullopt;
    }
    return Dateikennung{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// The long form of a path, for its file name: a program started by its
// short name (TARVOK~1.EXE) is still the one its rules name in full.
std::wstring langer_pfad(const std::wstring& pfad) {
    const DWORD noetig = ::GetLongPathNameW(pfad.c_str(), nullptr, 0);
    if (noetig == 0) {
        return pfad;
    }
    std::wstring lang(noetig, L'\0');
    const DWORD laenge = ::GetLongPathNameW(pfad.c_str(), lang.data(), noetig);
    if (laenge == 0 || laenge >= noetig) {
        return pfad;
    }
    lang.resize(laenge);
    return lang;
}

} // namespace

Programmvergleich::Programmvergleich() : eigenes_(langer_pfad(eigener_pfad())) {}

RegelProgramm Programmvergleich::pruefen(std::wstring_view anwendung) {
    if (anwendung.empty()) {
        return RegelProgramm::alle;
    }
    if (eigenes_.empty()) {
        return RegelProgramm::anderes;
    }
    const std::wstring pfad = umgebung_eingesetzt(anwendung);
    if (gleich_ohne_gross_klein(pfad, eigenes_)) {
        return RegelProgramm::dieses;
    }
    // Only a path that may name the same file is looked at on the disk:
    // one of the same file name, or one in the short form. So a reading
    // of a thousand rules opens a file for few of them.
    const std::wstring_view name = dateiname(pfad);
    if ((!gleich_ohne_gross_klein(name, dateiname(eigenes_)) && name.find(L'~') == std::wstring_view::npos) ||
        !vollstaendig(pfad)) {
        return RegelProgramm::anderes;
    }
    if (!eigene_kennung_gelesen_) {
        eigene_kennung_ = kennung(eigenes_);
        eigene_kennung_gelesen_ = true;
    }
    const std::optional<Dateikennung> andere = kennung(pfad);
    return eigene_kennung_ && andere == eigene_kennung_ ? RegelProgramm::dieses : RegelProgramm::anderes;
}

} // namespace tarvok::os
