; The Windows installer for Zenvar, built by scripts/package.sh with Debian's makensis:
;   makensis -DVERSION=x.y.z -DSTAGE=<folder with Zenvar.vst3, zenvar-split.exe, licence files>
;            -DOUTFILE=<setup.exe> zenvar.nsi
; It puts the bundle where every Windows VST3 host looks (%CommonProgramFiles%\VST3), the splitter
; and the licence files under Program Files\Zenvar, and registers an uninstaller in the installed
; programs list. Both run silently with /S. A 64-bit installer: the plug-in is 64-bit only, and a
; 64-bit installer sees the 64-bit folders and registry without redirection.

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define PRODUCT "Zenvar"
!define PUBLISHER "Vantorell"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zenvar"
!define BUNDLE "$COMMONFILES64\VST3\Zenvar.vst3"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; An earlier Zenvar is replaced where it was installed.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "GPL-3.0-or-later"

LicenseData "${STAGE}\LICENSE.txt"
Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    SetRegView 64
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "Zenvar"
    ; The old bundle goes first, so a host finds exactly one Zenvar, holding only this version's files.
    RMDir /r "${BUNDLE}"
    SetOutPath "${BUNDLE}"
    File /r "${STAGE}\Zenvar.vst3\*.*"

    SetOutPath "$INSTDIR"
    File "${STAGE}\zenvar-split.exe"
    File "${STAGE}\LICENSE.txt"
    File "${STAGE}\THIRD-PARTY-NOTICES.md"
    File "${STAGE}\INSTALL.txt"
    RMDir /r "$INSTDIR\licences"
    SetOutPath "$INSTDIR\licences"
    File /r "${STAGE}\licences\*.*"

    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "https://www.vantorell.com"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
    RMDir /r "${BUNDLE}"
    ; The VST3 folder is shared with other plug-ins: removed only when nothing else is in it.
    RMDir "$COMMONFILES64\VST3"

    Delete "$INSTDIR\zenvar-split.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\THIRD-PARTY-NOTICES.md"
    Delete "$INSTDIR\INSTALL.txt"
    RMDir /r "$INSTDIR\licences"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
