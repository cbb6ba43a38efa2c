#include "ui/base_window.h"

#include <exception>

#include "platform/win32/wide.h"
#include "platform/win32/window_placement.h"
#include "platform/win32/windows_message_boxes.h"

namespace vellumor {

namespace {

bool RegisterOnce(HINSTANCE instance, const wchar_t* name, int icon, WNDPROC procedure) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    // A second window of the same kind (in tests) finds the class already there.
    if (GetClassInfoExW(instance, name, &windowClass)) return true;
    windowClass = WNDCLASSEXW{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    if (icon != 0) {
        windowClass.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(icon), IMAGE_ICON,
                                                          GetSystemMetrics(SM_CXICON),
                                                          GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
        windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(icon), IMAGE_ICON,
                                                            GetSystemMetrics(SM_CXSMICON),
                                                            GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    }
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

BaseWindow::~BaseWindow() {
    if (window_) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

bool BaseWindow::CreateFrame(HINSTANCE instance, const ClassSpec& windowClass, const FrameSpec& frame) {
    if (window_ || !RegisterOnce(instance, windowClass.name, windowClass.icon, &BaseWindow::WindowProc)) {
        return false;
    }
    return CreateWindowExW(frame.exStyle, windowClass.name, frame.caption, frame.style, frame.left, frame.top,
                           frame.width, frame.height, frame.owner, frame.menu, instance, this) != nullptr;
}

LRESULT CALLBACK BaseWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    BaseWindow* self = nullptr;
    if (message == WM_NCCREATE) {
        self = static_cast<BaseWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<BaseWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    return self->Dispatch(window, message, wParam, lParam);
}

LRESULT BaseWindow::Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCDESTROY) {
        // Destroyed with its owner, or at exit: forget the handle so nothing uses it again.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        window_ = nullptr;
        OnDestroyed();
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // Nothing may unwind through the system's code: an unexpected failure ends the handler
    // and is shown in the application's general failure box.
    Text failure;
    try {
        return HandleMessage(message, wParam, lParam);
    } catch (const std::exception& error) {
        failure = Utf8ToText(error.what());
    } catch (...) {
        failure = u"An unexpected error occurred.";
    }
    win32::ShowFailureBox(window, failure);
    // A window whose creation failed is not made.
    return message == WM_CREATE ? -1 : 0;
}

void BaseWindow::CreateControls(HINSTANCE instance, std::span<const ControlEntry> controls,
                                DWORD (*extraStyle)(const ControlEntry&)) {
    for (const ControlEntry& entry : controls) {
        ControlClass kind = ClassFor(entry.kind);
        DWORD style = WS_CHILD | WS_VISIBLE | kind.style | (extraStyle ? extraStyle(entry) : 0);
        LayoutRect rect = ScaleToDpi(entry.rect, static_cast<int>(dpi_));
        CreateWindowExW(kind.exStyle, kind.className, entry.caption, style, rect.left, rect.top, rect.width,
                        rect.height, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(entry.id)),
                        instance, nullptr);
    }
}

void BaseWindow::ApplyFonts(std::span<const FontSpec> fonts, std::span<const ControlEntry> controls,
                            bool redraw) {
    std::vector<win32::UniqueFont> made;
    made.reserve(fonts.size());
    for (const FontSpec& font : fonts) {
        made.emplace_back(CreateFontW(FontHeight(font, dpi_), 0, 0, 0, font.weight, FALSE, font.underline,
                                      FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                      DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma"));
    }
    for (const ControlEntry& entry : controls) {
        HFONT font = entry.font < made.size() ? made[entry.font].get() : nullptr;
        SendMessageW(Control(entry.id), WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw ? TRUE : FALSE);
    }
    fonts_ = std::move(made);
}

void BaseWindow::CentreOn(const RECT& area, SIZE size, bool resize, const RECT* keepInside) {
    POINT corner = win32::CentredIn(size, area);
    if (keepInside) corner = win32::KeptInside(corner, size, *keepInside);
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (resize ? 0 : SWP_NOSIZE);
    SetWindowPos(window_, nullptr, corner.x, corner.y, size.cx, size.cy, flags);
}

}  // namespace vellumor
