#pragma once
// The main window: one control per project value, the file pickers, "Sign Files" and the
// menu. It holds the project values in its controls and forwards every event to the core.

// <windows.h> goes first: the other system headers need its types.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <array>
#include <memory>
#include <vector>

#include "core/text.h"
#include "main_window/main_form_actions.h"
#include "main_window/repeat_click.h"
#include "platform/certificate_store.h"
#include "platform/clock.h"
#include "platform/message_boxes.h"
#include "platform/shell.h"
#include "project/document_state.h"
#include "project/project_commands.h"
#include "project/project_storage.h"
#include "settings/registry_settings.h"
#include "settings/timestamp_server_view.h"
#include "signing/project_view.h"
#include "signing/signing_run.h"
#include "ui/base_window.h"

namespace vellumor {

class TAboutForm;
class TCertificateForm;
class TSignaturesForm;
class TTSForm;

// The private message the window posts to itself at creation; it opens the project named
// on the command line once the window is on screen.
inline constexpr UINT WM_STARTUP = WM_USER + 1;

struct MainFormServices {
    DocumentState& state;
    MessageBoxes& boxes;
    MainFormActions& actions;
    RegistrySettings& settings;
    ProjectStorage& storage;
    ProjectCommands& commands;
    SigningRun& signing;
    TTSForm& tsForm;
    TAboutForm& aboutForm;
    TCertificateForm& certificateForm;
    TSignaturesForm& signaturesForm;
    CertificateStore& certificates;  // names the chosen certificate in the PFX field's cue
    Clock& clock;                    // tells in that cue when the certificate ends soon
    Shell& shell;
    // The command line after the program's own name.
    Text commandLine;
};

class TMainForm : public BaseWindow,
                  public ProjectView,
                  public WindowCaption,
                  public TimestampServerView,
                  public AdditionProgress {
  public:
    TMainForm();
    ~TMainForm() override;

    // Creates the window hidden, with its controls and menu, and runs FormCreate. The
    // services must outlive the window. False when the window could not be created.
    bool Create(HINSTANCE instance, const MainFormServices& services);
    // Destroys the window without asking anything (the close request is WM_CLOSE).
    void Destroy();
    // Shows the window at the centre of the screen.
    void Show(int showCommand = SW_SHOWNORMAL);

    // Handles the messages that are waiting, then returns.
    void ProcessPendingMessages();
    // Gives a message to the window's keyboard navigation (Tab, arrows between radio
    // buttons, mnemonics); true when it was used there.
    bool PreTranslateMessage(MSG& message);

    // ProjectView
    ProjectValues ReadValues() const override;
    void WriteValues(const ProjectValues& values) override;
    // WindowCaption
    void SetCaption(const Text& caption) override;
    // TimestampServerView
    std::vector<Text> ReadServers() const override;
    void WriteServers(const std::vector<Text>& servers) override;

    // The file list's horizontal scroll extent after the widest entry.
    void UpdateScrollWidth();
    // The same after `added` were appended: wider when one of them is wider.
    void WidenScrollWidth(const std::vector<Text>& added);

  private:
    class EditField;
    class FileList;

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Message handlers.
    bool OnCreate();
    void OnCommand(int id, int code);
    void OnSize();
    void OnGetMinMaxInfo(MINMAXINFO& info) const;
    void OnDpiChanged(UINT dpi, const RECT& suggested);
    void OnDropFiles(HDROP drop);
    void OnStartup();
    void OnActivate(bool active);
    void OnContextMenu(HWND control, POINT screenPoint);
    bool OnSetCursor(HWND over, int hitTest);
    int OnVKeyToItem(int key, HWND list);

    // Event handlers, named after the control and the event.
    void FormCreate();
    bool FormCloseQuery();
    void SignToolBtnClick();
    void PFXBtnClick();
    void TSBtnClick();
    void AddFileBtnClick();
    void FileRemoveBtnClick();
    void SignBtnClick();
    void RadioClick(size_t group, int item);
    void New1Click();
    void Open1Click();
    void Save1Click();
    void Saveas1Click();
    void Exit1Click();
    void Certificate1Click();
    // "Sign All Files in One Run" and "Check Signatures After Signing": their check marks are
    // the project values.
    void OneRun1Click();
    void CheckSignatures1Click();
    void CheckAfterSigning1Click();
    void TimestampFallback1Click();
    void SkipSigned1Click();
    void FileCheckSignatures1Click();
    void FileOpenFolder1Click();
    void FileAddFolder1Click();

    // AdditionProgress: while a folder's files are being added, the Add button and menu items
    // wait, the pointer shows work under way, and after a moment the label above the list
    // counts the files found.
    void AdditionStarted() override;
    void FilesFound(size_t count) override;
    void AdditionEnded() override;
    void ShowFileListLabel(const std::wstring& text);
    bool MenuChecked(int id) const;
    void SetMenuChecked(int id, bool on);
    void ToggleProjectOption(int id);
    void WebsiteFAQ1Click();
    void About1Click();

    void CreateControls();
    // The menu bar built from its table, with an accelerator for every item.
    static win32::UniqueMenu CreateMainMenu();
    void ApplyDpi(UINT dpi);
    void Layout();
    void MeasureTexts();
    void FitComboHeight();
    SIZE OuterSizeForClient(int clientWidth, int clientHeight) const;
    void CentreOnScreen();
    int ChosenItem(size_t group) const;
    void ChooseItem(size_t group, int item);
    // Keeps the protected password the project file held but this account cannot read (empty:
    // none) and shows, or takes away, the password field's hint about it.
    void KeepUnreadablePassword(Text value);
    void ShowUnreadablePasswordTip(HWND field, bool show);
    // The PFX field's cue: the certificate used while the field is empty.
    void ShowCertificateCue();

    HINSTANCE instance_ = nullptr;
    std::unique_ptr<MainFormServices> services_;
    std::unique_ptr<EditField> signToolField_;
    std::unique_ptr<EditField> pfxField_;
    std::unique_ptr<FileList> fileList_;
    // The chosen item of each radio group, so that a click on the item already chosen is
    // not taken for a change.
    std::array<int, 3> chosenItems_{0, 0, 0};
    // The certificate used while the PFX field is empty: a project value no control holds.
    CertificateChoice certificate_;
    // The text extent of every control at the current DPI (used for the labels, which are
    // as wide as their text and never narrower than designed); by table index.
    std::vector<SIZE> textExtents_;
    HWND lastFocus_ = nullptr;
    bool startupHandled_ = false;
    Text unreadablePassword_;
    HWND passwordTip_ = nullptr;  // created the first time a password is kept
    RepeatClickFilter signClicks_;
    bool adding_ = false;
    ULONGLONG addingSince_ = 0;
};

}  // namespace vellumor
