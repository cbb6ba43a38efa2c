// The probe window: see probe_window.h. Plain Win32, no manifest; started by the end-to-end
// driver's own tests. With PROBE_OLD_DIALOG=1 in its environment the files button shows the
// classic GetOpenFileNameW dialog instead of the common item dialog.

#include "probe_window.h"

// <windows.h> first: the other Windows headers build on it.
// clang-format off
#include <windows.h>
#include <commdlg.h>
#include <shobjidl.h>
// clang-format on

#include <string>
#include <vector>

namespace {

// Set while WM_CREATE is handled, before the controls exist. CreateWindowExW has not yet returned
// to main at that point, so the handle has to come from the window procedure.
HWND g_window = nullptr;

// The caption is where the handlers report their outcome. Each call replaces the previous text, so
// only the latest event can be read.
void SetCaption(const std::wstring& text) { SetWindowTextW(g_window, text.c_str()); }

// The reported length leaves out the terminating NUL, so one character is added for the copy and
// the result is cut to the count copied. For "abc" the buffer holds 4 characters and ends up with
// 3.
std::wstring TextOf(HWND control) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The sizing call counts the NUL and the second call does not: a value of "1" gives 2, then 1. An
// unset variable and one set to nothing both come back as an empty string.
std::wstring EnvironmentValue(const wchar_t* name) {
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return L"";
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

// The text after the program's own name on the command line.
std::wstring CommandTail() {
    const wchar_t* line = GetCommandLineW();
    bool quoted = false;
    // Blanks end the program name only outside quotes, so "C:\a b\p.exe" x y yields x y. Quotes in
    // the remaining text are kept as typed.
    while (*line && (quoted || (*line != L' ' && *line != L'\t'))) {
        if (*line == L'"') quoted = !quoted;
        ++line;
    }
    while (*line == L' ' || *line == L'\t') ++line;
    return line;
}

std::vector<std::wstring> ChooseFilesModern(HWND owner, bool& cancelled) {
    std::vector<std::wstring> paths;
    // Stays true until results are obtained, so a dialog that cannot be created is reported the
    // same way as one the user dismissed.
    cancelled = true;
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(
            CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog)))) {
        return paths;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // Adds to the dialog's own defaults instead of replacing them. Restricting the choice to the
    // file system is what lets each item supply a path below, and clearing the two must-exist
    // flags lets a typed name through even if no such file exists.
    dialog->SetOptions((options | FOS_ALLOWMULTISELECT | FOS_FORCEFILESYSTEM) &
                       ~(FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST));
    dialog->SetTitle(L"Probe Files");
    if (SUCCEEDED(dialog->Show(owner))) {
        IShellItemArray* items = nullptr;
        if (SUCCEEDED(dialog->GetResults(&items))) {
            cancelled = false;
            DWORD count = 0;
            items->GetCount(&count);
            for (DWORD i = 0; i < count; ++i) {
                IShellItem* item = nullptr;
                if (FAILED(items->GetItemAt(i, &item))) continue;
                PWSTR path = nullptr;
                if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
                    // The vector makes its own copy of the string, so the shell's allocation can
                    // be freed straight after.
                    paths.emplace_back(path);
                    CoTaskMemFree(path);
                }
                item->Release();
            }
            items->Release();
        }
    }
    dialog->Release();
    return paths;
}

