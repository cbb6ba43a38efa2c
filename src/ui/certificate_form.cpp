#include "ui/certificate_form.h"

#include <commctrl.h>

#include "platform/win32/wide.h"
#include "ui/control_ids.h"
#include "ui/list_view.h"

namespace vellumor {

namespace {

constexpr FontSpec kFonts[] = {{11, FontSpec::Pixels96}};

// The columns' widths at 96 DPI, in column order; together they fill the list.
constexpr int kColumnWidths[kCertificateColumnCount] = {122, 102, 112, 104, 74};

constexpr int kOptionIds[] = {ids::CertAuto, ids::CertStore, ids::CertCloud};

// The option buttons are the dialog's own children, so that their clicks reach the dialog.
// The list and the cloud fields stand between them in tab order, which splits them into
// groups the system would not uncheck across: a click unchecks the others here.
constexpr ControlEntry kControls[] = {
    {ids::CertAuto,
     ControlKind::RadioButton,
     L"Let SignTool choose the best certificate in my store",
     {12, 10, 536, 20}},
    {ids::CertStore,
     ControlKind::RadioButton,
     L"Use this certificate from the Windows certificate store:",
     {12, 36, 536, 20}},
    {ids::CertList, ControlKind::ListView, L"", {30, 60, 518, 190}},
    {ids::CertViewBtn, ControlKind::Button, L"View...", {459, 258, 89, 25}},
    {ids::CertCloud, ControlKind::RadioButton, L"Use a cloud signing service:", {12, 290, 536, 20}},
    {ids::CertLibraryLabel, ControlKind::Label, L"Signing library (.dll)", {30, 319, 124, 18}},
    {ids::CertLibrary, ControlKind::Edit, L"", {156, 316, 297, 21}},
    {ids::CertLibraryBtn, ControlKind::Button, L"Browse", {459, 314, 89, 25}},
    {ids::CertMetadataLabel, ControlKind::Label, L"Metadata file (.json)", {30, 349, 124, 18}},
    {ids::CertMetadata, ControlKind::Edit, L"", {156, 346, 297, 21}},
    {ids::CertMetadataBtn, ControlKind::Button, L"Browse", {459, 344, 89, 25}},
    {IDOK, ControlKind::DefaultButton, L"Ok", {175, 378, 89, 25}},
    {IDCANCEL, ControlKind::Button, L"Cancel", {296, 378, 89, 25}},
};

// Each option button is a tab stop and starts a group, as do the list and Ok after them.
DWORD ExtraStyle(const ControlEntry& entry) {
    switch (entry.id) {
        case ids::CertAuto:
        case ids::CertStore:
        case ids::CertCloud:
            return WS_TABSTOP | WS_GROUP;
        case ids::CertList:
        case IDOK:
            return WS_GROUP;
        default:
            return 0;
    }
}

}  // namespace

void TCertificateForm::Prepare(HINSTANCE instance, HWND owner, CertificateStore& store, FileDialogs& dialogs,
                               MessageBoxes& boxes) {
    instance_ = instance;
    owner_ = owner;
    store_ = &store;
    dialogs_ = &dialogs;
    boxes_ = &boxes;
}

void TCertificateForm::Create(HINSTANCE instance, HWND owner, CertificateStore& store, FileDialogs& dialogs,
                              MessageBoxes& boxes) {
    Prepare(instance, owner, store, dialogs, boxes);
    CreateWindowNow();
}

bool TCertificateForm::CreateWindowNow() {
    if (window()) return true;
    if (!store_ || !CreateDialogWindow(instance_, owner_,
                                       {.className = ids::kCertificateFormClass,
                                        .caption = L"Certificate",
                                        .style = WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                        .exStyle = WS_EX_DLGMODALFRAME,
                                        .client = {560, 412},
                                        .fonts = kFonts,
                                        .controls = kControls,
                                        .extraStyle = &ExtraStyle})) {
        return false;
    }

    HWND list = Control(ids::CertList);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    int widths[kCertificateColumnCount];
    for (size_t column = 0; column < kCertificateColumnCount; ++column)
        widths[column] = Scale(kColumnWidths[column]);
    InsertListColumns(list, CertificateColumnTitles(), widths);
    return true;
}

bool TCertificateForm::ChooseCertificate(CertificateChoice& choice) {
    // A second request while the dialog is up must not refill what is being chosen.
    if (showing() || !CreateWindowNow()) return false;
    // The stores are read afresh every time: a token may have been plugged in meanwhile.
    shown_ = store_->List();
    filling_ = true;
    FillList();
    SelectRow(ChosenRow(shown_, choice));
    CheckOption(choice.kind);
    SetControlText(ids::CertLibrary, choice.signingLibrary);
    SetControlText(ids::CertMetadata, choice.metadataFile);
    filling_ = false;

    const int optionId = kOptionIds[static_cast<int>(choice.kind)];
    if (RunModal(optionId) != IDOK || chosen_ == choice) return false;
    choice = chosen_;
    return true;
}

void TCertificateForm::OkBtnClick() {
    const CertificateDialogFields fields{CheckedOption(), SelectedRow(), ControlText(ids::CertLibrary),
                                         ControlText(ids::CertMetadata)};
    CertificateDialogResult result = ChoiceFromDialog(fields, shown_);
    if (!result.choice) {
        boxes_->ShowError(result.problem);
        SetFocus(Control(ids::CertList));
        return;
    }
    chosen_ = *result.choice;
    EndModal(IDOK);
}

void TCertificateForm::CancelBtnClick() { EndModal(IDCANCEL); }

void TCertificateForm::ViewBtnClick() {
    std::optional<size_t> row = SelectedRow();
    if (!row) {
        boxes_->ShowError(u"Choose a certificate from the list");
        return;
    }
    const CertificateInfo& certificate = shown_[*row];
    Status shown = store_->ShowDetails(certificate.thumbprint, certificate.store, window());
    if (!shown.ok()) boxes_->ShowFailure(shown.reason());
}

void TCertificateForm::LibraryBtnClick() { Browse(FileDialogKind::SigningLibrary, ids::CertLibrary); }

void TCertificateForm::MetadataBtnClick() { Browse(FileDialogKind::SigningMetadata, ids::CertMetadata); }

void TCertificateForm::Browse(FileDialogKind kind, int field) {
    const Text current = Trim(ControlText(field));
    // The file dialog belongs to the main window, which this dialog keeps disabled: this
    // dialog waits too until the file is chosen.
    EnableWindow(window(), FALSE);
    std::optional<std::vector<Text>> chosen =
        dialogs_->Show(kind, FolderPart(current), FileNamePart(current));
    EnableWindow(window(), TRUE);
    SetActiveWindow(window());
    if (!chosen || chosen->empty()) return;
    SetControlText(field, chosen->front());
    CheckOption(CertificateKind::Cloud);
}

void TCertificateForm::ListColumnClick(int column) {
    if (column < 0 || column >= static_cast<int>(kCertificateColumnCount)) return;
    std::optional<size_t> row = SelectedRow();
    std::optional<CertificateChoice> selected;
    if (row) selected = StoreCertificate(shown_[*row].thumbprint, shown_[*row].store);
    sort_ = sort_.AfterClickOn(static_cast<CertificateColumn>(column));
    filling_ = true;
    FillList();
    if (selected) SelectRow(ChosenRow(shown_, *selected));
    filling_ = false;
}

void TCertificateForm::ListSelectionChange() {
    // Picking a certificate is choosing the store.
    if (!filling_ && SelectedRow()) CheckOption(CertificateKind::Store);
}

void TCertificateForm::CloudFieldChange() {
    if (!filling_) CheckOption(CertificateKind::Cloud);
}

bool TCertificateForm::OnDialogKey(HWND focus, WPARAM key) {
    if (key == VK_ESCAPE) {
        CancelBtnClick();
        return true;
    }
    // Enter presses the button that has the focus, and Ok anywhere else.
    const int focusId = focus && IsChild(window(), focus) ? GetDlgCtrlID(focus) : 0;
    switch (focusId) {
        case IDCANCEL:
        case ids::CertViewBtn:
        case ids::CertLibraryBtn:
        case ids::CertMetadataBtn:
            OnCommand(focusId, BN_CLICKED, nullptr);
            break;
        default:
            OkBtnClick();
            break;
    }
    return true;
}

void TCertificateForm::OnCommand(int id, int code, HWND) {
    if ((id == ids::CertLibrary || id == ids::CertMetadata) && code == EN_CHANGE) {
        CloudFieldChange();
        return;
    }
    if (code != BN_CLICKED) return;
    switch (id) {
        case ids::CertAuto:
            CheckOption(CertificateKind::Auto);
            break;
        case ids::CertStore:
            CheckOption(CertificateKind::Store);
            break;
        case ids::CertCloud:
            CheckOption(CertificateKind::Cloud);
            break;
        case IDOK:
            OkBtnClick();
            break;
        case IDCANCEL:
            CancelBtnClick();
            break;
        case ids::CertViewBtn:
            ViewBtnClick();
            break;
        case ids::CertLibraryBtn:
            LibraryBtnClick();
            break;
        case ids::CertMetadataBtn:
            MetadataBtnClick();
            break;
        default:
            break;
    }
}

void TCertificateForm::OnClose() { CancelBtnClick(); }

bool TCertificateForm::OnMessage(UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
    if (message != WM_NOTIFY) return false;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->idFrom != static_cast<UINT_PTR>(ids::CertList)) return false;
    if (header->code == LVN_COLUMNCLICK) {
        ListColumnClick(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem);
    } else if (header->code == LVN_ITEMCHANGED) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED) &&
            !(change->uOldState & LVIS_SELECTED)) {
            ListSelectionChange();
        }
    }
    result = 0;
    return true;
}

