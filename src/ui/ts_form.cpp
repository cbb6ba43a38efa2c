#include "ui/ts_form.h"

#include "settings/server_list_edit.h"
#include "ui/control_ids.h"

namespace vellumor {

namespace {

enum Font : size_t { kTahoma8 };

}  // namespace

void TTSForm::Create(HINSTANCE instance, HWND owner) {
    const FrameSpec frame{.className = ids::kTSFormClass,
                          .caption = L"Timestamp Servers",
                          .style = WS_POPUP | WS_CAPTION | WS_SYSMENU,
                          .exStyle = WS_EX_DLGMODALFRAME,
                          .clientWidth = 577,
                          .clientHeight = 310};
    // Word wrap rather than a horizontal scroll: no ES_AUTOHSCROLL. ES_WANTRETURN makes
    // Enter start a new line instead of pressing a button. No button is the default one.
    std::vector<ControlSpec> controls{
        {ids::TSList, L"EDIT", u"", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
         WS_EX_CLIENTEDGE, 0, 0, 577, 249, kTahoma8},
        {IDOK, L"BUTTON", u"Ok", WS_TABSTOP | BS_PUSHBUTTON, 0, 184, 272, 89, 25, kTahoma8},
        {IDCANCEL, L"BUTTON", u"Cancel", WS_TABSTOP | BS_PUSHBUTTON, 0, 304, 272, 89, 25, kTahoma8},
    };
    if (!CreateFrame(instance, owner, frame, {{-11, FW_NORMAL, false}}, std::move(controls))) return;
    // A long list must not be cut at the edit control's default limit.
    SendMessageW(Control(ids::TSList), EM_SETLIMITTEXT, 0, 0);
}

bool TTSForm::EditServerList(std::vector<Text>& servers) {
    // A second request while the dialog is up must not refill the text being edited.
    if (!window() || showing()) return false;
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
