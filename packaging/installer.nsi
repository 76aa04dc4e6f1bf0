; The installer of TARVOK-Selbsttest for 64-bit Windows, made from the
; program folder of the cross build by tools/windows_pakete.sh:
;
;   makensis -INPUTCHARSET UTF8 -DVERSION=<version> -DVERSION_VIERTEILIG=<a.b.c.d>
;            -DWITHROTTLE_PORT=<tcp> -DUDP_PORT=<udp> -DMDNS_PORT=<udp>
;            -DSYMBOL=<program.ico> -DPROGRAMMORDNER=<folder>
;            -DDATEILISTE=<dateien.nsh> -DAUSGABE=<setup.exe>
;            [-DSIGNIEREN=<command that signs the file named last>] installer.nsi
;
; The version and the ports come from the build (the top-level
; CMakeLists.txt is their one home), the icon is the program's own.
;
; It installs the program folder under "Program Files", a Start-menu entry
; (a desktop one if the user ticks it, or with /DESKTOP on the command
; line), the entry in "Apps & Features" with the uninstaller, and inbound
; firewall rules for the program's three ports, so that a kit in the PC's
; WLAN finds the station without the user allowing anything. Windows puts
; a newly joined WLAN in the public profile unless told otherwise, so the
; rules hold in every profile; they let in only the PC's own subnet, where
; the kit is. The uninstaller removes exactly these again, and nothing
; while the program still runs. /S installs and uninstalls silently,
; /D=<folder> (last, unquoted) chooses the folder.

; A 64-bit installer: the program is one, and a 32-bit installer would see
; the 32-bit "Program Files" and registry.
Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

!define PRODUKT "TARVOK-Selbsttest"
!define HERSTELLER "TARVOK"
!define PROGRAMM "tarvok-selbsttest.exe"
!define DEINSTALLATION "Deinstallieren.exe"
!define APPS_SCHLUESSEL "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUKT}"

; A maker with a code-signing certificate signs the uninstaller as makensis
; writes it, before it goes into the installer, and then the installer.
!ifdef SIGNIEREN
  !uninstfinalize '"${SIGNIEREN}" "%1"' = 0
  !finalize '"${SIGNIEREN}" "%1"' = 0
!endif

Name "${PRODUKT} ${VERSION}"
OutFile "${AUSGABE}"
InstallDir "$PROGRAMFILES64\${PRODUKT}"
InstallDirRegKey HKLM "${APPS_SCHLUESSEL}" "InstallLocation"
BrandingText "${PRODUKT} ${VERSION}"
; Windows' version resource takes exactly four numbers.
VIProductVersion "${VERSION_VIERTEILIG}"
VIAddVersionKey /LANG=1031 "ProductName" "${PRODUKT}"
VIAddVersionKey /LANG=1031 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "CompanyName" "${HERSTELLER}"
VIAddVersionKey /LANG=1031 "FileDescription" "${PRODUKT} ${VERSION} Installation"
VIAddVersionKey /LANG=1031 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "LegalCopyright" "${HERSTELLER}"

; No "start the program now" on the last page: the installer runs with
; administrator rights, and a program started from it would write its
; protocol into the administrator's documents, not the user's.
!define MUI_ABORTWARNING
!define MUI_ICON "${SYMBOL}"
!define MUI_UNICON "${SYMBOL}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

; One inbound rule per port and protocol, for this program only, in every
; profile (domain, private, public) and from the local subnet only. Named
; after the program, port and protocol, so that deleting by name removes
; exactly the rule made here, and every copy of it. The path is quoted: it
; may hold spaces and umlauts.
!macro FIREWALL_REGEL_ENTFERNEN PROTOKOLL PORT
  nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall delete rule name="${PRODUKT} (${PROTOKOLL} ${PORT})"'
  Pop $0
!macroend

!macro FIREWALL_REGEL PROTOKOLL PORT
  ; A rule left by an earlier installation (into this folder or another)
  ; would stay beside the new one.
  !insertmacro FIREWALL_REGEL_ENTFERNEN ${PROTOKOLL} ${PORT}
  nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall add rule name="${PRODUKT} (${PROTOKOLL} ${PORT})" dir=in action=allow program="$INSTDIR\${PROGRAMM}" enable=yes profile=any remoteip=localsubnet protocol=${PROTOKOLL} localport=${PORT}'
  Pop $0
  ${If} $0 != 0
    DetailPrint "Die Firewall-Regel für ${PROTOKOLL} ${PORT} konnte nicht angelegt werden ($0)."
  ${EndIf}
