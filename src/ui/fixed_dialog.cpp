#include "ui/fixed_dialog.h"

#include "platform/win32/wide.h"
#include "platform/win32/window_placement.h"
#include "ui/control_text.h"

namespace vellumor {

bool FixedDialog::CreateDialogWindow(HINSTANCE instance, HWND owner, const DialogLayout& layout) {
    owner_ = owner;
    layout_ = layout;
    // Sized and placed once the DPI is known; a popup window ignores CW_USEDEFAULT anyway.
    if (!CreateFrame(instance, {layout.className}, {layout.caption, layout.style, layout.exStyle, owner}))
        return false;
    CreateControls(instance, layout.controls, layout.extraStyle);
    UINT dpi = GetDpiForWindow(owner ? owner : window());
    ApplyDpi(dpi ? dpi : kDesignDpi);
    return true;
}

int FixedDialog::RunModal(int focusId) {
    // A second request while the dialog is up (a posted click reaching the disabled owner)
    // must not stack a second loop on the first.
    if (!window() || running_) return IDCANCEL;

    // The owner may have moved to a monitor with another DPI since the last showing.
    UINT ownerDpi = GetDpiForWindow(owner_ ? owner_ : window());
    if (ownerDpi && ownerDpi != dpi()) ApplyDpi(ownerDpi);
    if (!placed_) {
        CentreOverOwner();
        placed_ = true;
    }

    bool ownerWasEnabled = owner_ && IsWindowEnabled(owner_);
    if (owner_) EnableWindow(owner_, FALSE);
    running_ = true;
    result_ = IDCANCEL;
    ShowWindow(window(), SW_SHOW);
    SetForegroundWindow(window());
    FocusControl(Control(focusId));

    MSG msg;
    while (running_ && window()) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // The program is ending: leave the quit message for the main loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got == -1) break;
        if (PreTranslate(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    running_ = false;

    // The owner is enabled before the dialog hides, so that the system activates it rather
    // than some other program's window.
    if (owner_ && ownerWasEnabled) EnableWindow(owner_, TRUE);
    if (window()) ShowWindow(window(), SW_HIDE);
    if (owner_ && ownerWasEnabled) SetActiveWindow(owner_);
    return result_;
}

void FixedDialog::EndModal(int result) {
    result_ = result;
    running_ = false;
    // A click sent from another thread is handled inside GetMessage, which would go on
    // waiting for a posted message: give the loop one so that it sees the end.
    if (window()) PostMessageW(window(), WM_NULL, 0, 0);
}

Text FixedDialog::ControlText(int id) const { return WindowText(Control(id)); }

void FixedDialog::SetControlText(int id, const Text& text) { SetWindowTextW(Control(id), win32::Wide(text)); }

bool FixedDialog::OnMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

bool FixedDialog::PreTranslate(MSG& msg) {
    if (msg.hwnd != window() && !IsChild(window(), msg.hwnd)) return false;
    // The dialog manager would turn Enter into IDOK even with the focus on Cancel, and a
    // multi-line edit turns Escape into WM_CLOSE: the form decides both keys itself.
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE) &&
        OnDialogKey(GetFocus(), msg.wParam)) {
        return true;
    }
    return IsDialogMessageW(window(), &msg) != FALSE;
}

void FixedDialog::ApplyDpi(UINT dpi) {
    SetDpi(dpi);
    for (const ControlEntry& entry : layout_.controls) {
        LayoutRect rect = ScaleToDpi(entry.rect, static_cast<int>(this->dpi()));
        SetWindowPos(Control(entry.id), nullptr, rect.left, rect.top, rect.width, rect.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ApplyFonts(layout_.fonts, layout_.controls, true);

    int clientWidth = Scale(layout_.client.width);
    int clientHeight = Scale(layout_.client.height);
    RECT outer{0, 0, clientWidth, clientHeight};
    DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window(), GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(window(), GWL_EXSTYLE));
    AdjustWindowRectExForDpi(&outer, style, FALSE, exStyle, this->dpi());
    SetWindowPos(window(), nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The frame actually drawn may differ from the computed one (a window manager's own
    // frame, a caption still at the old DPI): correct by what the client area came out as.
    RECT client;
    RECT frame;
    GetClientRect(window(), &client);
    GetWindowRect(window(), &frame);
    int missingWidth = clientWidth - client.right;
    int missingHeight = clientHeight - client.bottom;
    if (missingWidth != 0 || missingHeight != 0) {
        SetWindowPos(window(), nullptr, 0, 0, frame.right - frame.left + missingWidth,
                     frame.bottom - frame.top + missingHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void FixedDialog::CentreOverOwner() {
    RECT dialog;
    GetWindowRect(window(), &dialog);
    RECT work = win32::WorkAreaOf(MonitorFromWindow(owner_ ? owner_ : window(), MONITOR_DEFAULTTONEAREST));
    RECT anchor = work;
    if (owner_ && !IsIconic(owner_)) GetWindowRect(owner_, &anchor);
    // The whole dialog, its caption above all, stays on the owner's monitor.
    CentreOn(anchor, win32::SizeOf(dialog), false, &work);
}

void FixedDialog::FocusControl(HWND control) {
    if (!control) return;
    SetFocus(control);
    lastFocus_ = control;
}

LRESULT FixedDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    switch (message) {
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_NEXTDLGCTL: {
            // A multi-line edit moves the focus on Tab by asking its parent, as it would a
            // dialog box.
            HWND next = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                       : GetNextDlgTabItem(window(), GetFocus(), wParam != 0);
            if (next) {
                FocusControl(next);
                if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
                    SendMessageW(next, EM_SETSEL, 0, -1);
            }
            return 0;
        }
        case WM_ACTIVATE:
            // Give the focus back to the control that had it when another window came forward.
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus && IsChild(window(), focus)) lastFocus_ = focus;
            } else if (lastFocus_ && IsChild(window(), lastFocus_)) {
                SetFocus(lastFocus_);
            }
            return 0;
        case WM_DPICHANGED: {
            UINT dpi = HIWORD(wParam);
            if (dpi != this->dpi()) {
                ApplyDpi(dpi);
                const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
                SetWindowPos(window(), nullptr, suggested->left, suggested->top, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            return 0;
        }
        default:
            break;
    }
    if (OnMessage(message, wParam, lParam, result)) return result;
    return DefaultHandling(message, wParam, lParam);
}

// Destroyed with its owner at exit: a modal loop still running ends.
void FixedDialog::OnDestroyed() { running_ = false; }

}  // namespace vellumor
