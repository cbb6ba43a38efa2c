#pragma once
// The About box. Created hidden at its first showing, not at start-up (most runs never show
// it), and reused, so that it keeps its position between showings.

#include <windows.h>

#include <array>

#include "core/text.h"
#include "ui/fixed_dialog.h"

namespace vellumor {

class Shell;

class TAboutForm : private FixedDialog {
  public:
    TAboutForm() = default;

    // Keeps what the box needs to be made at its first showing; the shell must outlive it.
    void Prepare(HINSTANCE instance, HWND owner, Shell& shell);
    // Prepares the box and creates it hidden now.
    void Create(HINSTANCE instance, HWND owner, Shell& shell);
    // Shows the box modally, created first if it has not been.
    void ShowModal();

    using FixedDialog::window;

  private:
    bool CreateWindowNow();
    void Label4Click();
    void OkBtnClick();

    bool OnDialogKey(HWND focus, WPARAM key) override;
    void OnCommand(int id, int code, HWND control) override;
    void OnClose() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    HINSTANCE instance_ = nullptr;
    HWND owner_ = nullptr;
    Shell* shell_ = nullptr;
    // The maker's host, shown by the web label: the table points into it.
    Text host_;
    std::array<ControlEntry, 5> controls_{};
};

// The maker's FAQ page, opened from the Help menu.
void OpenFaqPage(Shell& shell);

}  // namespace vellumor
