; Vesmo's per-user setup program and its uninstaller.
; Built by CMake: makensis -DDIST=<build/dist> -DOUTFILE=<setup.exe> -DGENERATED=<folder of
; Version.nsh> -DPLUGINS=<folder of VesmoSettings.dll>, twice: first with
; -DUNINSTALLER_OUT=<file>, which keeps only the uninstaller there, then with -DUNINSTALLER=<that
; file>, which packs it. It packs whichever deliverables the build has placed in DIST.
;
; Command line: /S silent (the commands of the installation found, every command on a first
; install, or those named by /TOOLS=Ferrant,Cobbet,Tamsel; an empty or unknown name ends it with
; 2, nothing changed), /D=<folder> (last, unquoted). The
; uninstaller takes /S (keeps the settings folder); with _?=<folder> it runs in place and
; returns when it has finished.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma
SetCompressorDictSize 8

!include /CHARSET=UTF8 "${GENERATED}/Version.nsh"
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh
!addplugindir "${PLUGINS}"

!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vesmo"
!define CLSID "{E1C58ECC-83E7-4510-BF12-1D4EDEC8BCA4}"
!define SERVER_KEY "Software\Classes\CLSID\${CLSID}\InprocServer32"
!define RUNONCE_KEY "Software\Microsoft\Windows\CurrentVersion\RunOnce"
!define CLEANUP_VALUE "VesmoCleanup"
; The same for the folder of an earlier installation that an upgrade into another folder left.
!define CLEANUP_PREVIOUS_VALUE "VesmoCleanupPrevious"
!define SETTINGS "$APPDATA\Marrowby\Vesmo"
; A file in use is renamed to <name>.<n>${OLD_SUFFIX} and deleted later.
!define OLD_SUFFIX ".vesmo-old"

Name "Vesmo ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Vesmo"
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
BrandingText "Vesmo ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow
AllowSkipFiles off

!define MUI_ABORTWARNING
!define MUI_ICON "${__FILEDIR__}/../shellext/Vesmo.ico"
!define MUI_UNICON "${__FILEDIR__}/../shellext/Vesmo.ico"
!define MUI_COMPONENTSPAGE_SMALLDESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; Where the Windows 11 menu's entry appears, when there is a word to say (MenuPackage.nsh).
Var MenuPackageNote
!define MUI_FINISHPAGE_TEXT "$(FinishInstalled)$\r$\n$\r$\n$MenuPackageNote$(FinishClose)"
!insertmacro MUI_PAGE_FINISH
; The stock "アンインストール元:" does not fit its label.
!define MUI_UNCONFIRMPAGE_TEXT_LOCATION "$(UninstallFrom)"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one for users whose language is not listed.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductName" "Vesmo"
VIAddVersionKey /LANG=${LANG_JAPANESE} "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductVersion" "${VERSION}"
; The uninstaller is made from the setup program's own header, version resource included: it
; takes the first pass's, which describes the uninstaller.
!ifdef UNINSTALLER_OUT
  VIAddVersionKey /LANG=${LANG_JAPANESE} "FileDescription" "${UNINSTALL_DESCRIPTION}"
  VIAddVersionKey /LANG=${LANG_JAPANESE} "OriginalFilename" "Uninstall.exe"
  !uninstfinalize '"${CMAKE}" -E copy "%1" "${UNINSTALLER_OUT}"' = 0
!else
  VIAddVersionKey /LANG=${LANG_JAPANESE} "FileDescription" "${DESCRIPTION}"
  VIAddVersionKey /LANG=${LANG_JAPANESE} "OriginalFilename" "VesmoSetup-${VERSION}-x64.exe"
  !ifdef UNINSTALLER
    !uninstfinalize '"${CMAKE}" -E copy "${UNINSTALLER}" "%1"' = 0
  !endif
!endif

