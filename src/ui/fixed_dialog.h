#pragma once
// A fixed-size dialog window built in code rather than from a dialog template: the
// controls come from a table laid out at 96 DPI and scaled to the window's DPI. It is
// created hidden, shown modally over its owner and hidden again, so that it keeps its
// place between showings.

#include <windows.h>

#include <span>

#include "core/text.h"
#include "ui/base_window.h"

namespace vellumor {

class FixedDialog : public BaseWindow {
  protected:
    struct DialogLayout {
        const wchar_t* className;
        const wchar_t* caption;
        DWORD style;
        DWORD exStyle;
        LayoutSize client;  // at 96 DPI
        std::span<const FontSpec> fonts;
        std::span<const ControlEntry> controls;
        // Styles a table entry needs beyond its kind's (a group's first button); may be null.
        DWORD (*extraStyle)(const ControlEntry&) = nullptr;
    };

    FixedDialog() = default;

    // Creates the hidden window owned by `owner` and its controls, whose tab order is the
    // order of the table. The layout's tables must outlive the dialog. False when the window
    // could not be created.
    bool CreateDialogWindow(HINSTANCE instance, HWND owner, const DialogLayout& layout);

    // Shows the dialog modally with the focus on the control `focusId`: the owner is
    // disabled until EndModal. Centred over the owner the first time; later showings keep
    // the position it had when it was last closed. Returns what EndModal was given, or
    // IDCANCEL when the dialog cannot be shown.
    int RunModal(int focusId);
    void EndModal(int result);
    bool showing() const { return running_; }

    Text ControlText(int id) const;
    void SetControlText(int id, const Text& text);

    // Enter and Escape, before the dialog manager sees them; true when handled here.
    virtual bool OnDialogKey(HWND focus, WPARAM key) = 0;
    virtual void OnCommand(int id, int code, HWND control) = 0;
    // Closing from the frame (Alt+F4, the close box, or an edit control asking for it).
    virtual void OnClose() = 0;
    // Messages the frame leaves to the form; true when the form handled them.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) final;
    void OnDestroyed() final;
    bool PreTranslate(MSG& msg);
    void ApplyDpi(UINT dpi);
    void CentreOverOwner();
    void FocusControl(HWND control);

    HWND owner_ = nullptr;
    DialogLayout layout_{};
    bool placed_ = false;
    bool running_ = false;
    int result_ = IDCANCEL;
    HWND lastFocus_ = nullptr;
};

}  // namespace vellumor
