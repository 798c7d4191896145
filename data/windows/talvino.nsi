; The TALVINO installer for Windows, built on Linux by makensis from the
; folder handed out as the zip (scripts/windows-installer.sh):
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DICON=talvino.ico
;            -DINSTALL_FILES=install.nsh -DUNINSTALL_FILES=uninstall.nsh
;            -DOUTFILE=talvino-setup.exe talvino.nsi
; install.nsh puts each file of the folder in place; uninstall.nsh deletes
; exactly those files and then their folders, if empty: whatever else a
; user keeps in the folder stays. So do the folders the installer made on
; the way to the chosen one (/D=D:\Werkzeuge\Musik\TALVINO makes Werkzeuge
; and Musik where they are missing): removed when empty, kept otherwise.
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
!include "LogicLib.nsh"
!include "FileFunc.nsh"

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

; The outermost folder this installation makes for $INSTDIR, $INSTDIR
; itself or one above it; empty when $INSTDIR is there already.
Var MadeFolder

Function FindMadeFolder
  StrCpy $MadeFolder ""
  StrCpy $0 "$INSTDIR"
  ${Do}
    ${If} $0 == ""
    ${OrIf} ${FileExists} "$0\*.*"
      ${Break}
    ${EndIf}
    StrCpy $MadeFolder $0
    ${GetParent} $0 $0
  ${Loop}
FunctionEnd

LangString SectionProgram ${LANG_GERMAN} "Programm"
LangString StartMenuComment ${LANG_GERMAN} "ID3-Inhaltsinformationen von MP3-Dateien anzeigen und als Liste schreiben"

Section "$(SectionProgram)" SecProgram
  SectionIn RO
  SetShellVarContext current
  Call FindMadeFolder
  !include "${INSTALL_FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\TALVINO.lnk" "$INSTDIR\talvino.exe" "" "$INSTDIR\talvino.exe" 0 \
    SW_SHOWNORMAL "" "$(StartMenuComment)"

  ; Installed again into the same folder, it keeps what the first time made.
  ${If} $MadeFolder != ""
    WriteRegStr HKCU "${UNINSTALL_KEY}" "MadeFolder" "$MadeFolder"
  ${Else}
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != $INSTDIR
      DeleteRegValue HKCU "${UNINSTALL_KEY}" "MadeFolder"
    ${EndIf}
  ${EndIf}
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
  Call un.RemoveMadeFolders
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

; The folders above $INSTDIR up to the one the installer made, each as long
; as it is empty; only for the installation the registration names.
Function un.RemoveMadeFolders
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $2 HKCU "${UNINSTALL_KEY}" "MadeFolder"
  ${If} $1 != $INSTDIR
  ${OrIf} $2 == ""
    Return
  ${EndIf}
  ; Never above the folder made: $2 is $INSTDIR or a folder that holds it.
  StrLen $3 $2
  StrCpy $4 $INSTDIR $3
  StrCpy $5 $INSTDIR 1 $3
  ${If} $4 != $2
    Return
  ${EndIf}
  ${If} $5 != ""
  ${AndIf} $5 != "\"
    Return
  ${EndIf}
  StrCpy $0 $INSTDIR
  ${DoUntil} $0 == $2
    ${If} ${FileExists} "$0\*.*"
      ${Break}
    ${EndIf}
    ${GetParent} $0 $0
    RMDir $0
  ${Loop}
FunctionEnd

; Started without _?=, the uninstaller runs from a copy of itself,
; $TEMP\~nsuN.tmp\Un.exe, so that it can delete its own folder. Windows
; deletes that copy at the next start only for an administrator; here a
; hidden cmd deletes it and its folder once the copy has ended: a second
; after, or, while it still runs, 4 and then 29 seconds later. Each step is
; guarded by "if", whose command runs to the end of the line in every cmd;
; no block, no "for" (wine's cmd reads those differently). Run in place
; (_?=), nothing is in Temp.
Function un.RemoveTempCopy
  ${GetParent} $EXEDIR $0
  ${GetFileName} $EXEDIR $1
  StrCpy $1 $1 4
  ${If} $0 != $TEMP
  ${OrIf} $1 != "~nsu"
    Return
  ${EndIf}
  StrCpy $2 'del /f /q "$EXEPATH" & rmdir "$EXEDIR"'
  StrCpy $3 'if exist "$EXEPATH" ping -n'
  ; Not from inside the folder it removes.
  SetOutPath "$TEMP"
  ExecShell "open" "$SYSDIR\cmd.exe" \
    '/d /c ping -n 2 127.0.0.1 > nul & $2 & $3 5 127.0.0.1 > nul & $2 & $3 30 127.0.0.1 > nul & $2' SW_HIDE
FunctionEnd

Function un.onGUIEnd
  Call un.RemoveTempCopy
FunctionEnd

Function un.onUninstSuccess
  ${If} ${Silent}
    Call un.RemoveTempCopy
  ${EndIf}
FunctionEnd

Function un.onUninstFailed
  ${If} ${Silent}
    Call un.RemoveTempCopy
  ${EndIf}
FunctionEnd
