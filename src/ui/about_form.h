#pragma once
// The About box. Created hidden at start-up and reused, so that it keeps its position
// between showings.

#include <windows.h>

#include <array>

#include "core/text.h"
#include "ui/fixed_dialog.h"

namespace vellumor {

class Shell;

class TAboutForm : private FixedDialog {
  public:
    TAboutForm() = default;

    void Create(HINSTANCE instance, HWND owner, Shell& shell);
    void ShowModal();

    using FixedDialog::window;

  private:
    void Label4Click();
    void OkBtnClick();

    bool OnDialogKey(HWND focus, WPARAM key) override;
    void OnCommand(int id, int code, HWND control) override;
    void OnClose() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    Shell* shell_ = nullptr;
    // The maker's host, shown by the web label: the table points into it.
    Text host_;
    std::array<ControlEntry, 5> controls_{};
};

// The maker's FAQ page, opened from the Help menu.
void OpenFaqPage(Shell& shell);

}  // namespace vellumor