void TCertificateForm::FillList() {
    SortCertificates(shown_, sort_);
    HWND list = Control(ids::CertList);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(list);
    for (size_t row = 0; row < shown_.size(); ++row) {
        const auto texts = CertificateRowTexts(shown_[row]);
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(row);
        item.pszText = const_cast<wchar_t*>(win32::Wide(texts[0]));
        ListView_InsertItem(list, &item);
        for (size_t column = 1; column < texts.size(); ++column) {
            ListView_SetItemText(list, static_cast<int>(row), static_cast<int>(column),
                                 const_cast<wchar_t*>(win32::Wide(texts[column])));
        }
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    ShowSortMark();
}

void TCertificateForm::ShowSortMark() {
    ShowListSortMark(Control(ids::CertList), static_cast<size_t>(sort_.column), sort_.ascending);
}

std::optional<size_t> TCertificateForm::SelectedRow() const {
    int row = ListView_GetNextItem(Control(ids::CertList), -1, LVNI_SELECTED);
    if (row < 0 || static_cast<size_t>(row) >= shown_.size()) return std::nullopt;
    return static_cast<size_t>(row);
}

void TCertificateForm::SelectRow(std::optional<size_t> row) {
    HWND list = Control(ids::CertList);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (!row) return;
    const int index = static_cast<int>(*row);
    ListView_SetItemState(list, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list, index, FALSE);
}

void TCertificateForm::CheckOption(CertificateKind kind) {
    for (int id : kOptionIds) {
        CheckDlgButton(window(), id, id == kOptionIds[static_cast<int>(kind)] ? BST_CHECKED : BST_UNCHECKED);
    }
}

CertificateKind TCertificateForm::CheckedOption() const {
    if (IsDlgButtonChecked(window(), ids::CertStore) == BST_CHECKED) return CertificateKind::Store;
    if (IsDlgButtonChecked(window(), ids::CertCloud) == BST_CHECKED) return CertificateKind::Cloud;
    return CertificateKind::Auto;
}

}  // namespace vellumor
