; The installer of TARVOK-Selbsttest for 64-bit Windows, made from the
; program folder of the cross build by tools/windows_pakete.sh, after the
; uninstaller (deinstallation.nsi), which it installs as it was made:
;
;   makensis -INPUTCHARSET UTF8 -DVERSION=<version> -DVERSION_VIERTEILIG=<a.b.c.d>
;            -DWITHROTTLE_PORT=<tcp> -DUDP_PORT=<udp> -DMDNS_PORT=<udp>
;            -DSYMBOL=<program.ico> -DBILD=<164x314.bmp> -DPROGRAMMORDNER=<folder>
;            -DDEINSTALLATIONSPROGRAMM=<Deinstallieren.exe> -DGROESSE_KB=<n>
;            -DAUSGABE=<setup.exe> [-DSIGNIEREN=<command that signs the file named last>]
;            installer.nsi
;
; The version and the ports come from the build (the top-level
; CMakeLists.txt is their one home), the icon and the picture of the
; finish page from the program's icon, the size from the program folder.
;
; It installs the program folder (the program, its DLLs, the short guide
; and the licences) under "Program Files", Start-menu entries for the
; program and the guide (a desktop one if the user ticks it, or with
; /DESKTOP on the command line), the entry in "Installierte Apps" with the
; uninstaller, and inbound firewall rules for the program's three ports,
; so that a kit in the PC's WLAN finds the station without the user
; allowing anything. Windows puts a newly joined WLAN in the public profile
; unless told otherwise, so the rules hold in every profile; they let in
; only the PC's own subnet, where the kit is. Nothing is changed while the
; installed program runs. /S installs silently (and starts nothing),
; /D=<folder> (last, unquoted) chooses the folder.

!include "gemeinsam.nsh"
!include "FileFunc.nsh"
!include "Sections.nsh"

OutFile "${AUSGABE}"
InstallDirRegKey HKLM "${APPS_SCHLUESSEL}" "InstallLocation"
VIAddVersionKey /LANG=1031 "FileDescription" "${PRODUKT} ${VERSION} Installation"

; A maker with a code-signing certificate signs the setup.exe as makensis
; writes it (the uninstaller comes signed).
!ifdef SIGNIEREN
  !finalize '"${SIGNIEREN}" "%1"' = 0
!endif

!define BESCHREIBUNG "Funktionsprüfung für TARVOK-Bausätze"

!define MUI_ABORTWARNING
!define MUI_WELCOMEFINISHPAGE_BITMAP "${BILD}"
!insertmacro MUI_PAGE_DIRECTORY
; Three lines are all the page has room for.
!define MUI_COMPONENTSPAGE_TEXT_TOP "Damit der TARVOK im WLAN diesen PC findet, legt die Installation drei eingehende Firewall-Regeln nur für ${PRODUKT} an (TCP ${WITHROTTLE_PORT}, UDP ${UDP_PORT}, UDP ${MDNS_PORT}): in jedem Netzwerkprofil, nur aus dem eigenen Subnetz."
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_FINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_PAGE_INSTFILES
; Started by the shell, not by this installer: the installer runs with
; administrator rights, and a program it started itself would have them
; too and write its protocol into the administrator's documents. Explorer
; runs as the logged-in user.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "${PRODUKT} jetzt starten"
!define MUI_FINISHPAGE_RUN_FUNCTION ProgrammStarten
!define MUI_FINISHPAGE_SHOWREADME
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Kurzanleitung öffnen"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION KurzanleitungOeffnen
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_LANGUAGE "German"

!insertmacro GEMEINSAME_FUNKTIONEN "" "Installation"

Function ProgrammStarten
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\${PROGRAMM}"'
FunctionEnd

Function KurzanleitungOeffnen
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\${KURZANLEITUNG}"'
FunctionEnd

Section "${PRODUKT}" AbschnittProgramm
  SectionIn RO
  Call ProgrammBeendet
  SetOutPath "$INSTDIR"
  File /r "${PROGRAMMORDNER}/*"
  File "/oname=${DEINSTALLATION}" "${DEINSTALLATIONSPROGRAMM}"
  CreateShortcut "$SMPROGRAMS\${PRODUKT}.lnk" "$INSTDIR\${PROGRAMM}" "" "$INSTDIR\${PROGRAMM}" 0 "" "" "${BESCHREIBUNG}"
  CreateShortcut "$SMPROGRAMS\${PRODUKT} Kurzanleitung.lnk" "$INSTDIR\${KURZANLEITUNG}" "" "" 0 "" "" \
    "Der Test vom Einschalten des TARVOK bis zur gespeicherten Zeile, kurz erklärt"

  WriteRegStr HKLM "${APPS_SCHLUESSEL}" "DisplayName" "${PRODUKT}"
  WriteRegStr HKLM "${APPS_SCHLUESSEL}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${APPS_SCHLUESSEL}" "Publisher" "${HERSTELLER}"
  WriteRegStr HKLM "${APPS_SCHLUESSEL}" "DisplayIcon" "$INSTDIR\${PROGRAMM},0"
  WriteRegStr HKLM "${APPS_SCHLUESSEL}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${APPS_SCHLUESSEL}" "UninstallString" '"$INSTDIR\${DEINSTALLATION}"'
  WriteRegStr HKLM "${APPS_SCHLUESSEL}" "QuietUninstallString" '"$INSTDIR\${DEINSTALLATION}" /S'
  WriteRegStr HKLM "${APPS_SCHLUESSEL}" "URLInfoAbout" "${SUPPORT_ADRESSE}"
  WriteRegStr HKLM "${APPS_SCHLUESSEL}" "HelpLink" "${SUPPORT_ADRESSE}"
  WriteRegDWORD HKLM "${APPS_SCHLUESSEL}" "NoModify" 1
  WriteRegDWORD HKLM "${APPS_SCHLUESSEL}" "NoRepair" 1
  WriteRegDWORD HKLM "${APPS_SCHLUESSEL}" "EstimatedSize" ${GROESSE_KB}

  !insertmacro FIREWALL_REGEL TCP ${WITHROTTLE_PORT}
  !insertmacro FIREWALL_REGEL UDP ${UDP_PORT}
  !insertmacro FIREWALL_REGEL UDP ${MDNS_PORT}
SectionEnd

Section /o "Desktop-Verknüpfung" AbschnittDesktop
  CreateShortcut "$DESKTOP\${PRODUKT}.lnk" "$INSTDIR\${PROGRAMM}" "" "$INSTDIR\${PROGRAMM}" 0 "" "" "${BESCHREIBUNG}"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${AbschnittProgramm} "Das Programm mit Kurzanleitung und Lizenzen, seine Einträge im Startmenü und die drei Firewall-Regeln, die die Deinstallation wieder entfernt."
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
