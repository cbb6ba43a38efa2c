#pragma once
// The probe window: a tiny stand-alone window program (probe_window.exe) that the
// end-to-end driver's own tests start and drive, so that the driver is checked against a
// window whose every reaction is known. Each control reports what reached it in the
// window's caption.

namespace probe {

inline constexpr wchar_t kWindowClass[] = L"VellumorProbeWindow";

enum Control : int {
    Edit = 100,      // EN_CHANGE: caption "edit: <text>"
    Password = 101,  // ES_PASSWORD; EN_CHANGE: caption "password changed"
    Combo = 102,     // items "alpha", "beta"; CBN_EDITCHANGE: "combo typed: <text>",
                     // CBN_SELCHANGE: "combo picked: <index>"
    Check = 103,     // auto check box: "check: 0" / "check: 1"
    RadioA = 104,    // auto radio buttons: "radio: 104" / "radio: 105"
    RadioB = 105,
    List = 106,      // list box filled by FilesBtn
    BoxBtn = 107,    // shows a Yes/No/Cancel message box; then "box answered: <IDxxx>"
    FilesBtn = 108,  // shows a multi-select open dialog; then "files: <count>" or
                     // "files cancelled", the chosen paths appended to List
    PlainBtn = 109,  // "plain clicked"
    Info = 110,      // read-only edit: "args=<command tail>|env=<PROBE_GREETING>|cwd=<folder>"
};

enum Menu : int {
    MenuItem = 200,  // WM_COMMAND with this id: caption "menu"
};

}  // namespace probe
