; The TALVINO installer for Windows, built on Linux by makensis from the
; folder handed out as the zip (scripts/windows-installer.sh):
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DICON=talvino.ico
;            -DINSTALL_FILES=install.nsh -DUNINSTALL_FILES=uninstall.nsh
;            -DOUTFILE=talvino-setup.exe talvino.nsi
; install.nsh puts each file of the folder in place; uninstall.nsh deletes
; exactly those files and then their folders, if empty: whatever else a
; user keeps in the folder stays.
;
; TagLib, linked into the programs, comes with its licence texts
; (TagLib-COPYING.LGPL.txt, TagLib-COPYING.MPL.txt), files of the folder.
;
; Per user, without administrator rights: into the user's own programs
; folder, a Start-menu entry and an uninstaller registered for that user.

; 64-bit and Unicode: the default 32-bit stub does not start where only
; 64-bit programs run, and names may hold any letter.
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include "MUI2.nsh"

!define PRODUCT "TALVINO"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TALVINO"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\TALVINO"
; A second installation goes where the first one went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1031 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1031 "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=1031 "FileDescription" "Installation von ${PRODUCT} ${VERSION}"
VIAddVersionKey /LANG=1031 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "LegalCopyright" "die TALVINO-Autoren, Lizenz MIT; TagLib: LGPL 2.1 oder MPL 1.1"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\talvino.exe"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "German"

LangString SectionProgram ${LANG_GERMAN} "Programm"
LangString StartMenuComment ${LANG_GERMAN} "ID3-Inhaltsinformationen von MP3-Dateien anzeigen und als Liste schreiben"

Section "$(SectionProgram)" SecProgram
  SectionIn RO
  SetShellVarContext current
  !include "${INSTALL_FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\TALVINO.lnk" "$INSTDIR\talvino.exe" "" "$INSTDIR\talvino.exe" 0 \
    SW_SHOWNORMAL "" "$(StartMenuComment)"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\talvino.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\TALVINO.lnk"
  !include "${UNINSTALL_FILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; Made by the installer where no other program had made it; kept when
  ; anything else is in it.
  RMDir "$LOCALAPPDATA\Programs"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
