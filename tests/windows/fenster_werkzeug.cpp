// What the tests of the real program under wine do to its windows as
// Windows and its user would, from inside the same wine session:
//
//   fenster_werkzeug warten TEXT SEKUNDEN    waits for a visible top-level
//                                            window whose title holds TEXT;
//                                            prints its title
//   fenster_werkzeug box TITEL SEKUNDEN [KNOPF]
//                                            waits for a system dialog box
//                                            (MessageBox) titled TITEL,
//                                            prints its texts, presses OK
//                                            (or KNOPF: wiederholen,
//                                            abbrechen; keiner leaves it)
//   fenster_werkzeug inhalt TEXT             prints what the window shows:
//                                            its texts, buttons ("[x] " or
//                                            "[ ] " before a check box's),
//                                            and the lines of its lists
//   fenster_werkzeug klicken TEXT KNOPF      clicks the window's button
//                                            labelled KNOPF ("&" left out)
//   fenster_werkzeug schliessen TEXT         the title bar's close button:
//                                            WM_CLOSE
//   fenster_werkzeug tasten TEXT TASTE...    types keys into the window
//                                            (tab, space, enter, escape)
//   fenster_werkzeug halten                  holds the session's desktop
//                                            until ended; prints "bereit"
//                                            once it does
//
// TEXT "=TITEL" names the window whose title is TITEL. Texts are UTF-8 on
// the command line and in the output; exit status 0 on success, 1 when the
// window did not come, 2 on wrong use.

#include "platform/windows_kopf.hpp"
#include "platform/windows_text.hpp"

#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using tarvok::os::breit_aus_utf8;
using tarvok::os::utf8_aus_breit;

