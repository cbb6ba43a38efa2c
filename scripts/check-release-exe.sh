#!/usr/bin/env bash
# Checks a built release exe: PE32 for i386, GUI subsystem, and imports only from the
# system's own DLLs (no MinGW runtime beside it).
set -eu
exe=$1
kind=$(file -b "$exe")
echo "$kind"
case "$kind" in
    "PE32 executable (GUI) Intel 80386"*) ;;
    *) echo "not a PE32 GUI executable for i386"; exit 1 ;;
esac
dlls=$(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
echo "imports: $(echo $dlls)"
allowed=" kernel32.dll user32.dll gdi32.dll comctl32.dll comdlg32.dll shell32.dll ole32.dll oleaut32.dll advapi32.dll crypt32.dll shlwapi.dll msvcrt.dll uxtheme.dll dwmapi.dll shcore.dll version.dll "
for dll in $dlls; do
    case "$dll" in api-ms-win-*) continue ;; esac
    if [[ "$allowed" != *" $dll "* ]]; then
        echo "unexpected import: $dll"
        exit 1
    fi
done
echo "ok"
