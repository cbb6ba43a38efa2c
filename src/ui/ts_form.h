#pragma once
// The "Timestamp Servers" dialog: the list as free text, one server per line. Created
// hidden at start-up and reused, so that it keeps its position between showings.

#include <windows.h>

#include <vector>

#include "core/text.h"
#include "ui/fixed_dialog.h"

namespace vellumor {

class TTSForm : private FixedDialog {
  public:
    TTSForm() = default;

    // Creates the hidden dialog owned by the main window.
    void Create(HINSTANCE instance, HWND owner);
    // Shows the dialog modally filled with the list; on Ok replaces the list and returns
    // true; on Cancel, Escape or close leaves it and returns false.
    bool EditServerList(std::vector<Text>& servers);

    using FixedDialog::window;

  private:
    void OkBtnClick();
    void CancelBtnClick();

    bool OnDialogKey(HWND focus, WPARAM key) override;
    void OnCommand(int id, int code, HWND control) override;
    void OnClose() override;
};

}  // namespace vellumor
