#pragma once
// The end-to-end driver: starts the real Vellumor.exe (or another window program) in a
// process of its own and uses its windows from this process as a person would: it finds
// controls by their ids (ui/control_ids.h), types, clicks, picks menu items, answers
// message boxes and file dialogs, and reads back captions, texts, check states and list
// items. It relies on nothing inside the program made for tests: only window classes,
// control ids and standard window messages.
//
// Every step is bounded: a wait that runs out, a control that is missing or a message the
// program does not answer throws DriverError with a sentence saying what was expected and
// what was seen (GoogleTest reports it as the failure of the test). A wait that runs out also
// says, for every program the test has started and still holds, which boxes and dialogs it
// shows and which processes it has started and how each of them ended (a batch run's cmd.exe,
// SignTool), so that a run that went wrong under a busy machine can be read from the failure
// alone. ~App ends the program whatever happened, so a test never hangs and never leaves a
// process behind.
//
// A typical test:
//
//     e2e::ClearSettings();                       // HKCU settings persist within one prefix
//     e2e::App app = e2e::App::Start();            // Vellumor.exe, shown and idle
//     app.WaitForCaption(L"Vellumor 1.20 - Untitled");
//     app.Type(ids::ProgramTitle, L"Tool");       // WM_SETTEXT: the change event fires
//     EXPECT_EQ(app.Caption(), L"Vellumor 1.20 - Untitled *");
//
//     app.StartClick(ids::AddFileBtn);             // opens a modal dialog: post, don't wait
//     e2e::FileDialog dialog = app.WaitForFileDialog();
//     dialog.Choose(L"\"C:\\a.exe\" \"C:\\b.exe\"");   // OK pressed, dialog gone, app idle
//     EXPECT_EQ(app.ListItems(ids::FileList).size(), 2u);
//
//     app.StartClick(ids::FileRemoveBtn);
//     e2e::MessageBoxWindow box = app.WaitForMessageBox();
//     EXPECT_EQ(box.Message(), L"No file selected");
//     box.Press(L"OK");
//
// Steps that can open a modal window come in two forms. Click, ChooseMenu and the typing
// steps send their message and wait until the program has handled it; since a handler that
// opens a modal window does not return until it is closed, such a step fails with a list of
// the open windows when a box stays open - which is also how a test proves that no box
// appeared. StartClick and StartMenu post their message and return at once: use them when a
// box or dialog is expected, then WaitForMessageBox / WaitForFileDialog.
//
// Paths: this program runs under Wine in the test's own prefix; VELLUMOR_BUILD_DIR and
// VELLUMOR_SOURCE_DIR (Linux paths) reach the Windows side under drive Z:.
//
// Signing end to end: give the program the stand-in SignTool (ToolPath(L"fake_signtool.exe"),
// which records its command lines to the file named by VELLUMOR_FAKE_SIGNTOOL_RECORD; it is
// signed by the build, but not through a Microsoft root, so approve the path that runs with
// TrustProgram(path) for Sign Files to run it without asking; its unsigned twin is
// ToolPath(L"fake_signtool_unsigned.exe")) and
// VELLUMOR_TEST_NO_PAUSE=1, so that a failed signing does not leave the batch file's console
// waiting for a key; StandInSigningEnvironment(record) gives them for LaunchOptions::environment,
// and they reach the batch files through the program. See tests/tools/fake_signtool.cpp and
// resources/Stampel.bat.in for the rest.

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellumor::e2e {

using Duration = std::chrono::milliseconds;

// Generous bounds: the machine is shared, Wine is slow to start a program, and with the cores
// busy beside the tests a program that has just started fifty console windows answers only
// after many seconds. A wait ends as soon as what it waits for has happened: the bounds only
// decide how long a step that fails takes to say so.
inline constexpr Duration kStartTimeout{60000};
inline constexpr Duration kWaitTimeout{30000};
// How long WaitForNoModalWindow and similar "nothing happens" checks look.
inline constexpr Duration kQuietWait{700};

// The main window's caption: the program's name and version, then with a new document.
inline const std::wstring kCaptionBase = L"Vellumor 1.20";
inline const std::wstring kUntitled = kCaptionBase + L" - Untitled";

// A step that could not be done. Its text says what was expected and what was seen.
class DriverError : public std::runtime_error {
  public:
    explicit DriverError(const std::wstring& message);
    explicit DriverError(const std::string& message) : std::runtime_error(message) {}
};

// ---------------------------------------------------------------------------------------
// Paths and files

// A Linux path as this process sees it under Wine: "/a/b" becomes "Z:\a\b".
std::wstring WindowsPathOf(std::string_view linuxPath);

// The build folder (holds Vellumor.exe, the batch files and tools\) and the source folder.
std::wstring BuildDir();
std::wstring SourceDir();

// A program of tests/tools, built into <build>\tools\: ToolPath(L"fake_signtool.exe").
std::wstring ToolPath(std::wstring_view exeName);

// <build>\artifacts\<name>, the folder created when missing: for files a test keeps.
std::wstring ArtifactPath(std::wstring_view name);

// A folder of its own under the prefix's temporary folder, deleted with all it holds when
// the object goes. Path() has no trailing backslash.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& Path() const { return path_; }
    // Path() + "\" + name.
    std::wstring PathOf(std::wstring_view name) const;
    // Writes the bytes to PathOf(name) (a relative name may contain subfolders that exist)
    // and returns that path.
    std::wstring WriteFile(std::wstring_view name, std::string_view bytes = {}) const;
    // Copies the file at source to PathOf(name), replacing what is there, and returns that path.
    std::wstring CopyIn(const std::wstring& source, std::wstring_view name) const;

  private:
    std::wstring path_;
};

