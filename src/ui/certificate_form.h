#pragma once
// The "Certificate" dialog: which certificate SignTool signs with when the main window
// names no PFX file. Created hidden at its first showing, not at start-up (most runs never
// open it), and reused, so that it keeps its position between showings.

#include <windows.h>

#include <vector>

#include "platform/certificate_store.h"
#include "platform/file_dialogs.h"
#include "platform/message_boxes.h"
#include "signing/certificate_list.h"
#include "ui/fixed_dialog.h"

namespace vellumor {

class TCertificateForm : private FixedDialog {
  public:
    TCertificateForm() = default;

    // Keeps what the dialog needs to be made at its first showing; the services must
    // outlive it.
    void Prepare(HINSTANCE instance, HWND owner, CertificateStore& store, FileDialogs& dialogs,
                 MessageBoxes& boxes);
    // Prepares the dialog and creates it hidden now.
    void Create(HINSTANCE instance, HWND owner, CertificateStore& store, FileDialogs& dialogs,
                MessageBoxes& boxes);
    // Shows the dialog modally (created first if it has not been) filled with the choice and
    // the certificates in the stores now. Ok replaces the choice and returns whether it changed; Cancel,
    // Escape or close leave it and return false.
    bool ChooseCertificate(CertificateChoice& choice);

    using FixedDialog::window;

  private:
    bool CreateWindowNow();
    void OkBtnClick();
    void CancelBtnClick();
    void ViewBtnClick();
    void LibraryBtnClick();
    void MetadataBtnClick();
    void ListColumnClick(int column);
    void ListSelectionChange();
    void CloudFieldChange();

    bool OnDialogKey(HWND focus, WPARAM key) override;
    void OnCommand(int id, int code, HWND control) override;
    void OnClose() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    void Browse(FileDialogKind kind, int field);
    void FillList();
    void ShowSortMark();
    std::optional<size_t> SelectedRow() const;
    void SelectRow(std::optional<size_t> row);
    void CheckOption(CertificateKind kind);
    CertificateKind CheckedOption() const;

    HINSTANCE instance_ = nullptr;
    HWND owner_ = nullptr;
    CertificateStore* store_ = nullptr;
    FileDialogs* dialogs_ = nullptr;
    MessageBoxes* boxes_ = nullptr;
    std::vector<CertificateInfo> shown_;  // in the list's order
    CertificateSort sort_;
    CertificateChoice chosen_;
    bool filling_ = false;  // the dialog itself is setting its fields
};

}  // namespace vellumor
