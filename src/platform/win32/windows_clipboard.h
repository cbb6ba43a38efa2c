#pragma once

#include <windows.h>

#include "platform/clipboard.h"

namespace vellumor::win32 {

// Use it on one thread only: it owns a hidden window of that thread, the clipboard's owner.
class WindowsClipboard : public Clipboard {
  public:
    WindowsClipboard() = default;
    ~WindowsClipboard() override;
    WindowsClipboard(const WindowsClipboard&) = delete;
    WindowsClipboard& operator=(const WindowsClipboard&) = delete;

    Status SetPrivateText(const Text& text) override;
    Status SetText(const Text& text) override;

  private:
    Status Put(const Text& text, bool isPrivate);

    // The clipboard needs an owner window: with none, emptying it leaves no owner and
    // SetClipboardData may refuse the data. A message-only window, made at first use.
    HWND owner_ = nullptr;
};

}  // namespace vellumor::win32
