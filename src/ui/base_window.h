#pragma once
// What every window of the program does the same way: its class is registered once, the
// window object is attached to its handle from WM_NCCREATE to WM_NCDESTROY, no exception
// leaves the window procedure (one barrier shows it in the general failure box), it builds
// its controls from a table and its fonts for its DPI, and it can be centred.

#include <windows.h>

#include <span>
#include <vector>

#include "core/text.h"
#include "platform/win32/handles.h"
#include "ui/control_table.h"

namespace vellumor {

class BaseWindow {
  public:
    BaseWindow(const BaseWindow&) = delete;
    BaseWindow& operator=(const BaseWindow&) = delete;

    HWND window() const { return window_; }
    HWND Control(int id) const { return GetDlgItem(window_, id); }

  protected:
    // The window class: its name (automation finds the windows by it) and the icon
    // resource the frame shows (0 for none).
    struct ClassSpec {
        const wchar_t* name;
        int icon = 0;
    };
    // The frame: caption, styles, owner, menu (the window takes it over once it exists),
    // and where it first goes.
    struct FrameSpec {
        const wchar_t* caption;
        DWORD style;
        DWORD exStyle;
        HWND owner = nullptr;
        HMENU menu = nullptr;
        int left = 0, top = 0, width = 0, height = 0;
    };

    BaseWindow() = default;
    // The window goes with the object. The derived part is gone by then, so the window is
    // detached first: no message may reach it any more.
    virtual ~BaseWindow();

    // Registers the class once per process and creates the window, which reaches
    // HandleMessage from WM_NCCREATE on (WM_CREATE included). False when the class or the
    // window could not be made.
    bool CreateFrame(HINSTANCE instance, const ClassSpec& windowClass, const FrameSpec& frame);

    // Every message of the window; what a window leaves goes to DefaultHandling.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    LRESULT DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam) {
        return DefWindowProcW(window_, message, wParam, lParam);
    }
    // After the window is gone (WM_NCDESTROY): window() is null from here on.
    virtual void OnDestroyed() {}

    // Creates the table's controls in table order, which is the tab order, at their
    // designed rectangles scaled to the window's DPI. extraStyle adds styles to one entry.
    void CreateControls(HINSTANCE instance, std::span<const ControlEntry> controls,
                        DWORD (*extraStyle)(const ControlEntry&) = nullptr);

    // The DPI the window is laid out for and a length designed at 96 DPI scaled to it.
    UINT dpi() const { return dpi_; }
    void SetDpi(UINT dpi) { dpi_ = dpi ? dpi : kDesignDpi; }
    int Scale(int value) const { return ScaleToDpi(value, static_cast<int>(dpi_)); }

    // Makes the fonts for the window's DPI and gives every control of the table its font;
    // the previous fonts go only once no control uses them.
    void ApplyFonts(std::span<const FontSpec> fonts, std::span<const ControlEntry> controls, bool redraw);
    HFONT Font(size_t index) const { return index < fonts_.size() ? fonts_[index].get() : nullptr; }

    // Moves the window so that a window of `size` is centred on `area`, and also resizes it
    // to `size` when asked; keepInside, when given, keeps it whole inside that area.
    void CentreOn(const RECT& area, SIZE size, bool resize, const RECT* keepInside = nullptr);

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
    UINT dpi_ = kDesignDpi;
    std::vector<win32::UniqueFont> fonts_;
};

}  // namespace vellumor
