#pragma once
// The "Timestamp Servers" dialog: the list as free text, one server per line. Created
// hidden at its first showing, not at start-up (most runs never open it), and reused, so
// that it keeps its position between showings.

#include <windows.h>

#include <vector>

#include "core/text.h"
#include "ui/fixed_dialog.h"

namespace vellumor {

class TTSForm : private FixedDialog {
  public:
    TTSForm() = default;

    // Keeps what the dialog needs to be made at its first showing.
    void Prepare(HINSTANCE instance, HWND owner);
    // Prepares the dialog and creates it hidden now.
    void Create(HINSTANCE instance, HWND owner);
    // Shows the dialog modally (created first if it has not been) filled with the list; on
    // Ok replaces the list and returns true; on Cancel, Escape or close leaves it and
    // returns false.
    bool EditServerList(std::vector<Text>& servers);

    using FixedDialog::window;

  private:
    bool CreateWindowNow();
    void OkBtnClick();
    void CancelBtnClick();

    bool OnDialogKey(HWND focus, WPARAM key) override;
    void OnCommand(int id, int code, HWND control) override;
    void OnClose() override;

    HINSTANCE instance_ = nullptr;
    HWND owner_ = nullptr;
    bool prepared_ = false;
};

}  // namespace vellumor