bool FileExists(const std::wstring& path);

// CreateProcessW(application, commandLine, ...) without inherited handles, trying again a
// few times when Wine reports ERROR_INTERNAL_ERROR, which it now and then does right after
// another program of the prefix has ended. Throws DriverError naming the command line when
// the process cannot be started. The caller owns info's handles.
PROCESS_INFORMATION StartProcess(const wchar_t* application, const std::wstring& commandLine, DWORD flags = 0,
                                 void* environment = nullptr, const wchar_t* folder = nullptr);

// An environment block for CreateProcessW (with CREATE_UNICODE_ENVIRONMENT): this process's
// variables with `changes` applied by name (names compare without regard to case, as Windows
// does).
std::wstring EnvironmentBlock(const std::vector<std::pair<std::wstring, std::wstring>>& changes);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::wstring& path);
// A project file's text: each line ended by CR LF.
std::string ProjectText(const std::vector<std::string>& lines);
// How many lines end in the bytes: the stand-in SignTool records one per start.
size_t CountLines(const std::string& bytes);
// The bytes' lines without their ends (CR LF or LF), as the console program and the stand-in
// SignTool write them; a last line without an end counts.
std::vector<std::string> LinesOf(const std::string& bytes);
// The same lines read as UTF-8, for comparing with wide texts.
std::vector<std::wstring> WideLinesOf(const std::string& bytes);
// Waits until the file exists and `ready` accepts its bytes (by default: any content), and
// returns them; throws when the time runs out, saying what the file held then.
std::string WaitForFile(const std::wstring& path, const std::function<bool(const std::string&)>& ready = {},
                        Duration timeout = kWaitTimeout);
// Waits until every one of `files` is named by a call the stand-in SignTool recorded in
// `record` (one line per call, each file quoted), and returns the record. When the time runs
// out, the error names the files no call named and how many calls there were.
std::string WaitForSignToolCalls(const std::wstring& record, const std::vector<std::wstring>& files,
                                 Duration timeout = kStartTimeout);

// UTF-8 and UTF-16 at the edges of tests (file contents, failure messages).
std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view utf8);

// The Unicode text on the clipboard (shared by the programs of the prefix); empty when none.
std::wstring ClipboardText();

// ---------------------------------------------------------------------------------------
// Per-user settings (HKEY_CURRENT_USER of this Wine prefix, shared with the program)

// Deletes HKCU\Software\Tarnwick with everything below it: a first-run state. Call it
// before starting the program in every test, since the prefix outlives one test case.
void ClearSettings();
// A string value under HKCU\Software\Tarnwick\Vellumor; nothing when missing.
std::optional<std::wstring> ReadSetting(const std::wstring& name);
// Writes a REG_SZ value there, creating the key.
void WriteSetting(const std::wstring& name, const std::wstring& value);
bool SettingsKeyExists(const std::wstring& subkey = L"Software\\Tarnwick");
// Approves the program at `path` (a full path, as Sign Files makes it whole) the way a Yes to
// Sign Files' question would: the SHA-256 of its content now, as lower-case hex, under
// HKCU\Software\Tarnwick\Vellumor\Trusted Programs, named by the path. The stand-in SignTool is
// signed by the tests' own certificate, whose chain does not end in a Microsoft root, so Sign
// Files asks about it once: a test about something else approves the copy it runs, after
// ClearSettings and once the file is in place (a later change to the file asks again).
void TrustProgram(const std::wstring& path);

