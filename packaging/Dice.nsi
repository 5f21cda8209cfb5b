; The per-user installer of Dice: no administrator rights, and nothing
; outside the user's own folders and registry hive. The build defines
; VERSION, EXE, README, ICON and OUTFILE.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include FileFunc.nsh

!define UNINSTALLS "Software\Microsoft\Windows\CurrentVersion\Uninstall"
!define UNINSTALL_KEY "${UNINSTALLS}\Dice"

Name "Dice"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
BrandingText "Dice ${VERSION}"
InstallDir "$LOCALAPPDATA\Programs\Dice"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

; As in Dice.exe's own version resource: no copyright line naming anyone.
!pragma warning disable 9100
VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Dice"
VIAddVersionKey "FileDescription" "Dice setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"

; A file that cannot be written to stops the install instead of being skipped.
AllowSkipFiles off

Page directory "" "" DirectoryLeave
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Pushes "running" while a Dice.exe runs from $INSTDIR and the user (or,
; silent, the default) chooses Cancel, else "". Windows and Wine refuse to
; open a running program's file for writing, so this finds the copy in this
; folder and no other; renaming it would not, as a running file may be renamed.
!macro WAIT_UNTIL_DICE_IS_CLOSED UN ACTION
Function ${UN}WaitUntilDiceIsClosed
  retry:
    IfFileExists "$INSTDIR\Dice.exe" 0 closed
    ClearErrors
    ; Mode a, as it alone neither truncates nor fails on an existing file.
    FileOpen $0 "$INSTDIR\Dice.exe" a
    IfErrors 0 opened
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "Dice is running from $INSTDIR, so it cannot be ${ACTION}.$\r$\n$\r$\nClose Dice, then choose Retry." \
        /SD IDCANCEL IDRETRY retry
    Push "running"
    Return
  opened:
    FileClose $0
  closed:
    Push ""
FunctionEnd
!macroend
!insertmacro WAIT_UNTIL_DICE_IS_CLOSED "" "replaced"
!insertmacro WAIT_UNTIL_DICE_IS_CLOSED "un." "removed"

; The user's own Start menu and application data, never all users'.
Function .onInit
  SetShellVarContext current
FunctionEnd

; Cancel keeps the user on the page, free to choose another folder.
Function DirectoryLeave
  Call WaitUntilDiceIsClosed
  Pop $0
  StrCmp $0 "" +2
  Abort
FunctionEnd

Function un.onInit
  SetShellVarContext current
  Call un.WaitUntilDiceIsClosed
  Pop $0
  StrCmp $0 "" +3
  SetErrorLevel 2
  Abort
FunctionEnd

; Sets $R0 to the outermost folder of $INSTDIR that the install is about to
; make ("" if $INSTDIR exists), and $R1 to 1 if it makes the key of the
; list of installed programs. A reinstall keeps what the first one made.
Function FindWhatTheInstallMakes
  ClearErrors
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  IfErrors fresh
  ReadRegDWORD $R1 HKCU "${UNINSTALL_KEY}" "MadeUninstallKey"
  StrCmp $0 "$INSTDIR" 0 folders
  ClearErrors
  ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "MadeFolder"
  ; An install that kept no record made its own folder, and only that.
  IfErrors 0 +2
  StrCpy $R0 "$INSTDIR"
  Return
fresh:
  StrCpy $R1 0
  ClearErrors
  EnumRegKey $0 HKCU "${UNINSTALLS}" 0
  IfErrors 0 folders
  StrCpy $R1 1
folders:
  StrCpy $R0 ""
  StrCpy $0 "$INSTDIR"
  loop:
    IfFileExists "$0\*.*" done
    StrCpy $R0 $0
    ${GetParent} $0 $0
    StrCmp $0 "" done loop
  done:
FunctionEnd

Section
  Call WaitUntilDiceIsClosed
  Pop $0
  StrCmp $0 "" +3
  DetailPrint "Dice is running from $INSTDIR: nothing was installed."
  Abort
  Call FindWhatTheInstallMakes
  SetOutPath "$INSTDIR"
  File "/oname=Dice.exe" "${EXE}"
  File "/oname=README.txt" "${README}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Dice.lnk" "$INSTDIR\Dice.exe" "" "$INSTDIR\Dice.exe" 0 \
      SW_SHOWNORMAL "" "Rolls two dice"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Dice"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The dice developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\Dice.exe$\",0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\Uninstall.exe$\""
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\Uninstall.exe$\" /S"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegStr HKCU "${UNINSTALL_KEY}" "MadeFolder" $R0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "MadeUninstallKey" $R1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Exactly what the installer put there, and only the folders and the key
; that it made, each only once empty, so that nothing of the user's is lost.
; Dice.exe goes first: while it cannot, everything else stays.
Section "Uninstall"
  Call un.WaitUntilDiceIsClosed
  Pop $0
  StrCmp $0 "" +3
  DetailPrint "Dice is running from $INSTDIR: nothing was removed."
  Abort
  ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "MadeFolder"
  ReadRegDWORD $R1 HKCU "${UNINSTALL_KEY}" "MadeUninstallKey"
  ClearErrors
  Delete "$INSTDIR\Dice.exe"
  IfErrors 0 +3
  DetailPrint "$INSTDIR\Dice.exe cannot be removed: nothing was removed."
  Abort
  Delete "$SMPROGRAMS\Dice.lnk"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\Uninstall.exe"

  ; $R0 must be $INSTDIR or a folder that holds it.
  StrCmp $R0 "" keys
  StrLen $0 $R0
  StrCpy $1 "$INSTDIR" $0
  StrCmp $1 $R0 0 keys
  StrCpy $1 "$INSTDIR" 1 $0
  StrCmp $1 "" +2
  StrCmp $1 "\" 0 keys
  StrCpy $0 "$INSTDIR"
  folders:
    ClearErrors
    RMDir $0
    IfErrors keys
    StrCmp $0 $R0 keys
    ${GetParent} $0 $0
    StrCmp $0 "" keys folders
keys:
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  StrCmp $R1 1 0 +2
  DeleteRegKey /ifnosubkeys /ifnovalues HKCU "${UNINSTALLS}"
SectionEnd
