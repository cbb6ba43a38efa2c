#pragma once
// What a window shows and how it is styled, read the way the Windows-side tests compare it.

#include <windows.h>

#include <string>

namespace vellumor::test_windows {

// The window's whole text (caption, label, edit contents).
inline std::wstring TextOf(HWND window) {
    int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

// The window's class name ("Button", "Edit", "#32770"...).
inline std::wstring ClassOf(HWND window) {
    wchar_t buffer[64] = {};
    GetClassNameW(window, buffer, 64);
    return buffer;
}

// The window's styles (WS_*, and the control's own in the low word) and extended styles.
inline DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)); }
inline DWORD ExStyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)); }

}  // namespace vellumor::test_windows
