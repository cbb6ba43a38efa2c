#include "platform/win32/windows_shell.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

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

}  // namespace vellumor::win32
