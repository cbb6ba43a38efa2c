#include "platform/win32/windows_shell.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#include <shlobj.h>

#include "platform/win32/com_apartment.h"
#include "platform/win32/wide.h"

namespace vellumor::win32 {

bool WindowsShell::Open(const Text& file, const Text& parameters) {
    // The shell may hand the request to an extension that it reaches through COM. Without
    // COM, ShellExecute still opens what needs none.
    EnterComApartment();
    // No working folder: a started batch file inherits the program's current folder.
    HINSTANCE result = ShellExecuteW(nullptr, L"open", Wide(file),
                                     parameters.empty() ? nullptr : Wide(parameters), nullptr, SW_SHOWNORMAL);
    // For compatibility the result is a number dressed as a handle; above 32 means started.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

bool WindowsShell::ShowInFolder(const Text& path) {
    // The shell's own way to point at a file: no command line for explorer.exe to parse. It
    // talks to the file manager through COM.
    if (!EnterComApartment()) return false;
    PIDLIST_ABSOLUTE item = nullptr;
    if (FAILED(SHParseDisplayName(Wide(path), nullptr, &item, 0, nullptr))) return false;
    const bool shown = SUCCEEDED(SHOpenFolderAndSelectItems(item, 0, nullptr, 0));
    CoTaskMemFree(item);
    return shown;
}

}  // namespace vellumor::win32
