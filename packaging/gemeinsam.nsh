; What the installer (installer.nsi) and the uninstaller (deinstallation.nsi)
; of TARVOK-Selbsttest share: the names, the look, the version
; information but its description, the check for a running program and
; the firewall rules. Both are made by tools/windows_pakete.sh with the
; same -D values (see installer.nsi).

; 64-bit: the program is one, and a 32-bit installer would see the 32-bit
; "Program Files" and registry.
Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define PRODUKT "TARVOK-Selbsttest"
!define HERSTELLER "TARVOK"
!define PROGRAMM "tarvok-selbsttest.exe"
!define DEINSTALLATION "Deinstallieren.exe"
!define KURZANLEITUNG "Kurzanleitung.html"
!define APPS_SCHLUESSEL "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUKT}"
; Where "Installierte Apps" sends a user for help. A placeholder of the
; reserved .example domain until the maker names the real address: it can
; lead nobody to someone else's site.
!define SUPPORT_ADRESSE "https://www.tarvok.example/selbsttest"
; As the protocol folder is named in a German Windows' Explorer.
!define PROTOKOLLORDNER "Dokumente\${PRODUKT}"

Name "${PRODUKT} ${VERSION}"
BrandingText "${PRODUKT} ${VERSION}"
InstallDir "$PROGRAMFILES64\${PRODUKT}"
; Windows' version resource takes exactly four numbers.
VIProductVersion "${VERSION_VIERTEILIG}"
VIAddVersionKey /LANG=1031 "ProductName" "${PRODUKT}"
VIAddVersionKey /LANG=1031 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "CompanyName" "${HERSTELLER}"
VIAddVersionKey /LANG=1031 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "LegalCopyright" "© ${HERSTELLER}"

!define MUI_ICON "${SYMBOL}"
!define MUI_UNICON "${SYMBOL}"
; The details stay open, so that what was done (the firewall rules above
; all) can be read before the next page.
ShowInstDetails show
ShowUninstDetails show

; ProgrammBeendet (un.ProgrammBeendet in the uninstaller): returns once the
; installed program does not run, before anything is changed. A running
; program's exe cannot be opened for writing (Windows maps it), and an
; exe that is not running can, without its content or time changing; so
; nothing is changed to find out. Otherwise it asks to close the program
; and try again, or ends the whole run with nothing changed, with status 2
; (in silent mode at once).
; NetshZeile: netsh's status ($0) and output ($1) as one line, in $1, for
; the details.
!macro GEMEINSAME_FUNKTIONEN UN WAS
  Function ${UN}ProgrammBeendet
    Push $0
    erneut:
    ${If} ${FileExists} "$INSTDIR\${PROGRAMM}"
      ClearErrors
      FileOpen $0 "$INSTDIR\${PROGRAMM}" a
      ${If} ${Errors}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
          "${PRODUKT} läuft noch und muss vor der ${WAS} beendet werden.$\r$\n$\r$\nBitte das Programm beenden (mit „Programm beenden“ oder dem Schließen-Knopf des Fensters) und dann „Wiederholen“ wählen. „Abbrechen“ beendet die ${WAS}; es wurde nichts verändert." \
          /SD IDCANCEL IDRETRY erneut
        SetErrorLevel 2
        Quit
      ${EndIf}
      FileClose $0
    ${EndIf}
    Pop $0
  FunctionEnd

  Function ${UN}NetshZeile
    Push $2
    Push $3
    Push $4
    StrCpy $3 ""
    StrCpy $4 0
    zeichen:
      StrCpy $2 $1 1 $4
      StrCmp $2 "" fertig
      IntOp $4 $4 + 1
      StrCmp $2 "$\r" zeichen
      StrCmp $2 "$\n" 0 anhaengen
      ; A line break, and a run of them, becomes one space.
      StrCmp $3 "" zeichen
      StrCpy $2 $3 1 -1
      StrCmp $2 " " zeichen
      StrCpy $2 " "
      anhaengen:
      StrCpy $3 "$3$2"
      Goto zeichen
    fertig:
    StrCpy $2 $3 1 -1
    StrCmp $2 " " 0 +2
      StrCpy $3 $3 -1
    ${If} $3 == ""
      StrCpy $1 "netsh: $0"
    ${Else}
      StrCpy $1 "netsh: $0, „$3“"
    ${EndIf}
    Pop $4
    Pop $3
    Pop $2
  FunctionEnd
!macroend

; One inbound rule per port and protocol, for this program only, in every
; profile (domain, private, public) and from the local subnet only. Named
; after the program, port and protocol, so that deleting by name removes
; exactly the rule made here, and every copy of it. The path is quoted: it
; may hold spaces and umlauts. Each call leaves a German line with netsh's
; status and answer in the details, short enough for their width (what the
; rules let in the components page says). UN is "un." in the uninstaller.

; FIREWALL_LOESCHEN: netsh's status in $0, its answer in $1.
!macro FIREWALL_LOESCHEN UN PROTOKOLL PORT
  nsExec::ExecToStack /OEM '"$SYSDIR\netsh.exe" advfirewall firewall delete rule name="${PRODUKT} (${PROTOKOLL} ${PORT})"'
  Pop $0
  Pop $1
  Call ${UN}NetshZeile
!macroend

!macro FIREWALL_REGEL_ENTFERNEN PROTOKOLL PORT
  !insertmacro FIREWALL_LOESCHEN "un." ${PROTOKOLL} ${PORT}
  ${If} $0 == 0
    DetailPrint "Firewall-Regel „${PRODUKT} (${PROTOKOLL} ${PORT})“ entfernt ($1)."
  ${Else}
    DetailPrint "Firewall-Regel „${PRODUKT} (${PROTOKOLL} ${PORT})“ nicht entfernt ($1)."
  ${EndIf}
!macroend

!macro FIREWALL_REGEL PROTOKOLL PORT
  ; A rule left by an earlier installation (into this folder or another)
  ; would stay beside the new one.
  !insertmacro FIREWALL_LOESCHEN "" ${PROTOKOLL} ${PORT}
  StrCpy $2 "angelegt"
  ${If} $0 == 0
    StrCpy $2 "ersetzt"
  ${EndIf}
  nsExec::ExecToStack /OEM '"$SYSDIR\netsh.exe" advfirewall firewall add rule name="${PRODUKT} (${PROTOKOLL} ${PORT})" dir=in action=allow program="$INSTDIR\${PROGRAMM}" enable=yes profile=any remoteip=localsubnet protocol=${PROTOKOLL} localport=${PORT}'
  Pop $0
  Pop $1
  Call NetshZeile
  ${If} $0 == 0
    DetailPrint "Firewall-Regel „${PRODUKT} (${PROTOKOLL} ${PORT})“ $2 ($1)."
  ${Else}
    DetailPrint "Firewall-Regel „${PRODUKT} (${PROTOKOLL} ${PORT})“ konnte nicht angelegt werden ($1)."
  ${EndIf}
!macroend
