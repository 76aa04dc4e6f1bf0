; The uninstaller of TARVOK-Selbsttest, made by tools/windows_pakete.sh
; before the installer, which installs it as made here. Of its own script,
; so that its version information names it as the uninstaller (an
; uninstaller written by the installer would carry the installer's):
;
;   makensis -INPUTCHARSET UTF8 <the -D values of installer.nsi but BILD,
;            PROGRAMMORDNER, DEINSTALLATIONSPROGRAMM, GROESSE_KB>
;            -DDATEILISTE=<dateien.nsh> -DAUSGABE=<Deinstallieren.exe>
;            [-DSIGNIEREN=...] deinstallation.nsi
;
; makensis hands the uninstaller to !uninstfinalize as it would go into an
; installer (signed first, where a certificate is given); that file is the
; result; the installer made on the way, which would only write it, is
; deleted by tools/windows_pakete.sh.
;
; It removes the program folder's files, the Start-menu and desktop
; entries, the entry in "Installierte Apps" and exactly the three firewall
; rules, and nothing while the program still runs. The test protocols in
; the users' documents stay. /S uninstalls silently.

!include "gemeinsam.nsh"

OutFile "${AUSGABE}.nsis-zwischen.exe"
VIAddVersionKey /LANG=1031 "FileDescription" "${PRODUKT} ${VERSION} Deinstallation"

!ifdef SIGNIEREN
  !uninstfinalize '"${SIGNIEREN}" "%1"' = 0
!endif
!uninstfinalize 'cp "%1" "${AUSGABE}"' = 0

!define MUI_UNCONFIRMPAGE_TEXT_TOP "${PRODUKT} wird aus dem folgenden Ordner entfernt, mit seinen Einträgen im Startmenü und in „Installierte Apps“ und seinen drei Firewall-Regeln. Die Testprotokolle in „${PROTOKOLLORDNER}“ bleiben erhalten."
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_UNFINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

!insertmacro GEMEINSAME_FUNKTIONEN "un." "Deinstallation"

; Never run: makensis makes an uninstaller only for a script that writes one.
Section
  WriteUninstaller "$INSTDIR\${DEINSTALLATION}"
SectionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Uninstall"
  ; A running program keeps its files: removing the rest would leave it
  ; running in a folder nobody can uninstall any more, its entry and its
  ; firewall rules gone.
  Call un.ProgrammBeendet
  !insertmacro FIREWALL_REGEL_ENTFERNEN TCP ${WITHROTTLE_PORT}
  !insertmacro FIREWALL_REGEL_ENTFERNEN UDP ${UDP_PORT}
  !insertmacro FIREWALL_REGEL_ENTFERNEN UDP ${MDNS_PORT}
  Delete "$SMPROGRAMS\${PRODUKT}.lnk"
  Delete "$SMPROGRAMS\${PRODUKT} Kurzanleitung.lnk"
  Delete "$DESKTOP\${PRODUKT}.lnk"
  ; Only the files installed, never a folder the user chose as a whole:
  ; the list is made from the program folder when the uninstaller is built.
  !include "${DATEILISTE}"
  Delete "$INSTDIR\${DEINSTALLATION}"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${APPS_SCHLUESSEL}"
  DetailPrint "Die Testprotokolle in „${PROTOKOLLORDNER}“ bleiben erhalten."
SectionEnd