LangString CoreName ${LANG_JAPANESE} "Vesmo 本体 (必須)"
LangString CoreName ${LANG_ENGLISH} "Vesmo program files (required)"
LangString CoreDesc ${LANG_JAPANESE} "右クリックメニュー拡張とツール"
LangString CoreDesc ${LANG_ENGLISH} "The context-menu extension and the tools"
LangString FerrantName ${LANG_JAPANESE} "フォルダに送る"
LangString FerrantName ${LANG_ENGLISH} "フォルダに送る (send to a folder)"
LangString FerrantDesc ${LANG_JAPANESE} "選択した項目をフォルダへコピー・移動・リンクするコマンドを右クリックメニューに加えます"
LangString FerrantDesc ${LANG_ENGLISH} "Adds the command that copies, moves or links the selection into a folder to the context menu"
LangString CobbetName ${LANG_JAPANESE} "クリップボードに送る"
LangString CobbetName ${LANG_ENGLISH} "クリップボードに送る (send to the clipboard)"
LangString CobbetDesc ${LANG_JAPANESE} "選択した項目の名前や内容をクリップボードに送るコマンドを右クリックメニューに加えます"
LangString CobbetDesc ${LANG_ENGLISH} "Adds the command that puts the items' names or contents on the clipboard to the context menu"
LangString TamselName ${LANG_JAPANESE} "日時と属性"
LangString TamselName ${LANG_ENGLISH} "日時と属性 (dates and attributes)"
LangString TamselDesc ${LANG_JAPANESE} "選択した項目の日時と属性を変更するコマンドを右クリックメニューに加えます"
LangString TamselDesc ${LANG_ENGLISH} "Adds the command that changes the items' dates and attributes to the context menu"
LangString OstrelDesc ${LANG_JAPANESE} "プログラムをパラメータ付きで実行します"
LangString OstrelDesc ${LANG_ENGLISH} "Runs a program with parameters"
LangString UnknownTool ${LANG_JAPANESE} "/TOOLS= の名前が不明です: "
LangString UnknownTool ${LANG_ENGLISH} "Unknown name in /TOOLS=: "
LangString NoTools ${LANG_JAPANESE} "/TOOLS= にコマンドの名前がありません。"
LangString NoTools ${LANG_ENGLISH} "/TOOLS= names no command."
LangString InUse ${LANG_JAPANESE} "使用中のファイルを置き換えられません: "
LangString InUse ${LANG_ENGLISH} "Cannot replace a file in use: "
LangString RegisterFailed ${LANG_JAPANESE} "右クリックメニュー拡張を登録できませんでした。"
LangString RegisterFailed ${LANG_ENGLISH} "Could not register the context-menu extension."
LangString FinishInstalled ${LANG_JAPANESE} "$(^NameDA) は、このコンピュータにインストールされました。"
LangString FinishInstalled ${LANG_ENGLISH} "$(^NameDA) has been installed on your computer."
LangString FinishClose ${LANG_JAPANESE} "「完了」をクリックしセットアップを閉じます。"
LangString FinishClose ${LANG_ENGLISH} "Click Finish to close Setup."
LangString UninstallFrom ${LANG_JAPANESE} "フォルダ:"
LangString UninstallFrom ${LANG_ENGLISH} "Folder:"
LangString AskSettings ${LANG_JAPANESE} "設定フォルダも削除しますか?$\r$\n${SETTINGS}"
LangString AskSettings ${LANG_ENGLISH} "Remove the settings folder as well?$\r$\n${SETTINGS}"

; Every file the setup program may install, for the uninstaller and the clean-up; a tool not
; built is simply absent.
!macro ForEachBinary MACRO
  !insertmacro ${MACRO} "Vesmo.x64.dll"
  !insertmacro ${MACRO} "Ferrant.exe"
  !insertmacro ${MACRO} "Cobbet.exe"
  !insertmacro ${MACRO} "Tamsel.exe"
  !insertmacro ${MACRO} "Ostrel.exe"
  !insertmacro ${MACRO} "Pimbrel.exe"
!macroend

; Extracts a packed binary beside its final name; nothing in use is touched yet.
!macro Stage NAME
  !if /FileExists "${DIST}/${NAME}"
    File "/oname=${NAME}.new" "${DIST}/${NAME}"
  !endif
!macroend

; Puts the extracted binary in place. A file in use (the extension loaded by the file manager,
; a running tool) cannot be overwritten or deleted but can be renamed: it is set aside.
!macro Swap NAME
  !if /FileExists "${DIST}/${NAME}"
    StrCpy $0 "${NAME}"
    Call SwapIn
  !endif
!macroend

!macro DeleteSetAside NAME
  Delete "$INSTDIR\${NAME}.*${OLD_SUFFIX}"
!macroend
!macro DeleteNew NAME
  Delete "$INSTDIR\${NAME}.new"
!macroend

Var SetAside ; "1" once a file in use was renamed

; Deletes FOLDER\NAME; a file in use is renamed to NAME.<n>${OLD_SUFFIX} instead, to be deleted
; later, and FLAG (a variable) becomes 1.
!macro DeleteOrSetAside FOLDER NAME FLAG
  Delete "${FOLDER}\${NAME}"
  ${If} ${FileExists} "${FOLDER}\${NAME}"
    StrCpy $1 1
    ${Do}
      ${IfNot} ${FileExists} "${FOLDER}\${NAME}.$1${OLD_SUFFIX}"
        ${Break}
      ${EndIf}
      IntOp $1 $1 + 1
    ${Loop}
    Rename "${FOLDER}\${NAME}" "${FOLDER}\${NAME}.$1${OLD_SUFFIX}"
    StrCpy ${FLAG} 1
  ${EndIf}
