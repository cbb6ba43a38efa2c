#pragma once
// The windows' controls as data, in one format for every window: kind, caption, rectangle
// at 96 DPI, anchors and font, in tab order. A window creates, lays out and re-scales its
// controls by walking its table.

#include <windows.h>

#include <cstddef>

#include "main_window/anchor_layout.h"

namespace vellumor {

enum class ControlKind {
    Label,          // left-aligned text
    CentredLabel,   // text centred in its box
    LinkLabel,      // centred text that can be clicked
    Edit,           // one line
    PasswordEdit,   // one line, shown as "*"
    MultiLineEdit,  // word-wrapped lines; Enter starts a new one
    Button,
    DefaultButton,  // the button that Enter presses
    CheckBox,
    ComboBox,  // a field with a drop-down list
    ListBox,
    GroupBox,
    RadioButton,
};

inline constexpr unsigned kLeftTop = kAnchorLeft | kAnchorTop;

struct ControlEntry {
    int id;
    ControlKind kind;
    const wchar_t* caption;
    LayoutRect rect;  // at 96 DPI, in the designed client area
    unsigned anchors = kLeftTop;
    size_t font = 0;  // index into the window's fonts
};

// The window class and styles that make a control of a kind. WS_CHILD and WS_VISIBLE come
// on top of these.
struct ControlClass {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
};

ControlClass ClassFor(ControlKind kind);

// A font of the windows (all are Tahoma): a character height in points or in pixels at
// 96 DPI, the weight, and whether it is underlined.
struct FontSpec {
    enum Unit { Points, Pixels96 };
    int characterHeight;
    Unit unit;
    int weight = FW_NORMAL;
    bool underline = false;
};

// The height CreateFontW takes for the font at the DPI (negative: a character height).
int FontHeight(const FontSpec& font, UINT dpi);

}  // namespace vellumor