!macroend

Section "${PRODUKT}" AbschnittProgramm
  SectionIn RO
  SetOutPath "$INSTDIR"
  File /r "${PROGRAMMORDNER}/*"
  WriteUninstaller "$INSTDIR\${DEINSTALLATION}"
  CreateShortcut "$SMPROGRAMS\${PRODUKT}.lnk" "$INSTDIR\${PROGRAMM}" "" "$INSTDIR\${PROGRAMM}" 0

  WriteRegStr HKLM "${APPS_SCHLUESSEL}" "DisplayName" "${PRODUKT}"
  WriteRegStr HKLM "${APPS_SCHLUESSEL}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${APPS_SCHLUESSEL}" "Publisher" "${HERSTELLER}"
  WriteRegStr HKLM "${APPS_SCHLUESSEL}" "DisplayIcon" "$INSTDIR\${PROGRAMM},0"
  WriteRegStr HKLM "${APPS_SCHLUESSEL}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${APPS_SCHLUESSEL}" "UninstallString" '"$INSTDIR\${DEINSTALLATION}"'
  WriteRegStr HKLM "${APPS_SCHLUESSEL}" "QuietUninstallString" '"$INSTDIR\${DEINSTALLATION}" /S'
  WriteRegDWORD HKLM "${APPS_SCHLUESSEL}" "NoModify" 1
  WriteRegDWORD HKLM "${APPS_SCHLUESSEL}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${APPS_SCHLUESSEL}" "EstimatedSize" "$0"

  !insertmacro FIREWALL_REGEL TCP ${WITHROTTLE_PORT}
  !insertmacro FIREWALL_REGEL UDP ${UDP_PORT}
  !insertmacro FIREWALL_REGEL UDP ${MDNS_PORT}
SectionEnd

Section /o "Verknüpfung auf dem Desktop" AbschnittDesktop
  CreateShortcut "$DESKTOP\${PRODUKT}.lnk" "$INSTDIR\${PROGRAMM}" "" "$INSTDIR\${PROGRAMM}" 0
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${AbschnittProgramm} "Das Programm, sein Eintrag im Startmenü und die Firewall-Regeln für TCP ${WITHROTTLE_PORT}, UDP ${UDP_PORT} und UDP ${MDNS_PORT} (in jedem Netzwerkprofil, nur aus dem eigenen Subnetz)."
  !insertmacro MUI_DESCRIPTION_TEXT ${AbschnittDesktop} "Eine Verknüpfung auf dem Desktop."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; For every user: the Start-menu and desktop entries, and the 64-bit view
; of the registry.
Function .onInit
  SetShellVarContext all
  SetRegView 64
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/DESKTOP" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${AbschnittDesktop}
  ${EndIf}
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Uninstall"
  ; A running program keeps its exe: removing the rest would leave it
  ; running in a folder nobody can uninstall any more, its entry and its
  ; firewall rules gone. So the exe goes first, and if it cannot, nothing.
  Delete "$INSTDIR\${PROGRAMM}"
  ${If} ${FileExists} "$INSTDIR\${PROGRAMM}"
    MessageBox MB_OK|MB_ICONEXCLAMATION "${PRODUKT} läuft noch. Bitte das Programm zuerst beenden und dann erneut deinstallieren." /SD IDOK
    Abort
  ${EndIf}
  !insertmacro FIREWALL_REGEL_ENTFERNEN TCP ${WITHROTTLE_PORT}
  !insertmacro FIREWALL_REGEL_ENTFERNEN UDP ${UDP_PORT}
  !insertmacro FIREWALL_REGEL_ENTFERNEN UDP ${MDNS_PORT}
  Delete "$SMPROGRAMS\${PRODUKT}.lnk"
  Delete "$DESKTOP\${PRODUKT}.lnk"
  ; Only the files installed, never a folder the user chose as a whole:
  ; the list is made from the program folder when the installer is built.
  ; The test protocols are in the user's documents and stay.
  !include "${DATEILISTE}"
  Delete "$INSTDIR\${DEINSTALLATION}"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${APPS_SCHLUESSEL}"
SectionEnd
