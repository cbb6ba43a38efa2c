#include "ui/certificate_form.h"

#include <commctrl.h>

#include "platform/win32/wide.h"
#include "ui/control_ids.h"

namespace vellumor {

namespace {

enum Font : size_t { kTahoma8 };

constexpr int kClientWidth = 560;
constexpr int kClientHeight = 412;

// The columns' widths at 96 DPI, in column order; together they fill the list.
constexpr int kColumnWidths[kCertificateColumnCount] = {122, 102, 112, 104, 74};

constexpr int kOptionIds[] = {ids::CertAuto, ids::CertStore, ids::CertCloud};

}  // namespace

void TCertificateForm::Create(HINSTANCE instance, HWND owner, CertificateStore& store, FileDialogs& dialogs,
                              MessageBoxes& boxes) {
    store_ = &store;
    dialogs_ = &dialogs;
    boxes_ = &boxes;
    const FrameSpec frame{.className = ids::kCertificateFormClass,
                          .caption = L"Certificate",
                          .style = WS_POPUP | WS_CAPTION | WS_SYSMENU,
                          .exStyle = WS_EX_DLGMODALFRAME,
                          .clientWidth = kClientWidth,
                          .clientHeight = kClientHeight};
    // The option buttons are the dialog's own children, so that their clicks reach the
    // dialog. The list and the cloud fields stand between them in tab order, which splits
    // them into groups the system would not uncheck across: a click unchecks the others here.
    constexpr DWORD kOption = WS_TABSTOP | BS_AUTORADIOBUTTON;
    constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;
    constexpr DWORD kEdit = WS_TABSTOP | ES_AUTOHSCROLL;
    constexpr DWORD kLabel = SS_LEFT | SS_CENTERIMAGE;
    std::vector<ControlSpec> controls{
        {ids::CertAuto, L"BUTTON", u"Let SignTool choose the best certificate in my store",
         kOption | WS_GROUP, 0, 12, 10, 536, 20, kTahoma8},
        {ids::CertStore, L"BUTTON", u"Use this certificate from the Windows certificate store:", kOption, 0,
         12, 36, 536, 20, kTahoma8},
        {ids::CertList, WC_LISTVIEWW, u"",
         WS_TABSTOP | WS_GROUP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE, 30, 60,
         518, 190, kTahoma8},
        {ids::CertViewBtn, L"BUTTON", u"View...", kButton, 0, 459, 258, 89, 25, kTahoma8},
        {ids::CertCloud, L"BUTTON", u"Use a cloud signing service:", kOption | WS_GROUP, 0, 12, 290, 536, 20,
         kTahoma8},
        {ids::CertLibraryLabel, L"STATIC", u"Signing library (.dll)", kLabel, 0, 30, 316, 124, 21, kTahoma8},
        {ids::CertLibrary, L"EDIT", u"", kEdit, WS_EX_CLIENTEDGE, 156, 316, 297, 21, kTahoma8},
        {ids::CertLibraryBtn, L"BUTTON", u"Browse", kButton, 0, 459, 314, 89, 25, kTahoma8},
        {ids::CertMetadataLabel, L"STATIC", u"Metadata file (.json)", kLabel, 0, 30, 346, 124, 21, kTahoma8},
        {ids::CertMetadata, L"EDIT", u"", kEdit, WS_EX_CLIENTEDGE, 156, 346, 297, 21, kTahoma8},
        {ids::CertMetadataBtn, L"BUTTON", u"Browse", kButton, 0, 459, 344, 89, 25, kTahoma8},
        {IDOK, L"BUTTON", u"Ok", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 175, 378, 89, 25, kTahoma8},
        {IDCANCEL, L"BUTTON", u"Cancel", kButton, 0, 296, 378, 89, 25, kTahoma8},
    };
    if (!CreateFrame(instance, owner, frame, {{-11, FW_NORMAL, false}}, std::move(controls))) return;

    HWND list = Control(ids::CertList);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    const auto titles = CertificateColumnTitles();
    for (size_t column = 0; column < kCertificateColumnCount; ++column) {
        LVCOLUMNW entry{};
        entry.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        entry.pszText = const_cast<wchar_t*>(win32::Wide(titles[column]));
        entry.cx = MulDiv(kColumnWidths[column], static_cast<int>(GetDpiForWindow(window())), 96);
        entry.iSubItem = static_cast<int>(column);
        ListView_InsertColumn(list, static_cast<int>(column), &entry);
    }
}

bool TCertificateForm::ChooseCertificate(CertificateChoice& choice) {
    // A second request while the dialog is up must not refill what is being chosen.
    if (!window() || showing()) return false;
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
    HWND header = ListView_GetHeader(Control(ids::CertList));
    for (size_t column = 0; column < kCertificateColumnCount; ++column) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(header, static_cast<int>(column), &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (column == static_cast<size_t>(sort_.column))
            item.fmt |= sort_.ascending ? HDF_SORTUP : HDF_SORTDOWN;
        Header_SetItem(header, static_cast<int>(column), &item);
    }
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