!macroend

; Writes the RunOnce VALUE that deletes FOLDER's set-aside files at the next logon, then the
; folder when that empties it. The command interpreter would expand a "%" in the folder, so
; such a folder keeps its leftovers.
!macro WriteFolderCleanup VALUE FOLDER
  StrCpy $R1 0
  ${Do}
    StrCpy $R2 "${FOLDER}" 1 $R1
    ${If} $R2 == ""
    ${OrIf} $R2 == "%"
      ${Break}
    ${EndIf}
    IntOp $R1 $R1 + 1
  ${Loop}
  ${If} $R2 == ""
    WriteRegStr HKCU "${RUNONCE_KEY}" "${VALUE}" '"$SYSDIR\cmd.exe" /d /c del /f /q "${FOLDER}\*${OLD_SUFFIX}" & rd "${FOLDER}"'
  ${EndIf}
!macroend

; $0: file name in $INSTDIR. Replaces it by "$0.new", setting the old one aside when in use.
Function SwapIn
  ${If} ${FileExists} "$INSTDIR\$0"
    Delete "$INSTDIR\$0"
  ${EndIf}
  StrCpy $2 ""
  ${If} ${FileExists} "$INSTDIR\$0"
    StrCpy $1 1
    ${Do}
      StrCpy $2 "$INSTDIR\$0.$1${OLD_SUFFIX}"
      ${IfNot} ${FileExists} $2
        ${Break}
      ${EndIf}
      IntOp $1 $1 + 1
    ${Loop}
    ClearErrors
    Rename "$INSTDIR\$0" $2
    ${If} ${Errors}
      MessageBox MB_ICONSTOP "$(InUse)$INSTDIR\$0" /SD IDOK
      SetErrorLevel 3
      Abort
    ${EndIf}
    StrCpy $SetAside 1
  ${EndIf}
  ClearErrors
  Rename "$INSTDIR\$0.new" "$INSTDIR\$0"
  ${If} ${Errors}
    ${If} $2 != ""
      Rename $2 "$INSTDIR\$0"
    ${EndIf}
    MessageBox MB_ICONSTOP "$(InUse)$INSTDIR\$0" /SD IDOK
    SetErrorLevel 3
    Abort
  ${EndIf}
FunctionEnd

Section "$(CoreName)" SecCore
  SectionIn RO
  SetOutPath "$INSTDIR"
  ; What earlier upgrades set aside is free by now unless still loaded.
  !insertmacro ForEachBinary DeleteSetAside
  !insertmacro ForEachBinary Stage
  !insertmacro ForEachBinary Swap
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  ${If} $SetAside == 1
    ; Deleted at the user's next logon by the uninstaller's clean-up mode, which keeps
    ; everything else.
    WriteRegStr HKCU "${RUNONCE_KEY}" "${CLEANUP_VALUE}" '"$INSTDIR\Uninstall.exe" /CLEANUP _?=$INSTDIR'
  ${EndIf}
SectionEnd

!if /FileExists "${DIST}/Ferrant.exe"
Section "$(FerrantName)" SecFerrant
SectionEnd
!endif
!if /FileExists "${DIST}/Cobbet.exe"
Section "$(CobbetName)" SecCobbet
SectionEnd
!endif
!if /FileExists "${DIST}/Tamsel.exe"
Section "$(TamselName)" SecTamsel
SectionEnd
!endif

; "<tool>=1" or "<tool>=0" for a packed tool, added to $R9 for VesmoSettings::WriteEnabled.
!macro WriteEnabled TOOL
  !ifdef Sec${TOOL}
    ${If} ${SectionIsSelected} ${Sec${TOOL}}
      StrCpy $R9 "$R9 ${TOOL}=1"
    ${Else}
      StrCpy $R9 "$R9 ${TOOL}=0"
    ${EndIf}
  !endif
!macroend

!macro Shortcut TOOL
  !if /FileExists "${DIST}/${TOOL}.exe"
    CreateDirectory "$SMPROGRAMS\Vesmo"
    CreateShortcut "$SMPROGRAMS\Vesmo\${TOOL}.lnk" "$INSTDIR\${TOOL}.exe" "" "" 0 SW_SHOWNORMAL "" "$(${TOOL}Desc)"
  !endif
!macroend

