#pragma once
// The program's message boxes: the error box, the unsaved-changes question, the general
// failure box and the question before a risk, each modal to the main window and centred on
// the screen.

#include <windows.h>

#include "platform/message_boxes.h"

namespace vellumor::win32 {

class WindowsMessageBoxes : public MessageBoxes {
  public:
    explicit WindowsMessageBoxes(HWND owner = nullptr) : owner_(owner) {}

    // The window the boxes are modal to; none makes them modal to the whole thread.
    void SetOwner(HWND owner) { owner_ = owner; }

    void ShowError(const Text& message) override;
    Answer Confirm(const Text& message) override;
    void ShowFailure(const Text& message) override;
    Answer ConfirmRisk(const Text& message) override;

    // The general failure box's caption: the application title.
    static constexpr wchar_t kApplicationTitle[] = L"Vellumor";

  private:
    int Show(const Text& message, const wchar_t* caption, UINT type);

    HWND owner_ = nullptr;
};

// The general failure box, modal to the owner (none: to the whole thread): the
// application title as caption, the error icon, one OK button and the failure's text. The
// windows show through it what ends one of their handlers unexpectedly.
void ShowFailureBox(HWND owner, const Text& message);

}  // namespace vellumor::win32
