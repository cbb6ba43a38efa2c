#pragma once
// A fixed-size dialog window built in code rather than from a dialog template: the
// controls come from a table laid out at 96 DPI and scaled to the window's DPI. It is
// created hidden, shown modally over its owner and hidden again, so that it keeps its
// place between showings.

#include <windows.h>

#include <vector>

#include "core/text.h"

namespace vellumor {

// Owns one GDI font.
class ScopedFont {
  public:
    ScopedFont() = default;
    explicit ScopedFont(HFONT font) : font_(font) {}
    ~ScopedFont() { reset(); }
    ScopedFont(ScopedFont&& other) noexcept : font_(other.release()) {}
    ScopedFont& operator=(ScopedFont&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ScopedFont(const ScopedFont&) = delete;
    ScopedFont& operator=(const ScopedFont&) = delete;

    HFONT get() const { return font_; }
    bool valid() const { return font_ != nullptr; }
    HFONT release() {
        HFONT font = font_;
        font_ = nullptr;
        return font;
    }
    void reset(HFONT font = nullptr) {
        if (font_) DeleteObject(font_);
        font_ = font;
    }

  private:
    HFONT font_ = nullptr;
};

class FixedDialog {
  public:
    FixedDialog(const FixedDialog&) = delete;
    FixedDialog& operator=(const FixedDialog&) = delete;

    HWND window() const { return window_; }

  protected:
    // A Tahoma font; the height is in pixels at 96 DPI, negative for a character height.
    struct FontSpec {
        int height96;
        int weight;
        bool underline;
    };
    struct ControlSpec {
        int id;
        const wchar_t* windowClass;
        Text text;
        DWORD style;  // WS_CHILD and WS_VISIBLE are added
        DWORD exStyle;
        int left, top, width, height;  // at 96 DPI
        size_t font;                   // index into the fonts
    };
    struct FrameSpec {
        const wchar_t* className;
        const wchar_t* caption;
        DWORD style;
        DWORD exStyle;
        int clientWidth, clientHeight;  // at 96 DPI
    };

    FixedDialog() = default;
    virtual ~FixedDialog();

    // Creates the hidden window owned by `owner` and its controls, whose tab order is the
    // order of the table. False when the window could not be created.
    bool CreateFrame(HINSTANCE instance, HWND owner, const FrameSpec& frame, std::vector<FontSpec> fonts,
                     std::vector<ControlSpec> controls);

    // Shows the dialog modally with the focus on the control `focusId`: the owner is
    // disabled until EndModal. Centred over the owner the first time; later showings keep
    // the position it had when it was last closed. Returns what EndModal was given, or
    // IDCANCEL when the dialog cannot be shown.
    int RunModal(int focusId);
    void EndModal(int result);
    bool showing() const { return running_; }

    HWND Control(int id) const { return GetDlgItem(window_, id); }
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
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    bool PreTranslate(MSG& msg);
    void ApplyDpi(UINT dpi);
    void CentreOverOwner();
    void FocusControl(HWND control);

    HWND window_ = nullptr;
    HWND owner_ = nullptr;
    FrameSpec frame_{};
    std::vector<FontSpec> fontSpecs_;
    std::vector<ControlSpec> controls_;
    std::vector<ScopedFont> fonts_;
    UINT dpi_ = 96;
    bool placed_ = false;
    bool running_ = false;
    int result_ = IDCANCEL;
    HWND lastFocus_ = nullptr;
};

}  // namespace vellumor