Section "-Register"
  CreateDirectory "${SETTINGS}"
  ; One replacement of the file, keeping every other value there (a new file is UTF-16). When it
  ; cannot be written it stays as it was: the message says so, the extension is registered as
  ; the file says, and the setup program ends with 5.
  StrCpy $R9 ""
  !insertmacro WriteEnabled Ferrant
  !insertmacro WriteEnabled Cobbet
  !insertmacro WriteEnabled Tamsel
  VesmoSettings::WriteEnabled "${SETTINGS}\Vesmo.ini" $R9
  Pop $0
  ${If} $0 != ""
    MessageBox MB_ICONSTOP "$0" /SD IDOK
    SetErrorLevel 5
  ${EndIf}

  ClearErrors
  RegDLL "$INSTDIR\Vesmo.x64.dll"
  ${If} ${Errors}
    MessageBox MB_ICONSTOP "$(RegisterFailed)" /SD IDOK
    SetErrorLevel 4
    Abort
  ${EndIf}

  !insertmacro Shortcut Ostrel
  ; Pimbrel's window is a drop target with nothing to say: it is reached by dropping a
  ; shortcut on it, not from the Start menu, where earlier versions put it.
  Delete "$SMPROGRAMS\Vesmo\Pimbrel.lnk"

  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "Vesmo"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\Uninstall.exe,0"
  WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  SectionGetSize ${SecCore} $0
  WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
SectionEnd

; The Windows 11 menu package: its own install and uninstall sections.
!include /CHARSET=UTF8 "${GENERATED}/MenuPackage.nsh"

; Once this copy is registered (and its package with it).
Section "-RemoveOtherCopy"
  Call RemoveOtherCopy
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecCore} "$(CoreDesc)"
  !ifdef SecFerrant
    !insertmacro MUI_DESCRIPTION_TEXT ${SecFerrant} "$(FerrantDesc)"
  !endif
  !ifdef SecCobbet
    !insertmacro MUI_DESCRIPTION_TEXT ${SecCobbet} "$(CobbetDesc)"
  !endif
  !ifdef SecTamsel
    !insertmacro MUI_DESCRIPTION_TEXT ${SecTamsel} "$(TamselDesc)"
  !endif
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; ---- One installation, and the user's choices kept across upgrades

Var OtherCopy ; the folder of the installation found at start; "" when none

; A packed tool's Enabled= in Vesmo.ini, when set, decides its preselection: an upgrade (or
; settings kept from an earlier installation) offers the commands as the user left them. Read
; as the extension reads it, whatever encoding the user saved the file in.
!macro SelectAsEnabled TOOL
  !ifdef Sec${TOOL}
    VesmoSettings::ReadEnabled "${SETTINGS}\Vesmo.ini" "${TOOL}"
    Pop $R1
    ${If} $R1 == "0"
      !insertmacro UnselectSection ${Sec${TOOL}}
    ${ElseIf} $R1 == "1"
      !insertmacro SelectSection ${Sec${TOOL}}
    ${EndIf}
  !endif
!macroend

Function FindInstallation
  ReadRegStr $OtherCopy HKCU "${UNINST_KEY}" "InstallLocation"
  !insertmacro SelectAsEnabled Ferrant
  !insertmacro SelectAsEnabled Cobbet
  !insertmacro SelectAsEnabled Tamsel
FunctionEnd

!macro DeleteOtherSetAside NAME
  Delete "$OtherCopy\${NAME}.*${OLD_SUFFIX}"
!macroend
!macro RemoveFromOtherCopy NAME
  !insertmacro DeleteOrSetAside "$OtherCopy" "${NAME}" $3
!macroend

; An upgrade into another folder than the installation found: that copy's files go (only
; ours; the folder too once empty), so one installation remains, the one just registered.
Function RemoveOtherCopy
  ${If} $OtherCopy == ""
  ${OrIf} $OtherCopy == $INSTDIR
  ${OrIfNot} ${FileExists} "$OtherCopy\Uninstall.exe"
    Return
  ${EndIf}
  StrCpy $3 0
  !insertmacro ForEachBinary DeleteOtherSetAside
  !insertmacro ForEachBinary RemoveFromOtherCopy
  !ifdef MENU_PACKAGE
    !insertmacro RemoveFromOtherCopy "${MENU_PACKAGE}"
  !endif
  !insertmacro RemoveFromOtherCopy "Uninstall.exe"
  RMDir "$OtherCopy"
  ${If} $3 == 1
    !insertmacro WriteFolderCleanup "${CLEANUP_PREVIOUS_VALUE}" "$OtherCopy"
  ${EndIf}