std::vector<std::wstring> ChooseFilesClassic(HWND owner, bool& cancelled) {
    std::vector<std::wstring> paths;
    // One buffer receives the folder and all the chosen names. It starts zeroed, so the dialog
    // opens with no initial file name. A selection too long for it makes the call fail, which
    // counts as cancelled.
    std::wstring buffer(32768, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    // Description and pattern are each ended by a NUL, and the literal's own terminator supplies
    // the extra one that closes the list.
    ofn.lpstrFilter = L"All files (*.*)\0*.*\0";
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrTitle = L"Probe Files";
    // With multiple selection, OFN_EXPLORER is what makes the names come back separated by NULs,
    // which the parsing below depends on.
    ofn.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    cancelled = !GetOpenFileNameW(&ofn);
    if (cancelled) return paths;
    // One file: the full path. Several: the folder, then each name, each ending with NUL.
    std::wstring first(buffer.c_str());
    // Points just past the first string's NUL. Another NUL there means a single file; otherwise
    // C:\d, a.txt, b.txt becomes C:\d\a.txt and C:\d\b.txt.
    const wchar_t* next = buffer.c_str() + first.size() + 1;
    if (*next == L'\0') {
        paths.push_back(first);
        return paths;
    }
    if (!first.empty() && first.back() != L'\\') first += L'\\';
    while (*next) {
        std::wstring name(next);
        paths.push_back(first + name);
        next += name.size() + 1;
    }
    return paths;
}

// The variable is read on every click, and only the exact value 1 selects the classic dialog. The
// list is not cleared between picks, so it accumulates paths while the caption counts just the
// latest pick.
void OnFiles(HWND window) {
    bool cancelled = true;
    std::vector<std::wstring> paths = EnvironmentValue(L"PROBE_OLD_DIALOG") == L"1"
                                          ? ChooseFilesClassic(window, cancelled)
                                          : ChooseFilesModern(window, cancelled);
    if (cancelled) {
        SetCaption(L"files cancelled");
        return;
    }
    HWND list = GetDlgItem(window, probe::List);
    for (const std::wstring& path : paths)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
    SetCaption(L"files: " + std::to_wstring(paths.size()));
}

// Notification codes are specific to a control's class, so the id is matched first and the code is
// tested inside its case.
void OnCommand(HWND window, int id, int code) {
    HWND control = GetDlgItem(window, id);
    switch (id) {
        case probe::Edit:
            if (code == EN_CHANGE) SetCaption(L"edit: " + TextOf(control));
            break;
        case probe::Password:
            // The typed text is kept out of the caption, unlike the plain edit field.
            if (code == EN_CHANGE) SetCaption(L"password changed");
            break;
        case probe::Combo:
            if (code == CBN_EDITCHANGE) SetCaption(L"combo typed: " + TextOf(control));
            if (code == CBN_SELCHANGE) {
                // Reports the zero-based index, so alpha is 0 and beta is 1. The edit part may
                // still hold the old text when this notification arrives.
                SetCaption(L"combo picked: " + std::to_wstring(SendMessageW(control, CB_GETCURSEL, 0, 0)));
            }
            break;
        case probe::Check:
            if (code == BN_CLICKED) {
                // An automatic check box has already toggled itself by now, so this is the new
                // state: 1 when checked, 0 when not.
                SetCaption(L"check: " + std::to_wstring(SendMessageW(control, BM_GETCHECK, 0, 0)));
            }
            break;
        case probe::RadioA:
        case probe::RadioB:
            if (code == BN_CLICKED) SetCaption(L"radio: " + std::to_wstring(id));
            break;
        case probe::BoxBtn: {
            // Blocks until the box is answered, so the caption changes only afterwards: 6 for Yes,
            // 7 for No, 2 for Cancel.
            int answer = MessageBoxW(window, L"Probe message", L"Probe", MB_YESNOCANCEL | MB_ICONQUESTION);
            SetCaption(L"box answered: " + std::to_wstring(answer));
            break;
        }
        case probe::FilesBtn:
            OnFiles(window);
            break;
        case probe::PlainBtn:
            SetCaption(L"plain clicked");
            break;
        case probe::MenuItem:
            SetCaption(L"menu");
            break;
        default:
            break;
    }
}

// For a child window the menu argument carries the control id, which GetDlgItem and WM_COMMAND
// later use to identify it.
HWND AddControl(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id, int x, int y,
                int w, int h) {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                           nullptr);
}

void CreateControls(HWND window) {
    AddControl(window, L"EDIT", L"", WS_BORDER | ES_AUTOHSCROLL, probe::Edit, 10, 10, 300, 22);
    AddControl(window, L"EDIT", L"", WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD, probe::Password, 320, 10, 150,
               22);
    // The height of 120 includes the drop-down list, not just the visible field.
    HWND combo = AddControl(window, L"COMBOBOX", L"", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL,
                            probe::Combo, 10, 40, 300, 120);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"alpha"));
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"beta"));
    AddControl(window, L"BUTTON", L"Check", BS_AUTOCHECKBOX, probe::Check, 10, 70, 100, 20);
    // WS_GROUP starts the group that Radio B joins, so choosing one clears the other.
    AddControl(window, L"BUTTON", L"Radio A", BS_AUTORADIOBUTTON | WS_GROUP, probe::RadioA, 120, 70, 100, 20);
    AddControl(window, L"BUTTON", L"Radio B", BS_AUTORADIOBUTTON, probe::RadioB, 230, 70, 100, 20);
    // Setting the state by message sends no click notification, so the caption is left alone.
    SendMessageW(GetDlgItem(window, probe::RadioA), BM_SETCHECK, BST_CHECKED, 0);
    AddControl(window, L"LISTBOX", L"", WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY, probe::List, 10,
               100, 300, 100);
    AddControl(window, L"BUTTON", L"Box", BS_PUSHBUTTON, probe::BoxBtn, 320, 100, 75, 25);
    AddControl(window, L"BUTTON", L"Files", BS_PUSHBUTTON, probe::FilesBtn, 320, 130, 75, 25);
    AddControl(window, L"BUTTON", L"Plain", BS_PUSHBUTTON, probe::PlainBtn, 320, 160, 75, 25);
    // A snapshot taken once at creation, for example args=x y|env=hi|cwd=C:\w.
    std::wstring info = L"args=" + CommandTail() + L"|env=" + EnvironmentValue(L"PROBE_GREETING") + L"|cwd=";
    std::wstring folder(MAX_PATH * 4, L'\0');
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    AddControl(window, L"EDIT", (info + folder).c_str(), WS_BORDER | ES_AUTOHSCROLL | ES_READONLY,
               probe::Info, 10, 210, 460, 22);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_CREATE:
            g_window = window;
            CreateControls(window);
            return 0;
        case WM_COMMAND:
            OnCommand(window, LOWORD(wparam), HIWORD(wparam));
            return 0;
        case WM_DESTROY:
            // Posts the message that makes GetMessageW return 0 and so ends the loop in main.
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace

int main() {
    // The common item dialog needs COM in a single-threaded apartment, so this comes before any
    // click can open it.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof(cls);
    cls.lpfnWndProc = WindowProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour used as a class brush has to be passed as its index plus one.
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = probe::kWindowClass;
    RegisterClassExW(&cls);
    HWND window = CreateWindowExW(0, probe::kWindowClass, L"Probe", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 500, 300, nullptr, nullptr, cls.hInstance, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    MSG msg;
    // GetMessageW returns 0 on quit and -1 on error; testing for more than zero stops on both.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    CoUninitialize();
    return 0;
}
