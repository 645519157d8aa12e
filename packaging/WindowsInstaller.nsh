; The installer's and the uninstaller's own steps, included at the top of
; CPack's NSIS script (WindowsPackages.cmake); UTF-8 with a byte-order mark,
; which makensis needs to read it as such:
;   HarvolnBeforeInstall     before the first file: waits until neither
;                            program runs, asks whether to replace an
;                            installed version, and uninstalls it
;   un.HarvolnBeforeUninstall  waits until neither program runs; removes the
;                            registry keys, the vendor's one with them
;   un.onUninstSuccess       removes the uninstaller's temporary folder
; In a silent install (/S) every question takes its safe answer: a running
; program ends the install with exit status 2 and nothing replaced.

!include LogicLib.nsh
!include FileFunc.nsh

!define HARVOLN_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\HARVOLN"
!define HARVOLN_VENDOR_KEY "Software\HARVOLN developers"

; $R0 := the first of the two programs in folder $R3 that runs, else "".
; Windows lets no one write to the file of a running program.
!macro HARVOLN_CHECK_PROGRAM name
  ${If} $R0 == ""
  ${AndIf} ${FileExists} "$R3\${name}"
    ClearErrors
    FileOpen $R1 "$R3\${name}" a
    ${If} ${Errors}
      StrCpy $R0 "${name}"
    ${Else}
      FileClose $R1
    ${EndIf}
  ${EndIf}
!macroend

!macro HARVOLN_FUNCTIONS un
Function ${un}HarvolnRunningProgram
  StrCpy $R0 ""
  !insertmacro HARVOLN_CHECK_PROGRAM "HARVOLN.exe"
  !insertmacro HARVOLN_CHECK_PROGRAM "harvoln-merge.exe"
FunctionEnd

; Returns once neither program in folder $R3 runs; aborts when the operator
; cancels (or at once in a silent run).
Function ${un}HarvolnWaitUntilClosed
  ${Do}
    Call ${un}HarvolnRunningProgram
    ${If} $R0 == ""
      Return
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "Program $R3\$R0 jest uruchomiony.$\n$\nZamknij HARVOLN i harvoln-merge, a potem wybierz „Ponów próbę”. \
„Anuluj” przerywa, niczego nie zmieniając." /SD IDCANCEL IDRETRY +2
    Abort "Przerwano: program $R0 jest uruchomiony."
  ${Loop}
FunctionEnd
!macroend

!insertmacro HARVOLN_FUNCTIONS ""
!insertmacro HARVOLN_FUNCTIONS "un."

Function HarvolnBeforeInstall
  ; The installed version: its uninstaller (quoted in the registry) and its
  ; folder.
  ReadRegStr $R4 SHCTX "${HARVOLN_UNINSTALL_KEY}" "UninstallString"
  StrCpy $R5 ""
  ${If} $R4 != ""
    StrCpy $R1 $R4 1
    ${If} $R1 == '"'
      StrCpy $R4 $R4 "" 1
      StrCpy $R4 $R4 -1
    ${EndIf}
    ${GetParent} $R4 $R5
  ${EndIf}

  StrCpy $R3 $INSTDIR
  Call HarvolnWaitUntilClosed
  ${If} $R5 != ""
  ${AndIf} $R5 != $INSTDIR
    StrCpy $R3 $R5
    Call HarvolnWaitUntilClosed
  ${EndIf}

  ${If} ${FileExists} $R4
    MessageBox MB_YESNO|MB_ICONQUESTION \
      "HARVOLN jest już zainstalowany w folderze $R5.$\n$\nOdinstalować tamtą wersję i zainstalować tę?" \
      /SD IDYES IDYES +2
    Abort "Przerwano: HARVOLN jest już zainstalowany."
    ; In place (_?=): the uninstaller neither copies itself to the
    ; temporary folder nor returns before it has finished.
    ClearErrors
    ExecWait '"$R4" /S _?=$R5' $R1
    ${If} ${Errors}
    ${OrIf} $R1 != 0
      MessageBox MB_OK|MB_ICONSTOP "Nie udało się odinstalować wersji z folderu $R5 (kod $R1)." /SD IDOK
      Abort "Przerwano: poprzednia wersja nie została odinstalowana."
    ${EndIf}
    ; Run in place, it leaves itself and its folder behind.
    Delete $R4
    RMDir $R5
  ${EndIf}
  SetOutPath $INSTDIR
FunctionEnd

Function un.HarvolnBeforeUninstall
  StrCpy $R3 $INSTDIR
  Call un.HarvolnWaitUntilClosed
  DeleteRegKey SHCTX "${HARVOLN_VENDOR_KEY}\HARVOLN"
  DeleteRegKey /ifempty SHCTX "${HARVOLN_VENDOR_KEY}"
FunctionEnd

; An uninstaller started as Windows starts it (from "Apps" or the Start
; menu) runs as a copy of itself in a folder of its own in the temporary
; folder, which NSIS leaves behind until a restart. Once this copy has
; ended, a command removes that folder, and only that one.
Function un.onUninstSuccess
  ${GetFileName} $EXEDIR $R1
  StrCpy $R1 $R1 4
  ${GetParent} $EXEDIR $R2
  GetFullPathName /SHORT $R3 $R2
  GetFullPathName /SHORT $R4 $TEMP
  ${If} $R1 == "~nsu"
  ${AndIf} $R3 == $R4
    ; Not from inside that folder, which would keep it.
    SetOutPath $TEMP
    Exec '"$SYSDIR\cmd.exe" /d /c ping -n 3 127.0.0.1 >nul & rmdir /s /q "$EXEDIR"'
  ${EndIf}
FunctionEnd