// ---------------------------------------------------------------------------------------
// Windows of the program under test

// Polls `done` every few milliseconds until it holds; throws DriverError("timed out
// waiting for " + what) when `timeout` runs out, followed by what `seen` (when given) says of
// the state then and by DescribeRunningPrograms().
void WaitUntil(const std::function<bool()>& done, const std::string& what, Duration timeout = kWaitTimeout,
               const std::function<std::string()>& seen = {});

// For failure messages: every program the test has started (App::Start) and still holds,
// whether it runs, the boxes and dialogs it shows and the processes it has started:
// "Vellumor.exe runs, shows no box or dialog, and has started cmd.exe: 2 started, 2 ended with 0;
// ...". Empty when the test holds none.
std::string DescribeRunningPrograms();

// One top-level window of the program (the main window, a dialog or a message box) and its
// controls, found by id. Reading steps return what the control holds now; acting steps
// wait until the program has handled them (see the top of this file).
class Window {
  public:
    Window() = default;
    // `program` is the window whose thread must have gone on before a step that closes this
    // window returns (the main window, for the boxes it shows); nullptr: none.
    Window(HWND handle, DWORD processId, std::wstring name, HWND program = nullptr);

    HWND Handle() const { return handle_; }
    bool IsOpen() const;  // the window still exists and is visible

    std::wstring ClassName() const;
    std::wstring Caption() const;
    // Waits until the caption equals `expected`; the error names the last caption seen.
    void WaitForCaption(const std::wstring& expected, Duration timeout = kWaitTimeout) const;

    // The child control with this id (searched among all descendants); throws when missing.
    HWND Control(int id) const;
    bool HasControl(int id) const;
    std::wstring ClassOf(int id) const;
    // The control's rectangle in this window's client coordinates.
    RECT ControlRect(int id) const;
    RECT ClientRect() const;  // left and top are 0
    bool IsEnabled(int id) const;
    bool IsVisible(int id) const;

    // Reading. Text works for edits, buttons, labels and a combo box (its edit part).
    std::wstring Text(int id) const;
    // The grey cue text an edit shows while it is empty (EM_GETCUEBANNER).
    std::wstring CueText(int id) const;
    bool IsChecked(int id) const;                        // check box or radio button
    std::vector<std::wstring> ListItems(int id) const;   // list box entries in order
    int ListSelection(int id) const;                     // -1 when nothing is selected
    std::vector<std::wstring> ComboItems(int id) const;  // drop-down entries in order
    int ComboSelection(int id) const;                    // -1 when none
    // A report list view's rows, each with the texts of its first `columns` columns as the
    // list shows them (the list asks its program for them), and the selected row (-1: none).
    std::vector<std::vector<std::wstring>> ListViewRows(int id, int columns) const;
    int ListViewSelection(int id) const;

    // Acting; each one waits until the program has handled it.
    // Replaces an edit's text with WM_SETTEXT (the edit tells its parent EN_CHANGE).
    void Type(int id, const std::wstring& text) const;
    // Types into the edit part of a combo box key by key (WM_CHAR), replacing its text; the
    // combo box tells its parent CBN_EDITCHANGE for every key. An empty text erases it.
    void TypeInCombo(int id, const std::wstring& text) const;
    // Picks a drop-down entry as the mouse would: selects it and tells the parent
    // CBN_SELCHANGE (which CB_SETCURSEL alone does not).
    void PickComboItem(int id, int index) const;
    // Selects a list box entry (-1: none) and tells the parent LBN_SELCHANGE.
    void SelectListItem(int id, int index) const;
    // BM_CLICK on a button, check box or radio button.
    void Click(int id, Duration timeout = kWaitTimeout) const;
    // WM_COMMAND with a menu item's id.
    void ChooseMenu(int id, Duration timeout = kWaitTimeout) const;

    // Posting forms: return at once, for clicks and menu items that open a modal window.
    void StartClick(int id) const;
    void StartMenu(int id) const;

