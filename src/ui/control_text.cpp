#include "ui/control_text.h"

#include <algorithm>
#include <string>

#include "platform/win32/wide.h"

namespace vellumor {

namespace {

// length() gives the number of characters without the terminating NUL (negative for
// none); copy(buffer, size) fills at most size characters, NUL included, and gives how
// many it copied without the NUL.
template <typename Length, typename Copy>
Text ReadText(Length length, Copy copy) {
    long long characters = static_cast<long long>(length());
    if (characters <= 0) return Text();
    std::wstring buffer(static_cast<size_t>(characters) + 1, L'\0');
    long long copied = static_cast<long long>(copy(buffer.data(), characters + 1));
    buffer.resize(static_cast<size_t>(std::clamp(copied, 0LL, characters)));
    return win32::FromWide(buffer);
}

}  // namespace

Text WindowText(HWND window) {
    return ReadText([&] { return GetWindowTextLengthW(window); },
                    [&](wchar_t* buffer, long long size) {
                        return GetWindowTextW(window, buffer, static_cast<int>(size));
                    });
}

Text ListBoxEntryText(HWND listBox, size_t index) {
    return ReadText([&] { return SendMessageW(listBox, LB_GETTEXTLEN, index, 0); },
                    [&](wchar_t* buffer, long long) {
                        return SendMessageW(listBox, LB_GETTEXT, index, reinterpret_cast<LPARAM>(buffer));
                    });
}

Text ComboBoxEntryText(HWND comboBox, size_t index) {
    return ReadText([&] { return SendMessageW(comboBox, CB_GETLBTEXTLEN, index, 0); },
                    [&](wchar_t* buffer, long long) {
                        return SendMessageW(comboBox, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer));
                    });
}

Text DroppedFilePath(HDROP drop, UINT index) {
    return ReadText([&] { return DragQueryFileW(drop, index, nullptr, 0); },
                    [&](wchar_t* buffer, long long size) {
                        return DragQueryFileW(drop, index, buffer, static_cast<UINT>(size));
                    });
}

}  // namespace vellumor
