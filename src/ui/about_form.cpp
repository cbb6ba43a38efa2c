#include "ui/about_form.h"

#include "main_window/web_links.h"
#include "platform/shell.h"
#include "platform/win32/wide.h"
#include "ui/control_ids.h"
#include "version.h"

namespace vellumor {

namespace {

enum Font : size_t { kTahoma8, kTitle, kLink };

constexpr FontSpec kFonts[] = {
    {11, FontSpec::Pixels96},
    {16, FontSpec::Pixels96, FW_BOLD},
    {11, FontSpec::Pixels96, FW_NORMAL, true},
};

constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kBlue = RGB(0, 0, 255);

}  // namespace

void TAboutForm::Prepare(HINSTANCE instance, HWND owner, Shell& shell) {
    instance_ = instance;
    owner_ = owner;
    shell_ = &shell;
}

void TAboutForm::Create(HINSTANCE instance, HWND owner, Shell& shell) {
    Prepare(instance, owner, shell);
    CreateWindowNow();
}

bool TAboutForm::CreateWindowNow() {
    if (window()) return true;
    if (!shell_) return false;
    host_ = MakerHost();
    // Each label is centred in a box of its own; the web label can be clicked.
    controls_ = {{
        {ids::AboutLabel1,
         ControlKind::CentredLabel,
         L"Vellumor " VELLUMOR_VERSION_TEXT,
         {29, 16, 305, 19},
         kLeftTop,
         kTitle},
        {ids::AboutLabel2, ControlKind::CentredLabel, L"Copyright \u00A9 2026 Tarnwick", {73, 56, 217, 13}},
        {ids::AboutLabel3, ControlKind::CentredLabel, L"Tarnwick", {73, 72, 217, 13}},
        {ids::AboutLabel4, ControlKind::LinkLabel, win32::Wide(host_), {69, 96, 228, 13}, kLeftTop, kLink},
        {IDOK, ControlKind::DefaultButton, L"Ok", {113, 168, 137, 25}},
    }};
    // A caption without the system menu has no caption buttons.
    return CreateDialogWindow(instance_, owner_,
                              {.className = ids::kAboutFormClass,
                               .caption = L"About",
                               .style = WS_POPUP | WS_CAPTION,
                               .exStyle = WS_EX_DLGMODALFRAME,
                               .client = {363, 208},
                               .fonts = kFonts,
                               .controls = controls_});
}

void TAboutForm::ShowModal() {
    if (CreateWindowNow()) RunModal(IDOK);
}

void TAboutForm::Label4Click() {
    // Nothing is reported when no browser starts.
    if (shell_) shell_->Open(MakerHomePage(), u"");
}

void TAboutForm::OkBtnClick() { EndModal(IDOK); }

bool TAboutForm::OnDialogKey(HWND, WPARAM) {
    // Ok is both the default and the cancel button.
    OkBtnClick();
    return true;
}

void TAboutForm::OnCommand(int id, int code, HWND) {
    if (id == ids::AboutLabel4 && code == STN_CLICKED) Label4Click();
    if (id == IDOK && code == BN_CLICKED) OkBtnClick();
}

void TAboutForm::OnClose() { OkBtnClick(); }

bool TAboutForm::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            HWND label = reinterpret_cast<HWND>(lParam);
            COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
            if (label == Control(ids::AboutLabel1)) text = kNavy;
            if (label == Control(ids::AboutLabel4)) text = kBlue;
            SetTextColor(dc, text);
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
            return true;
        }
        case WM_SETCURSOR:
            // The web label shows the hand, like a link.
            if (reinterpret_cast<HWND>(wParam) == Control(ids::AboutLabel4) && LOWORD(lParam) == HTCLIENT) {
                SetCursor(LoadCursorW(nullptr, IDC_HAND));
                result = TRUE;
                return true;
            }
            return false;
        default:
            return false;
    }
}

void OpenFaqPage(Shell& shell) {
    // Nothing is reported when no browser starts.
    shell.Open(MakerFaqPage(), u"");
}

}  // namespace vellumor