    // Waits until the window's thread answers a WM_NULL round trip: it has finished what it
    // was doing and gone back to a message loop (its own or a modal window's). Needed only
    // after posted steps whose effect is read with Caption(), which sends nothing.
    void Sync(Duration timeout = kWaitTimeout) const;

    // Saves what the window shows on the screen as a 24-bit BMP file.
    void SaveScreenshot(const std::wstring& bmpPath) const;

    // One line per descendant control: class, id, visibility and text; for failure
    // messages and for finding out how a dialog is built.
    std::wstring DescribeControls() const;

  protected:
    // SendMessageTimeout to a control or the window; throws naming `what` and the open
    // modal windows when the program does not answer in time.
    LRESULT Send(HWND target, UINT message, WPARAM wparam, LPARAM lparam, const std::string& what,
                 Duration timeout = kWaitTimeout) const;
    void Post(HWND target, UINT message, WPARAM wparam, LPARAM lparam, const std::string& what) const;
    std::string Describe(int id) const;

    // The messages that read a list box's or a combo box's entries.
    struct ItemMessages {
        UINT count;
        UINT length;
        UINT text;
        const char* kind;  // "list box", "combo box"
        const char* what;  // the reading, for failure messages
    };
    std::vector<std::wstring> Items(int id, const ItemMessages& messages) const;

    HWND handle_ = nullptr;
    DWORD processId_ = 0;
    std::wstring name_;  // for messages: "main window", "message box 'Error'"
    HWND program_ = nullptr;

    // Waits until this window is gone, then until `program_` answers a round trip: the
    // handler that showed this window has gone on to its end or to its next modal window.
    void WaitClosed(const std::string& after) const;
};

// A message box (#32770 with its text in the static 0xFFFF).
class MessageBoxWindow : public Window {
  public:
    using Window::Window;
    std::wstring Message() const;  // the box's text
    // The captions of its buttons in order, ampersands removed ("Yes", "No", "Cancel").
    std::vector<std::wstring> Buttons() const;
    // Presses the button whose caption, ampersands removed, is `caption`; waits until the
    // box is gone and the program has gone on (to the end of the handler that showed the
    // box, or to the next box or dialog it shows).
    void Press(const std::wstring& caption) const;
    void PressId(int buttonId) const;  // by id: IDOK, IDYES, IDNO, IDCANCEL...
};

// A file open or save dialog (both styles are #32770 windows under Wine).
class FileDialog : public Window {
  public:
    using Window::Window;
    // The text of the file-name field.
    std::wstring FileName() const;
    // Puts `text` into the file-name field: a full path, a bare name (resolved in the
    // dialog's current folder) or several quoted names: "\"a.exe\" \"b.exe\"".
    void SetFileName(const std::wstring& text) const;
    // Presses OK/Open/Save (id 1) and waits until the dialog is gone and the program has
    // gone on, as MessageBoxWindow::Press does.
    void Accept() const;
    // SetFileName, then Accept.
    void Choose(const std::wstring& text) const;
    // Types a folder's path and presses OK, which shows that folder and keeps the dialog
    // open, so that bare names resolve there afterwards.
    void GoToFolder(const std::wstring& folder) const;
    // Presses Cancel (IDCANCEL) and waits until the dialog is gone and the program has gone on.
    void Cancel() const;

  private:
    HWND FileNameEdit() const;
};

// How to start the program.
struct LaunchOptions {
    // Empty: BuildDir() + "\Vellumor.exe".
    std::wstring program;
    // The text after the program's name on its command line, exactly as given.
    std::wstring arguments;
    // Added to (or replacing, by name) this process's environment. A build service's variables
    // (GITHUB_ACTIONS, TF_BUILD) of this process are left out unless given here.
    std::vector<std::pair<std::wstring, std::wstring>> environment;
    // The program's current folder. Empty: the build folder.
    std::wstring workingFolder;
    // The class of the main window to wait for.
    std::wstring mainWindowClass = L"TMainForm";
    Duration startTimeout = kStartTimeout;
};

// The environment of a signing test: the stand-in SignTool records its command lines in
// `record`, and a failed signing neither leaves a console waiting for a key nor waits long
// before trying again.
inline std::vector<std::pair<std::wstring, std::wstring>> StandInSigningEnvironment(
    const std::wstring& record) {
    return {{L"VELLUMOR_FAKE_SIGNTOOL_RECORD", record},
            {L"VELLUMOR_TEST_NO_PAUSE", L"1"},
            {L"VELLUMOR_TEST_RETRY_SECONDS", L"0"}};
}

