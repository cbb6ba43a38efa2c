// The yardstick for Vellumor's start-up that shows the same things and nothing more: the
// main window with the same controls, font, menu, icon and manifest, laid out at the
// system DPI, and the About box and the Timestamp Servers dialog created hidden behind it
// with their own fonts. No settings, no COM, no project or signing code: what Vellumor
// takes beyond this is the cost of its own start-up work.

// <windows.h> goes first: the other system headers need its types.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <iterator>
#include <vector>

#include "ui/control_ids.h"
#include "ui/main_form_controls.h"
#include "version.h"

namespace {

using namespace vellumor;
using namespace vellumor::main_form;

constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kWindowExStyle = WS_EX_ACCEPTFILES;
constexpr UINT kStartup = WM_USER + 1;

UINT dpi = 96;
HFONT mainFont = nullptr;

int Scale(int value) { return MulDiv(value, static_cast<int>(dpi), 96); }

HFONT Tahoma(int height96, int weight, bool underline) {
    return CreateFontW(MulDiv(height96, static_cast<int>(dpi), 96), 0, 0, 0, weight, FALSE, underline, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}

// The main window's controls, font and layout at the designed size.
void CreateMainControls(HWND window, HINSTANCE instance) {
    for (const ControlEntry& entry : kControls) {
        ControlClass kind = ClassFor(entry.kind);
        CreateWindowExW(kind.exStyle, kind.className, entry.caption,
                        WS_CHILD | WS_VISIBLE | WS_GROUP | kind.style, Scale(entry.rect.left),
                        Scale(entry.rect.top), Scale(entry.rect.width), Scale(entry.rect.height), window,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(entry.id)), instance, nullptr);
    }
    SendMessageW(GetDlgItem(window, ids::PFXPassword), EM_SETPASSWORDCHAR, L'*', 0);
    for (const RadioGroupIds& group : kRadioGroups) {
        SendMessageW(GetDlgItem(window, group.items[0]), BM_SETCHECK, BST_CHECKED, 0);
    }

    mainFont = CreateFontW(FontHeight(kFonts[0], dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
    for (const ControlEntry& entry : kControls) {
        SendMessageW(GetDlgItem(window, entry.id), WM_SETFONT, reinterpret_cast<WPARAM>(mainFont), FALSE);
    }
    SendMessageW(GetDlgItem(window, ids::FileList), LB_SETITEMHEIGHT, 0,
                 MAKELPARAM(Scale(kFileListItemHeight), 0));

    // The labels are measured, as the program sizes them by their text.
    HDC dc = GetDC(window);
    HGDIOBJ previous = SelectObject(dc, mainFont);
    for (const ControlEntry& entry : kControls) {
        SIZE extent{};
        GetTextExtentPoint32W(dc, entry.caption, lstrlenW(entry.caption), &extent);
    }
    SelectObject(dc, previous);
    ReleaseDC(window, dc);

    HDWP positions = BeginDeferWindowPos(static_cast<int>(std::size(kControls)));
    for (const ControlEntry& entry : kControls) {
        int height = Scale(entry.rect.height) + (entry.kind == ControlKind::ComboBox ? Scale(160) : 0);
        positions = DeferWindowPos(positions, GetDlgItem(window, entry.id), nullptr, Scale(entry.rect.left),
                                   Scale(entry.rect.top), Scale(entry.rect.width), height,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
    EndDeferWindowPos(positions);
    SendMessageW(GetDlgItem(window, ids::TimeStampLocation), CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_COMPOSITED);
    RedrawWindow(window, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            CreateMainControls(window, reinterpret_cast<CREATESTRUCTW*>(lParam)->hInstance);
            PostMessageW(window, kStartup, 0, 0);
            return 0;
        case kStartup:
            SetWindowTextW(window, L"Vellumor " VELLUMOR_VERSION_TEXT L" - Untitled");
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CTLCOLORSTATIC) {
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

struct DialogControl {
    int id;
    const wchar_t* windowClass;
    const wchar_t* text;
    DWORD style;
    DWORD exStyle;
    int left, top, width, height;
    size_t font;
};

// A hidden fixed-size dialog as the program makes them: frame, controls, fonts, size.
void CreateHiddenDialog(HINSTANCE instance, HWND owner, const wchar_t* className, const wchar_t* caption,
                        DWORD style, int clientWidth, int clientHeight, const std::vector<HFONT>& fonts,
                        const std::vector<DialogControl>& controls) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DialogProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = className;
    RegisterClassExW(&windowClass);
    HWND dialog = CreateWindowExW(WS_EX_DLGMODALFRAME, className, caption, style, 0, 0, 0, 0, owner, nullptr,
                                  instance, nullptr);
    for (const DialogControl& control : controls) {
        HWND child = CreateWindowExW(
            control.exStyle, control.windowClass, control.text, control.style | WS_CHILD | WS_VISIBLE, 0, 0,
            0, 0, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), instance, nullptr);
        SetWindowPos(child, nullptr, Scale(control.left), Scale(control.top), Scale(control.width),
                     Scale(control.height), SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fonts[control.font]), TRUE);
    }
    RECT outer{0, 0, Scale(clientWidth), Scale(clientHeight)};
    AdjustWindowRectExForDpi(&outer, style, FALSE, WS_EX_DLGMODALFRAME, dpi);
    SetWindowPos(dialog, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = MainProc;
    windowClass.hInstance = instance;
    windowClass.hIcon =
        static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                      GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"SameControlsWindow";
    RegisterClassExW(&windowClass);

    dpi = GetDpiForSystem();
    if (dpi == 0) dpi = 96;
    HMENU menu = CreateMenu();
    HMENU file = CreatePopupMenu();
    HMENU options = CreatePopupMenu();
    HMENU help = CreatePopupMenu();
    const wchar_t* fileItems[] = {L"&New", L"&Open...", L"&Save", L"Save &as...", L"E&xit"};
    const int fileIds[] = {ids::New1, ids::Open1, ids::Save1, ids::Saveas1, ids::Exit1};
    for (size_t i = 0; i < std::size(fileItems); ++i) AppendMenuW(file, MF_STRING, fileIds[i], fileItems[i]);
    AppendMenuW(options, MF_STRING, ids::Certificate1, L"&Certificate...");
    AppendMenuW(options, MF_STRING, ids::OneRun1, L"Sign All Files in One &Run");
    AppendMenuW(help, MF_STRING, ids::WebsiteFAQ1, L"&Web site FAQ...");
    AppendMenuW(help, MF_STRING, ids::About1, L"&About...");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(options), L"&Options");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(help), L"&Help");

    RECT outer{0, 0, Scale(kDesignedClient.width), Scale(kDesignedClient.height)};
    AdjustWindowRectExForDpi(&outer, kWindowStyle, TRUE, kWindowExStyle, dpi);
    int width = outer.right - outer.left;
    int height = outer.bottom - outer.top;
    HWND window =
        CreateWindowExW(kWindowExStyle, L"SameControlsWindow", kDesignedCaption, kWindowStyle, CW_USEDEFAULT,
                        CW_USEDEFAULT, width, height, nullptr, menu, instance, nullptr);
    if (!window) return 1;

    constexpr DWORD kLabel = SS_CENTER | SS_NOPREFIX;
    CreateHiddenDialog(
        instance, window, L"SameControlsAbout", L"About", WS_POPUP | WS_CAPTION, 363, 208,
        {Tahoma(-11, FW_NORMAL, false), Tahoma(-16, FW_BOLD, false), Tahoma(-11, FW_NORMAL, true)},
        {
            {ids::AboutLabel1, L"STATIC", L"Vellumor " VELLUMOR_VERSION_TEXT, kLabel, 0, 29, 16, 305, 19, 1},
            {ids::AboutLabel2, L"STATIC", L"Copyright \u00A9 2026 Tarnwick", kLabel, 0, 73, 56, 217, 13, 0},
            {ids::AboutLabel3, L"STATIC", L"Tarnwick", kLabel, 0, 73, 72, 217, 13, 0},
            {ids::AboutLabel4, L"STATIC", L"www.example.com", kLabel | SS_NOTIFY, 0, 69, 96, 228, 13, 2},
            {IDOK, L"BUTTON", L"Ok", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 113, 168, 137, 25, 0},
        });
    CreateHiddenDialog(
        instance, window, L"SameControlsServers", L"Timestamp Servers", WS_POPUP | WS_CAPTION | WS_SYSMENU,
        577, 310, {Tahoma(-11, FW_NORMAL, false)},
        {
            {ids::TSList, L"EDIT", L"",
             WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, WS_EX_CLIENTEDGE, 0, 0,
             577, 249, 0},
            {IDOK, L"BUTTON", L"Ok", WS_TABSTOP | BS_PUSHBUTTON, 0, 184, 272, 89, 25, 0},
            {IDCANCEL, L"BUTTON", L"Cancel", WS_TABSTOP | BS_PUSHBUTTON, 0, 304, 272, 89, 25, 0},
        });

    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    const RECT& work = info.rcWork;
    SetWindowPos(window, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(window, showCommand);
    UpdateWindow(window);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