FunctionEnd

; $R2: one name of /TOOLS=, selected when known.
!macro SelectIfNamed TOOL
  !ifdef Sec${TOOL}
    ${If} $R2 == "${TOOL}"
      !insertmacro SelectSection ${Sec${TOOL}}
      StrCpy $R5 1
    ${EndIf}
  !endif
!macroend
!macro Unselect TOOL
  !ifdef Sec${TOOL}
    !insertmacro UnselectSection ${Sec${TOOL}}
  !endif
!macroend

Function SelectNamed
  StrCpy $R5 0
  ${If} $R2 == ""
    Return
  ${EndIf}
  !insertmacro SelectIfNamed Ferrant
  !insertmacro SelectIfNamed Cobbet
  !insertmacro SelectIfNamed Tamsel
  ${If} $R5 == 0
    MessageBox MB_ICONSTOP "$(UnknownTool)$R2" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

Function .onInit
  Call FindInstallation
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/TOOLS=" $R1
  ${IfNot} ${Errors}
    !insertmacro Unselect Ferrant
    !insertmacro Unselect Cobbet
    !insertmacro Unselect Tamsel
    ; Comma-separated names, compared without regard to case ("==" ignores it).
    StrCpy $R2 ""
    StrCpy $R3 0
    StrCpy $R6 0 ; names seen
    ${Do}
      StrCpy $R4 $R1 1 $R3
      ${If} $R4 == ","
      ${OrIf} $R4 == ""
        ${If} $R2 != ""
          IntOp $R6 $R6 + 1
        ${EndIf}
        Call SelectNamed
        StrCpy $R2 ""
        ${If} $R4 == ""
          ${Break}
        ${EndIf}
      ${ElseIf} $R4 != " "
        StrCpy $R2 "$R2$R4"
      ${EndIf}
      IntOp $R3 $R3 + 1
    ${Loop}
    ; An empty list would turn every command off without a word.
    ${If} $R6 == 0
      MessageBox MB_ICONSTOP "$(NoTools)" /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

Function .onInstFailed
  !insertmacro ForEachBinary DeleteNew
FunctionEnd

Function un.onInit
  ; The clean-up mode: run at logon after an upgrade that had to set files aside.
  ${un.GetParameters} $R0
  ClearErrors
  ${un.GetOptions} $R0 "/CLEANUP" $R1
  ${IfNot} ${Errors}
    !insertmacro ForEachBinary DeleteSetAside
    SetErrorLevel 0
    Quit
  ${EndIf}
FunctionEnd

!macro UnRemove NAME
  ; In use: out of the way now, deleted at the next logon.
  !insertmacro DeleteOrSetAside "$INSTDIR" "${NAME}" $SetAside
!macroend

Section "Uninstall"
  ; Only our own registration: another copy of the extension may be the registered one.
  ReadRegStr $0 HKCU "${SERVER_KEY}" ""
  ${If} $0 == "$INSTDIR\Vesmo.x64.dll"
    ClearErrors
    UnRegDLL "$INSTDIR\Vesmo.x64.dll"
    ${If} ${Errors}
      DeleteRegKey HKCU "Software\Classes\*\shellex\ContextMenuHandlers\Vesmo64"
      DeleteRegKey HKCU "Software\Classes\lnkfile\shellex\ContextMenuHandlers\Vesmo64"
      DeleteRegKey HKCU "Software\Classes\Folder\shellex\ContextMenuHandlers\Vesmo64"
      DeleteRegKey HKCU "Software\Classes\CLSID\${CLSID}"
    ${EndIf}
  ${EndIf}

  Delete "$SMPROGRAMS\Vesmo\Ostrel.lnk"
  Delete "$SMPROGRAMS\Vesmo\Pimbrel.lnk"
  RMDir "$SMPROGRAMS\Vesmo"

  !insertmacro ForEachBinary DeleteSetAside
  !insertmacro ForEachBinary UnRemove
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  ${If} $SetAside == 1
    ; The uninstaller is gone by then: the command interpreter deletes what is left.
    !insertmacro WriteFolderCleanup "${CLEANUP_VALUE}" "$INSTDIR"
  ${Else}
    DeleteRegValue HKCU "${RUNONCE_KEY}" "${CLEANUP_VALUE}"
  ${EndIf}

  DeleteRegKey HKCU "${UNINST_KEY}"

  ; Enter keeps them: deleting is the choice that cannot be undone.
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(AskSettings)" /SD IDNO IDNO keep
    RMDir /r "${SETTINGS}"
    RMDir "$APPDATA\Marrowby"
  keep:
SectionEnd