// What DescribeRunningPrograms reads of a program the test holds (defined with App).
struct ProgramTrail;

// The program under test, started in a process of its own (and a job object, so that the
// batch files and consoles it starts end with it), and its main window.
class App : public Window {
  public:
    // Starts the program and waits until its main window is visible and the program idle.
    static App Start(const LaunchOptions& options = {});

    App(App&& other) noexcept;
    App& operator=(App&&) = delete;
    App(const App&) = delete;
    ~App();  // Close(), then the process and the job are ended whatever happened

    DWORD ProcessId() const { return processId_; }
    bool IsRunning() const;

    // The file names of the modules the program has loaded now, in lower case
    // ("crypt32.dll"): which libraries a step has made it load.
    std::vector<std::wstring> LoadedModules() const;

    // Every process the program has started since it started, and how each ended, by program
    // file (see DescribeRunningPrograms).
    std::wstring DescribeStartedProcesses() const;

    // How many processes the program has started, and not yet seen end, that run the program
    // of this file name ("cmd.exe": the batch files' windows still open), counted by the job
    // it runs in.
    size_t RunningChildren(std::wstring_view exeName) const;
    // Ends those processes, as a user closing their windows would; how many there were.
    size_t CloseChildren(std::wstring_view exeName) const;

    // The visible #32770 windows of the program (message boxes and file dialogs).
    std::vector<HWND> ModalWindows() const;
    // "'Error': No file selected; 'Open Project File'" - for failure messages.
    std::wstring DescribeModalWindows() const;

    // Wait for a message box or file dialog of the program to appear.
    MessageBoxWindow WaitForMessageBox(Duration timeout = kWaitTimeout) const;
    FileDialog WaitForFileDialog(Duration timeout = kWaitTimeout) const;
    // Any other top-level window of the program with this class (a dialog of its own).
    Window WaitForWindow(const std::wstring& className, Duration timeout = kWaitTimeout) const;
    // Waits `quiet` and throws when a message box or dialog of the program shows up.
    void ExpectNoModalWindow(Duration quiet = kQuietWait) const;

    // Asks the main window to close (WM_CLOSE) and waits for the process to end. Returns
    // false, leaving the program running, when a box was open already (nothing is asked
    // then), when it did not end in time or when a box appeared (the close was questioned).
    // ExitCode() is meaningful after a true.
    bool Close(Duration timeout = kWaitTimeout);
    DWORD ExitCode() const;

  private:
    App(HANDLE process, HANDLE job, DWORD processId, HWND mainWindow, std::shared_ptr<ProgramTrail> trail);
    // Calls `use` with each live process of the job, but the program's own, that runs exeName.
    size_t ForEachChild(std::wstring_view exeName, const std::function<void(HANDLE process)>& use) const;
    void End() noexcept;

    HANDLE process_ = nullptr;
    HANDLE job_ = nullptr;
    std::shared_ptr<ProgramTrail> trail_;
};

// ---------------------------------------------------------------------------------------
// Console programs

// How to run a console program as a build script runs it.
struct ConsoleLaunch {
    // Empty: BuildDir() + "\Vellumor.com".
    std::wstring program;
    // The text after the program's name on its command line, exactly as given.
    std::wstring arguments;
    // Added to (or replacing, by name) this process's environment. A build service's variables
    // (GITHUB_ACTIONS, TF_BUILD) of this process are left out unless given here.
    std::vector<std::pair<std::wstring, std::wstring>> environment;
    // The program's current folder. Empty: the build folder.
    std::wstring workingFolder;
    Duration timeout = kStartTimeout;
};

// What the run left: the exit code, every byte written to standard output and standard error,
// and the top-level windows any thread of the process created (their class names; message-only
// windows, which never show, are not counted).
struct ConsoleRun {
    DWORD exitCode = 0;
    std::string output;
    std::string error;
    std::vector<std::wstring> windows;
};

// Runs the program to its end with standard output and standard error redirected to pipes
// (and nothing to read on standard input), in a console of its own without a window, as a CI
// runner starts a build step. A WinEvent hook set before the program's first instruction
// sees every window it creates. Throws when it is still running after `timeout` (ending it).
ConsoleRun RunConsoleProgram(const ConsoleLaunch& launch);

}  // namespace vellumor::e2e
