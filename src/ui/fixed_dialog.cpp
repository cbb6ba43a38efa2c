#include "ui/fixed_dialog.h"

#include <exception>
#include <utility>

#include "platform/win32/wide.h"

namespace vellumor {

namespace {

int Scale(int value, UINT dpi) { return MulDiv(value, static_cast<int>(dpi), 96); }

bool RegisterFrameClass(HINSTANCE instance, const wchar_t* className, WNDPROC procedure) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = className;
    // A second dialog of the same kind (in tests) finds the class already there.
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

FixedDialog::~FixedDialog() {
    if (window_) {
        // The form part of this object is gone already: no message may reach it.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

bool FixedDialog::CreateFrame(HINSTANCE instance, HWND owner, const FrameSpec& frame,
                              std::vector<FontSpec> fonts, std::vector<ControlSpec> controls) {
    if (window_ || !RegisterFrameClass(instance, frame.className, &FixedDialog::WindowProc)) return false;
    owner_ = owner;
    frame_ = frame;
    fontSpecs_ = std::move(fonts);
    controls_ = std::move(controls);

    // Sized and placed once the DPI is known; a popup window ignores CW_USEDEFAULT anyway.
    if (!CreateWindowExW(frame.exStyle, frame.className, frame.caption, frame.style, 0, 0, 0, 0, owner,
                         nullptr, instance, this)) {
        return false;
    }
    for (const ControlSpec& control : controls_) {
        CreateWindowExW(control.exStyle, control.windowClass, win32::Wide(control.text),
                        control.style | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), instance, nullptr);
    }
    UINT dpi = GetDpiForWindow(owner ? owner : window_);
    ApplyDpi(dpi ? dpi : 96);
    return true;
}

int FixedDialog::RunModal(int focusId) {
    // A second request while the dialog is up (a posted click reaching the disabled owner)
    // must not stack a second loop on the first.
    if (!window_ || running_) return IDCANCEL;

    // The owner may have moved to a monitor with another DPI since the last showing.
    UINT ownerDpi = GetDpiForWindow(owner_ ? owner_ : window_);
    if (ownerDpi && ownerDpi != dpi_) ApplyDpi(ownerDpi);
    if (!placed_) {
        CentreOverOwner();
        placed_ = true;
    }

    bool ownerWasEnabled = owner_ && IsWindowEnabled(owner_);
    if (owner_) EnableWindow(owner_, FALSE);
    running_ = true;
    result_ = IDCANCEL;
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    FocusControl(Control(focusId));

    MSG msg;
    while (running_ && window_) {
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
    if (window_) ShowWindow(window_, SW_HIDE);
    if (owner_ && ownerWasEnabled) SetActiveWindow(owner_);
    return result_;
}

void FixedDialog::EndModal(int result) {
    result_ = result;
    running_ = false;
    // A click sent from another thread is handled inside GetMessage, which would go on
    // waiting for a posted message: give the loop one so that it sees the end.
    if (window_) PostMessageW(window_, WM_NULL, 0, 0);
}

Text FixedDialog::ControlText(int id) const {
    HWND control = Control(id);
    int length = GetWindowTextLengthW(control);
    if (length <= 0) return Text();
    std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
    int copied = GetWindowTextW(control, buffer.data(), length + 1);
    buffer.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return win32::FromWide(buffer);
}

void FixedDialog::SetControlText(int id, const Text& text) { SetWindowTextW(Control(id), win32::Wide(text)); }

bool FixedDialog::OnMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

bool FixedDialog::PreTranslate(MSG& msg) {
    if (msg.hwnd != window_ && !IsChild(window_, msg.hwnd)) return false;
    // The dialog manager would turn Enter into IDOK even with the focus on Cancel, and a
    // multi-line edit turns Escape into WM_CLOSE: the form decides both keys itself.
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE) &&
        OnDialogKey(GetFocus(), msg.wParam)) {
        return true;
    }
    return IsDialogMessageW(window_, &msg) != FALSE;
}

void FixedDialog::ApplyDpi(UINT dpi) {
    dpi_ = dpi;
    std::vector<ScopedFont> fonts;
    for (const FontSpec& entry : fontSpecs_) {
        fonts.emplace_back(CreateFontW(Scale(entry.height96, dpi), 0, 0, 0, entry.weight, FALSE, entry.underline,
                                       FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma"));
    }
    for (const ControlSpec& entry : controls_) {
        HWND control = Control(entry.id);
        SetWindowPos(control, nullptr, Scale(entry.left, dpi), Scale(entry.top, dpi), Scale(entry.width, dpi),
                     Scale(entry.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
        HFONT font = entry.font < fonts.size() ? fonts[entry.font].get() : nullptr;
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    // The controls use the new fonts now, so the old ones can go.
    fonts_ = std::move(fonts);

    RECT outer{0, 0, Scale(frame_.clientWidth, dpi), Scale(frame_.clientHeight, dpi)};
    DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE));
    AdjustWindowRectExForDpi(&outer, style, FALSE, exStyle, dpi);
    SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The frame actually drawn may differ from the computed one (a window manager's own
    // frame, a caption still at the old DPI): correct by what the client area came out as.
    RECT client;
    RECT window;
    GetClientRect(window_, &client);
    GetWindowRect(window_, &window);
    int missingWidth = Scale(frame_.clientWidth, dpi) - client.right;
    int missingHeight = Scale(frame_.clientHeight, dpi) - client.bottom;
    if (missingWidth != 0 || missingHeight != 0) {
        SetWindowPos(window_, nullptr, 0, 0, window.right - window.left + missingWidth,
                     window.bottom - window.top + missingHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void FixedDialog::CentreOverOwner() {
    RECT dialog;
    GetWindowRect(window_, &dialog);
    HMONITOR monitor = MonitorFromWindow(owner_ ? owner_ : window_, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(monitor, &info);
    RECT anchor = info.rcWork;
    if (owner_ && !IsIconic(owner_)) GetWindowRect(owner_, &anchor);

    int width = dialog.right - dialog.left;
    int height = dialog.bottom - dialog.top;
    int left = anchor.left + (anchor.right - anchor.left - width) / 2;
    int top = anchor.top + (anchor.bottom - anchor.top - height) / 2;
    // Keep the whole dialog, its caption above all, on the owner's monitor.
    const RECT& work = info.rcWork;
    if (left + width > work.right) left = work.right - width;
    if (top + height > work.bottom) top = work.bottom - height;
    if (left < work.left) left = work.left;
    if (top < work.top) top = work.top;
    SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FixedDialog::FocusControl(HWND control) {
    if (!control) return;
    SetFocus(control);
    lastFocus_ = control;
}

LRESULT CALLBACK FixedDialog::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    FixedDialog* self = nullptr;
    if (message == WM_NCCREATE) {
        self = static_cast<FixedDialog*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<FixedDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    // Nothing may unwind through the system's code: an unexpected failure ends the handler
    // and is shown the way the application shows any such failure.
    try {
        return self->HandleMessage(message, wParam, lParam);
    } catch (const std::exception& failure) {
        MessageBoxW(window, win32::Wide(Utf8ToText(failure.what())), L"Vellumor", MB_OK | MB_ICONERROR);
    } catch (...) {
        MessageBoxW(window, L"Unexpected failure", L"Vellumor", MB_OK | MB_ICONERROR);
    }
    return 0;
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
                                       : GetNextDlgTabItem(window_, GetFocus(), wParam != 0);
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
                if (focus && IsChild(window_, focus)) lastFocus_ = focus;
            } else if (lastFocus_ && IsChild(window_, lastFocus_)) {
                SetFocus(lastFocus_);
            }
            return 0;
        case WM_DPICHANGED: {
            UINT dpi = HIWORD(wParam);
            if (dpi != dpi_) {
                ApplyDpi(dpi);
                const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
                SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            return 0;
        }
        case WM_NCDESTROY: {
            // Destroyed with its owner at exit: forget the handle so nothing uses it again.
            HWND window = window_;
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            window_ = nullptr;
            running_ = false;
            return DefWindowProcW(window, message, wParam, lParam);
        }
        default:
            break;
    }
    if (OnMessage(message, wParam, lParam, result)) return result;
    return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace vellumor
