#pragma once

// The firewall stand-in for one test process, without touching the
// registry: the DLL's two class factories registered with
// CoRegisterClassObject, so that CoCreateInstance of NetFwPolicy2 and
// NetworkListManager from any thread of the multithreaded apartment finds
// them before the registry (wine 8 does so as Windows does). That is the
// way for a test of the Windows lane, whose tests share one wine prefix and
// run side by side: a registration in the prefix (HKCR\CLSID) would hand
// the stand-in to every other test too, and wine 8 ignores one in
// HKCU\Software\Classes.
//
//   ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);   // kept until the end
//   ::SetEnvironmentVariableW(L"TARVOK_ATTRAPPE_SZENARIO", L"Z:\\...\\szenario.txt");
//   HRESULT h = tarvok::attrappe::einsetzen(L"Z:\\...\\firewall_attrappe.dll");
//
// The scenario is read at the first DllGetClassObject, here; the thread
// that registered must stay in the apartment (its CoInitializeEx not undone)
// for the registration to hold. A build target links nothing for it: it
// needs the DLL built (add_dependencies on firewall_attrappe) and its path
// ($<TARGET_FILE:firewall_attrappe>, as Z: and that path under wine).

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#  define NOMINMAX
#endif
#include <windows.h>

#include <netfw.h>
#include <netlistmgr.h>
#include <objbase.h>

#include <string>

namespace tarvok::attrappe {

// S_OK once both classes are registered for this process; otherwise the
// failure (HRESULT_FROM_WIN32 of LoadLibrary's error for a DLL that does
// not load).
inline HRESULT einsetzen(const std::wstring& dll) {
    const HMODULE modul = ::LoadLibraryW(dll.c_str());
    if (modul == nullptr) {
        return HRESULT_FROM_WIN32(::GetLastError());
    }
    using Holen = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, LPVOID*);
    const auto holen = reinterpret_cast<Holen>(reinterpret_cast<void*>(::GetProcAddress(modul, "DllGetClassObject")));
    if (holen == nullptr) {
        return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    }
    for (const CLSID* klasse : {&__uuidof(NetFwPolicy2), &CLSID_NetworkListManager}) {
        IClassFactory* fabrik = nullptr;
        HRESULT h = holen(*klasse, IID_IClassFactory, reinterpret_cast<void**>(&fabrik));
        if (FAILED(h)) {
            return h;
        }
        // COM holds the factory from here on; the cookie is not needed, as
        // the registration lasts as long as the process.
        DWORD cookie = 0;
        h = ::CoRegisterClassObject(*klasse, fabrik, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
        fabrik->Release();
        if (FAILED(h)) {
            return h;
        }
    }
    return S_OK;
}

} // namespace tarvok::attrappe
