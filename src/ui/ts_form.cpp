#include "ui/ts_form.h"

#include "settings/server_list_edit.h"
#include "ui/control_ids.h"

namespace vellumor {

namespace {

constexpr FontSpec kFonts[] = {{11, FontSpec::Pixels96}};

// No button is the default one: Enter in the list starts a new line.
constexpr ControlEntry kControls[] = {
    {ids::TSList, ControlKind::MultiLineEdit, L"", {0, 0, 577, 249}},
    {IDOK, ControlKind::Button, L"Ok", {184, 272, 89, 25}},
    {IDCANCEL, ControlKind::Button, L"Cancel", {304, 272, 89, 25}},
};

}  // namespace

void TTSForm::Prepare(HINSTANCE instance, HWND owner) {
    instance_ = instance;
    owner_ = owner;
    prepared_ = true;
}

void TTSForm::Create(HINSTANCE instance, HWND owner) {
    Prepare(instance, owner);
    CreateWindowNow();
}

bool TTSForm::CreateWindowNow() {
    if (window()) return true;
    if (!prepared_ || !CreateDialogWindow(instance_, owner_,
                                          {.className = ids::kTSFormClass,
                                           .caption = L"Timestamp Servers",
                                           .style = WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                           .exStyle = WS_EX_DLGMODALFRAME,
                                           .client = {577, 310},
                                           .fonts = kFonts,
                                           .controls = kControls})) {
        return false;
    }
    // A long list must not be cut at the edit control's default limit.
    SendMessageW(Control(ids::TSList), EM_SETLIMITTEXT, 0, 0);
    return true;
}

bool TTSForm::EditServerList(std::vector<Text>& servers) {
    // A second request while the dialog is up must not refill the text being edited.
    if (showing() || !CreateWindowNow()) return false;
    SetControlText(ids::TSList, ServerListEditText(servers));
    if (RunModal(ids::TSList) != IDOK) return false;
    servers = ServerListFromEditText(ControlText(ids::TSList));
    return true;
}

void TTSForm::OkBtnClick() { EndModal(IDOK); }

void TTSForm::CancelBtnClick() { EndModal(IDCANCEL); }

bool TTSForm::OnDialogKey(HWND focus, WPARAM key) {
    if (key == VK_ESCAPE) {
        CancelBtnClick();
        return true;
    }
    // Enter presses the button that has the focus; in the text box it starts a new line.
    if (focus == Control(IDOK)) {
        OkBtnClick();
    } else if (focus == Control(IDCANCEL)) {
        CancelBtnClick();
    } else if (focus == Control(ids::TSList)) {
        return false;
    }
    return true;
}

void TTSForm::OnCommand(int id, int code, HWND) {
    if (code != BN_CLICKED) return;
    if (id == IDOK) OkBtnClick();
    if (id == IDCANCEL) CancelBtnClick();
}

void TTSForm::OnClose() { CancelBtnClick(); }

}  // namespace vellumor
