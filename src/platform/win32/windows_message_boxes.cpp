#include "platform/win32/windows_message_boxes.h"

#include "platform/win32/wide.h"
#include "platform/win32/window_placement.h"

namespace vellumor::win32 {

namespace {

// MessageBoxW places its box over the owner's monitor as it sees fit; a CBT hook catches
// the box as it is activated, before it is shown, and moves it to the centre of the screen
// (the work area of the monitor the owner is on, or of the primary one).
thread_local HHOOK t_hook = nullptr;
thread_local HWND t_owner = nullptr;

void CentreOnScreen(HWND box) {
    HMONITOR monitor = t_owner ? MonitorFromWindow(t_owner, MONITOR_DEFAULTTOPRIMARY)
                               : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    RECT work = WorkAreaOf(monitor);
    RECT boxRect{};
    if (IsRectEmpty(&work) || !GetWindowRect(box, &boxRect)) return;
    POINT corner = CentredIn(SizeOf(boxRect), work);
    SetWindowPos(box, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK CentreBoxHook(int code, WPARAM wParam, LPARAM lParam) {
    HHOOK hook = t_hook;
    if (code == HCBT_ACTIVATE) {
        HWND window = reinterpret_cast<HWND>(wParam);
        wchar_t className[16] = {};
        GetClassNameW(window, className, ARRAYSIZE(className));
        if (lstrcmpW(className, L"#32770") == 0) {
            CentreOnScreen(window);
            // One box per hook: unhook now so that nothing the box starts is moved.
            UnhookWindowsHookEx(hook);
            t_hook = nullptr;
        }
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

// Installs the hook for the one box about to be shown and removes it if the box never
// activated (for example when it could not be created).
class CentreNextBox {
  public:
    explicit CentreNextBox(HWND owner) {
        t_owner = owner;
        if (!t_hook) t_hook = SetWindowsHookExW(WH_CBT, CentreBoxHook, nullptr, GetCurrentThreadId());
    }
    ~CentreNextBox() {
        if (t_hook) UnhookWindowsHookEx(t_hook);
        t_hook = nullptr;
        t_owner = nullptr;
    }
    CentreNextBox(const CentreNextBox&) = delete;
    CentreNextBox& operator=(const CentreNextBox&) = delete;
};

int ShowBox(HWND owner, const Text& message, const wchar_t* caption, UINT type) {
    if (owner && !IsWindow(owner)) owner = nullptr;
    // Without an owner the box is made modal to every window of the thread.
    type |= owner ? MB_APPLMODAL : MB_TASKMODAL;
    CentreNextBox centre(owner);
    return MessageBoxW(owner, Wide(message), caption, type);
}

}  // namespace

void ShowFailureBox(HWND owner, const Text& message) {
    ShowBox(owner, message, WindowsMessageBoxes::kApplicationTitle, MB_OK | MB_ICONERROR);
}

int WindowsMessageBoxes::Show(const Text& message, const wchar_t* caption, UINT type) {
    return ShowBox(owner_, message, caption, type);
}

void WindowsMessageBoxes::ShowError(const Text& message) { Show(message, L"Error", MB_OK | MB_ICONERROR); }

Answer WindowsMessageBoxes::Confirm(const Text& message) {
    // The standard Yes/No/Cancel buttons read "&Yes", "&No" and "Cancel"; closing the box
    // with Escape or its close button answers IDCANCEL.
    switch (Show(message, L"Confirm", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON1)) {
        case IDYES:
            return Answer::Yes;
        case IDNO:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

void WindowsMessageBoxes::ShowFailure(const Text& message) { ShowFailureBox(owner_, message); }

Answer WindowsMessageBoxes::ConfirmRisk(const Text& message) {
    // A Yes/No box has no Cancel: Escape and its close button are disabled, so the answer
    // is always one of the two; anything else is taken as the safe one.
    const int answer = Show(message, kApplicationTitle, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    return answer == IDYES ? Answer::Yes : Answer::No;
}

}  // namespace vellumor::win32
