#include "platform/desktop.hpp"

#include "platform/system_fehler.hpp"

#include "platform/windows_kopf.hpp"
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <stdexcept>
#include <string>

namespace tarvok::os {

namespace {

std::wstring umgebungsvariable(const wchar_t* name) {
    const DWORD noetig = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (noetig == 0) {
        return {};
    }
    std::wstring wert(noetig, L'\0');
    const DWORD laenge = ::GetEnvironmentVariableW(name, wert.data(), noetig);
    wert.resize(laenge < noetig ? laenge : 0);
    return wert;
}

} // namespace

std::filesystem::path heimordner() {
    PWSTR profil = nullptr;
    std::filesystem::path ergebnis;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &profil)) && profil != nullptr) {
        ergebnis = profil;
    }
    ::CoTaskMemFree(profil);
    if (ergebnis.empty()) {
        ergebnis = umgebungsvariable(L"USERPROFILE");
    }
    if (ergebnis.empty()) {
        throw std::runtime_error("Das Benutzerverzeichnis konnte nicht ermittelt werden.");
    }
    return ergebnis;
}

bool ordner_anzeigen(const std::filesystem::path& ordner) {
    // The shell may hand the request to extensions that need COM on the
    // calling thread. The window's thread usually has it already (S_FALSE);
    // a thread in the other apartment model (RPC_E_CHANGED_MODE) keeps its
    // own and is not uninitialised here.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW auftrag{};
    auftrag.cbSize = sizeof auftrag;
    // The shell's own error dialog stays away: the window reports the error.
    auftrag.fMask = SEE_MASK_FLAG_NO_UI;
    auftrag.lpVerb = L"open";
    auftrag.lpFile = ordner.c_str();
    auftrag.nShow = SW_SHOWNORMAL;
    const BOOL geoeffnet = ::ShellExecuteExW(&auftrag);
    const DWORD fehler = geoeffnet ? ERROR_SUCCESS : ::GetLastError();
    if (SUCCEEDED(com)) {
        ::CoUninitialize();
    }
    if (!geoeffnet) {
        throw SystemFehler(static_cast<int>(fehler));
    }
    return true;
}

} // namespace tarvok::os