std::wstring fenstertext(HWND fenster) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(fenster)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(fenster, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring klasse(HWND fenster) {
    wchar_t name[256] = {};
    ::GetClassNameW(fenster, name, 256);
    return name;
}

struct Suche {
    std::wstring text;
    bool genau;
    bool nur_dialog;
    HWND gefunden = nullptr;
};

BOOL CALLBACK pruefen(HWND fenster, LPARAM daten) {
    auto& suche = *reinterpret_cast<Suche*>(daten);
    // A box holds no dialog of its own, the window of an installer (whose
    // title its boxes share) holds its page.
    if (!::IsWindowVisible(fenster) ||
        (suche.nur_dialog &&
         (klasse(fenster) != L"#32770" || ::FindWindowExW(fenster, nullptr, L"#32770", nullptr) != nullptr))) {
        return TRUE;
    }
    const std::wstring titel = fenstertext(fenster);
    if (suche.genau ? titel == suche.text : titel.find(suche.text) != std::wstring::npos) {
        suche.gefunden = fenster;
        return FALSE;
    }
    return TRUE;
}

HWND suchen(const std::string& text, bool genau, bool nur_dialog, double sekunden) {
    const auto ende = std::chrono::steady_clock::now() + std::chrono::duration<double>(sekunden);
    do {
        Suche suche{breit_aus_utf8(text), genau, nur_dialog};
        ::EnumWindows(pruefen, reinterpret_cast<LPARAM>(&suche));
        if (suche.gefunden != nullptr) {
            return suche.gefunden;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < ende);
    return nullptr;
}

void ausgeben(const std::wstring& zeile) {
    const std::string utf8 = utf8_aus_breit(zeile) + "\n";
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
}

BOOL CALLBACK text_ausgeben(HWND kind, LPARAM) {
    if (klasse(kind) == L"Static" && ::GetWindowTextLengthW(kind) > 0) {
        ausgeben(fenstertext(kind));
    }
    return TRUE;
}

int box(const std::string& titel, double sekunden, const std::string& knopf) {
    const std::map<std::string, int> knoepfe{
        {"ok", IDOK}, {"wiederholen", IDRETRY}, {"abbrechen", IDCANCEL}, {"keiner", 0}};
    const auto gewaehlt = knoepfe.find(knopf);
    if (gewaehlt == knoepfe.end()) {
        return 2;
    }
    HWND box = suchen(titel, true, true, sekunden);
    if (box == nullptr) {
        return 1;
    }
    ::EnumChildWindows(box, text_ausgeben, 0);
    if (gewaehlt->second != 0) {
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(gewaehlt->second, BN_CLICKED), 0);
    }
    return 0;
}

// The lines of a list view in another process: its messages carry
// pointers, so the item and its text live in that process's memory.
void listenzeilen_ausgeben(HWND liste) {
    DWORD prozess_id = 0;
    ::GetWindowThreadProcessId(liste, &prozess_id);
    HANDLE prozess = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, prozess_id);
    if (prozess == nullptr) {
        return;
    }
    constexpr int zeichen = 2048;
    auto* fern = static_cast<char*>(
        ::VirtualAllocEx(prozess, nullptr, sizeof(LVITEMW) + zeichen * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE));
    if (fern != nullptr) {
        const auto zeilen = static_cast<int>(::SendMessageW(liste, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < zeilen; ++i) {
            LVITEMW eintrag{};
            eintrag.mask = LVIF_TEXT;
            eintrag.pszText = reinterpret_cast<wchar_t*>(fern + sizeof(LVITEMW));
            eintrag.cchTextMax = zeichen;
            std::wstring text(zeichen, L'\0');
            if (::WriteProcessMemory(prozess, fern, &eintrag, sizeof eintrag, nullptr) &&
                ::SendMessageW(liste, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(fern)) >= 0 &&
                ::ReadProcessMemory(prozess, eintrag.pszText, text.data(), zeichen * sizeof(wchar_t), nullptr)) {
                text.resize(text.find(L'\0'));
                ausgeben(text);
            }
        }
        ::VirtualFreeEx(prozess, fern, 0, MEM_RELEASE);
    }
    ::CloseHandle(prozess);
}

BOOL CALLBACK inhalt_ausgeben(HWND kind, LPARAM) {
    if (!::IsWindowVisible(kind)) {
        return TRUE;
    }
    const std::wstring art = klasse(kind);
    if (art == WC_LISTVIEWW) {
        listenzeilen_ausgeben(kind);
    } else if (art == L"Button" && (::GetWindowLongW(kind, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
        const bool an = ::SendMessageW(kind, BM_GETCHECK, 0, 0) == BST_CHECKED;
        ausgeben((an ? L"[x] " : L"[ ] ") + fenstertext(kind));
    } else if (art == L"Static" && (::GetWindowLongW(kind, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        // A picture: its "text" names a resource.
    } else if ((art == L"Static" || art == L"Button") && ::GetWindowTextLengthW(kind) > 0) {
        ausgeben(fenstertext(kind));
    }
    return TRUE;
}

std::wstring ohne_kuerzel(std::wstring text) {
    std::erase(text, L'&');
    return text;
}

struct Knopfsuche {
    std::wstring beschriftung;
    HWND gefunden = nullptr;
};

BOOL CALLBACK knopf_pruefen(HWND kind, LPARAM daten) {
    auto& suche = *reinterpret_cast<Knopfsuche*>(daten);
    if (klasse(kind) == L"Button" && ::IsWindowVisible(kind) && ::IsWindowEnabled(kind) &&
        ohne_kuerzel(fenstertext(kind)) == suche.beschriftung) {
        suche.gefunden = kind;
        return FALSE;
    }
    return TRUE;
}

// As a click does it: the button's command to its dialog, posted, so that
// a box the click opens does not hold this tool up.
int klicken(HWND fenster, const std::string& beschriftung) {
    Knopfsuche suche{breit_aus_utf8(beschriftung)};
    ::EnumChildWindows(fenster, knopf_pruefen, reinterpret_cast<LPARAM>(&suche));
    if (suche.gefunden == nullptr) {
        return 1;
    }
    const int kennung = ::GetDlgCtrlID(suche.gefunden);
    return ::PostMessageW(::GetParent(suche.gefunden), WM_COMMAND, MAKEWPARAM(kennung, BN_CLICKED),
                          reinterpret_cast<LPARAM>(suche.gefunden))
               ? 0
               : 1;
}

int tasten(HWND fenster, const std::vector<std::string>& namen) {
    const std::map<std::string, WORD> tasten{
        {"tab", VK_TAB}, {"space", VK_SPACE}, {"enter", VK_RETURN}, {"escape", VK_ESCAPE}};
    ::SetForegroundWindow(fenster);
    for (const std::string& name : namen) {
        const auto taste = tasten.find(name);
        if (taste == tasten.end()) {
            return 2;
        }
        INPUT eingaben[2] = {};
        eingaben[0].type = INPUT_KEYBOARD;
        eingaben[0].ki.wVk = taste->second;
        eingaben[1] = eingaben[0];
        eingaben[1].ki.dwFlags = KEYEVENTF_KEYUP;
        ::SendInput(2, eingaben, sizeof(INPUT));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

// A window named as on the command line: by a part of its title, or by
// its whole title after "=".
HWND warten(const std::string& text, double sekunden) {
    const bool genau = text.starts_with('=');
    return suchen(genau ? text.substr(1) : text, genau, false, sekunden);
}

// wine ends the desktop's process (explorer.exe /desktop) a second after
// the last program on the desktop has gone, and the next program that
// makes a window starts it again, as its own child with that program's
// standard output: which then stays open after the program has ended,
// until the desktop is idle again, and whoever reads it waits so long.
// A window of this process's own keeps the desktop in use.
int halten() {
    HWND fenster = ::CreateWindowExW(0, L"Static", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (fenster == nullptr) {
        return 1;
    }
    ausgeben(L"bereit");
    MSG nachricht;
    while (::GetMessageW(&nachricht, nullptr, 0, 0) > 0) {
        ::DispatchMessageW(&nachricht);
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(utf8_aus_breit(argv[i]));
    }
    if (args.size() >= 3 && args[0] == "warten") {
        HWND fenster = warten(args[1], std::stod(args[2]));
        if (fenster == nullptr) {
            return 1;
        }
        ausgeben(fenstertext(fenster));
        return 0;
    }
    if ((args.size() == 3 || args.size() == 4) && args[0] == "box") {
        return box(args[1], std::stod(args[2]), args.size() == 4 ? args[3] : "ok");
    }
    if (args.size() >= 2 && (args[0] == "schliessen" || args[0] == "tasten" || args[0] == "inhalt" ||
                             (args[0] == "klicken" && args.size() == 3))) {
        HWND fenster = warten(args[1], 5);
        if (fenster == nullptr) {
            return 1;
        }
        if (args[0] == "schliessen") {
            return ::PostMessageW(fenster, WM_CLOSE, 0, 0) ? 0 : 1;
        }
        if (args[0] == "inhalt") {
            ::EnumChildWindows(fenster, inhalt_ausgeben, 0);
            return 0;
        }
        if (args[0] == "klicken") {
            return klicken(fenster, args[2]);
        }
        return tasten(fenster, std::vector<std::string>(args.begin() + 2, args.end()));
    }
    if (args.size() == 1 && args[0] == "halten") {
        return halten();
    }
    std::fputs("usage: fenster_werkzeug warten|box|schliessen|tasten|inhalt|klicken|halten ...\n", stderr);
    return 2;
}
