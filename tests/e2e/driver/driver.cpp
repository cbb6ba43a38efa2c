// The windows of the program under test, driven from this process with window messages.

#include "driver/driver.h"

#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <mutex>
#include <thread>

#include "driver/started_processes.h"
#include "platform/win32/patient_start.h"

namespace vellumor::e2e {
namespace {

constexpr int kMessageBoxTextId = 0xFFFF;
// The file-name field of the classic explorer-style dialog: a combo box (cmb13) in newer
// templates, an edit (edt1) in older ones.
constexpr int kClassicFileNameCombo = 0x047C;
constexpr int kClassicFileNameEdit = 0x0480;

std::string Narrow(const std::wstring& text) { return ToUtf8(text); }

std::wstring ClassNameOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

// The caption of a top-level window. For another process's window this reads the text the
// system keeps and sends nothing, so it works while the program is busy.
std::wstring CaptionOf(HWND window) {
    int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

std::wstring WithoutAmpersands(std::wstring text) {
    std::wstring plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&') {
            if (i + 1 < text.size() && text[i + 1] == L'&') plain += L'&';
            ++i;
            if (i < text.size() && text[i] != L'&') plain += text[i];
            continue;
        }
        plain += text[i];
    }
    return plain;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM found) {
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
    return TRUE;
}

std::vector<HWND> Descendants(HWND parent) {
    std::vector<HWND> found;
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&found));
    return found;
}

struct TopLevelSearch {
    DWORD processId;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM search) {
    auto* s = reinterpret_cast<TopLevelSearch*>(search);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == s->processId && IsWindowVisible(window)) s->found.push_back(window);
    return TRUE;
}

std::vector<HWND> TopLevelWindowsOf(DWORD processId) {
    TopLevelSearch search{processId, {}};
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The file-name field of a file dialog, or nullptr when the window is not one.
HWND FindFileNameEdit(HWND dialog) {
    for (HWND child : Descendants(dialog)) {
        int id = GetDlgCtrlID(child);
        if (id == kClassicFileNameCombo && ClassNameOf(child) == L"ComboBox") {
            if (HWND edit = FindWindowExW(child, nullptr, L"Edit", nullptr)) return edit;
        }
    }
    for (HWND child : Descendants(dialog)) {
        if (GetDlgCtrlID(child) == kClassicFileNameEdit && ClassNameOf(child) == L"Edit") return child;
    }
    // The common item dialog: the one editable Edit beside the OK button; a message box has
    // none, and the classic ones were found above.
    if (!GetDlgItem(dialog, IDOK) || GetDlgItem(dialog, kMessageBoxTextId)) return nullptr;
    for (HWND child : Descendants(dialog)) {
        if (ClassNameOf(child) != L"Edit" || !IsWindowVisible(child)) continue;
        if (GetWindowLongPtrW(child, GWL_STYLE) & ES_READONLY) continue;
        return child;
    }
    return nullptr;
}

bool IsMessageBox(HWND window) {
    return ClassNameOf(window) == L"#32770" && GetDlgItem(window, kMessageBoxTextId) != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Window

Window::Window(HWND handle, DWORD processId, std::wstring name, HWND program)
    : handle_(handle), processId_(processId), name_(std::move(name)), program_(program) {}

bool Window::IsOpen() const { return IsWindow(handle_) && IsWindowVisible(handle_); }

std::wstring Window::ClassName() const { return ClassNameOf(handle_); }

std::wstring Window::Caption() const { return CaptionOf(handle_); }

void Window::WaitForCaption(const std::wstring& expected, Duration timeout) const {
    std::wstring last;
    try {
        WaitUntil(
            [&] {
                last = Caption();
                return last == expected;
            },
            "the caption of the " + Narrow(name_) + " to be \"" + Narrow(expected) + "\"", timeout);
    } catch (const DriverError& error) {
        throw DriverError(std::string(error.what()) + "; it is \"" + Narrow(last) + "\"");
    }
}

HWND Window::Control(int id) const {
    if (HWND direct = GetDlgItem(handle_, id)) return direct;
    for (HWND child : Descendants(handle_)) {
        if (GetDlgCtrlID(child) == id) return child;
    }
    throw DriverError("the " + Narrow(name_) + " has no control with id " + std::to_string(id));
}

bool Window::HasControl(int id) const {
    if (GetDlgItem(handle_, id)) return true;
    for (HWND child : Descendants(handle_)) {
        if (GetDlgCtrlID(child) == id) return true;
    }
    return false;
}

std::wstring Window::ClassOf(int id) const { return ClassNameOf(Control(id)); }

RECT Window::ControlRect(int id) const {
    RECT rect{};
    GetWindowRect(Control(id), &rect);
    MapWindowPoints(nullptr, handle_, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

RECT Window::ClientRect() const {
    RECT rect{};
    GetClientRect(handle_, &rect);
    return rect;
}

bool Window::IsEnabled(int id) const { return IsWindowEnabled(Control(id)); }

bool Window::IsVisible(int id) const { return IsWindowVisible(Control(id)); }

std::string Window::Describe(int id) const {
    return "control " + std::to_string(id) + " of the " + Narrow(name_);
}

LRESULT Window::Send(HWND target, UINT message, WPARAM wparam, LPARAM lparam, const std::string& what,
                     Duration timeout) const {
    DWORD_PTR result = 0;
    SetLastError(0);
    if (SendMessageTimeoutW(target, message, wparam, lparam, SMTO_NORMAL | SMTO_ERRORONEXIT,
                            static_cast<UINT>(timeout.count()), &result)) {
        return static_cast<LRESULT>(result);
    }
    DWORD error = GetLastError();
    std::string text =
        "the program did not handle " + what + " within " + std::to_string(timeout.count()) + " ms";
    if (error != ERROR_TIMEOUT && error != 0) text += " (error " + std::to_string(error) + ")";
    std::vector<HWND> open;
    for (HWND window : TopLevelWindowsOf(processId_)) {
        if (ClassNameOf(window) == L"#32770") open.push_back(window);
    }
    if (!open.empty()) {
        text += "; open modal windows:";
        for (HWND window : open) {
            text += " \"" + Narrow(CaptionOf(window)) + "\"";
            if (HWND label = GetDlgItem(window, kMessageBoxTextId))
                text += " saying \"" + Narrow(CaptionOf(label)) + "\"";
        }
    }
    throw DriverError(text);
}

void Window::Post(HWND target, UINT message, WPARAM wparam, LPARAM lparam, const std::string& what) const {
    if (!PostMessageW(target, message, wparam, lparam)) {
        throw DriverError("cannot post " + what + " (error " + std::to_string(GetLastError()) + ")");
    }
}

std::wstring Window::CueText(int id) const {
    // The edit writes the text into a buffer the message points to, so the buffer is made in
    // the program's own memory.
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId_);
    if (!process) throw DriverError("cannot reach the memory of the program to read a cue text");
    constexpr size_t kLength = 512;
    void* remote =
        VirtualAllocEx(process, nullptr, kLength * sizeof(wchar_t), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    std::wstring text(kLength, L'\0');
    DWORD_PTR answered = 0;
    if (remote && SendMessageTimeoutW(Control(id), EM_GETCUEBANNER, reinterpret_cast<WPARAM>(remote), kLength,
                                      SMTO_NORMAL, static_cast<UINT>(kWaitTimeout.count()), &answered)) {
        ReadProcessMemory(process, remote, text.data(), (kLength - 1) * sizeof(wchar_t), nullptr);
    }
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    text.resize(text.find(L'\0'));
    return text;
}

std::wstring Window::Text(int id) const {
    HWND control = Control(id);
    std::string what = "WM_GETTEXT to " + Describe(id);
    auto length = static_cast<size_t>(Send(control, WM_GETTEXTLENGTH, 0, 0, what));
    std::wstring text(length + 1, L'\0');
    auto got = static_cast<size_t>(Send(control, WM_GETTEXT, static_cast<WPARAM>(text.size()),
                                        reinterpret_cast<LPARAM>(text.data()), what));
    text.resize(std::min(got, length));
    return text;
}

std::vector<std::vector<std::wstring>> Window::ListViewRows(int id, int columns) const {
    HWND list = Control(id);
    const std::string what = "LVM_GETITEMTEXTW to " + Describe(id);
    const auto count = Send(list, LVM_GETITEMCOUNT, 0, 0, what);
    // The list writes each text into a buffer its item names, so both are made in the
    // program's own memory.
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId_);
    if (!process) throw DriverError("cannot reach the memory of the program to read " + Describe(id));
    constexpr int kLength = 1024;
    auto* remote =
        static_cast<char*>(VirtualAllocEx(process, nullptr, sizeof(LVITEMW) + kLength * sizeof(wchar_t),
                                          MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    std::vector<std::vector<std::wstring>> rows;
    for (LRESULT row = 0; remote && row < count; ++row) {
        std::vector<std::wstring> texts;
        for (int column = 0; column < columns; ++column) {
            LVITEMW item{};
            item.iSubItem = column;
            item.cchTextMax = kLength;
            item.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW));
            WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
            const auto length = static_cast<size_t>(Send(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                                                         reinterpret_cast<LPARAM>(remote), what));
            std::wstring text(std::min<size_t>(length, kLength - 1), L'\0');
            ReadProcessMemory(process, remote + sizeof(LVITEMW), text.data(), text.size() * sizeof(wchar_t),
                              nullptr);
            texts.push_back(text);
        }
        rows.push_back(std::move(texts));
    }
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return rows;
}

int Window::ListViewSelection(int id) const {
    return static_cast<int>(Send(Control(id), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED,
                                 "LVM_GETNEXTITEM to " + Describe(id)));
}

std::wstring ClipboardText() {
    std::wstring text;
    // Another program may hold the clipboard for a moment.
    for (int attempt = 0; attempt < 50 && !OpenClipboard(nullptr); ++attempt) Sleep(20);
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* locked = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = locked;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

bool Window::IsChecked(int id) const {
    return Send(Control(id), BM_GETCHECK, 0, 0, "BM_GETCHECK to " + Describe(id)) == BST_CHECKED;
}

std::vector<std::wstring> Window::Items(int id, const ItemMessages& messages) const {
    HWND control = Control(id);
    std::string what = std::string(messages.what) + " of " + Describe(id);
    // The program may change its list between two of our messages (a Delete just posted, a
    // folder still being added): an entry gone while being read means reading the list again.
    constexpr int kReadings = 5;
    for (int reading = 1;; ++reading) {
        LRESULT count = Send(control, messages.count, 0, 0, what);
        // LB_ERR and CB_ERR are the same value.
        if (count == LB_ERR) throw DriverError(Describe(id) + " is not a " + messages.kind);
        std::vector<std::wstring> items;
        bool vanished = false;
        for (LRESULT i = 0; i < count; ++i) {
            LRESULT length = Send(control, messages.length, static_cast<WPARAM>(i), 0, what);
            if (length == LB_ERR) {
                if (reading == kReadings) {
                    throw DriverError("entry " + std::to_string(i) + " of " + Describe(id) + " vanished " +
                                      std::to_string(kReadings) + " times while the list was read");
                }
                vanished = true;
                break;
            }
            std::wstring item(static_cast<size_t>(length) + 1, L'\0');
            LRESULT got = Send(control, messages.text, static_cast<WPARAM>(i),
                               reinterpret_cast<LPARAM>(item.data()), what);
            item.resize(got == LB_ERR ? 0 : static_cast<size_t>(std::min(got, length)));
            items.push_back(std::move(item));
        }
        if (!vanished) return items;
    }
}

std::vector<std::wstring> Window::ListItems(int id) const {
    return Items(id, {LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, "list box", "reading the entries"});
}

int Window::ListSelection(int id) const {
    return static_cast<int>(Send(Control(id), LB_GETCURSEL, 0, 0, "LB_GETCURSEL to " + Describe(id)));
}

std::vector<std::wstring> Window::ComboItems(int id) const {
    return Items(id,
                 {CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, "combo box", "reading the drop-down entries"});
}

int Window::ComboSelection(int id) const {
    return static_cast<int>(Send(Control(id), CB_GETCURSEL, 0, 0, "CB_GETCURSEL to " + Describe(id)));
}

void Window::Type(int id, const std::wstring& text) const {
    Send(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
         "typing \"" + Narrow(text) + "\" into " + Describe(id));
}

void Window::TypeInCombo(int id, const std::wstring& text) const {
    HWND combo = Control(id);
    HWND edit = FindWindowExW(combo, nullptr, L"Edit", nullptr);
    if (!edit) throw DriverError(Describe(id) + " has no edit part (is it an editable combo box?)");
    std::string what = "typing \"" + Narrow(text) + "\" into " + Describe(id);
    // Select everything first so that the first key replaces the old text, as a person
    // would after Ctrl+A; an empty text is typed as one Backspace over the selection.
    Send(edit, EM_SETSEL, 0, -1, what);
    if (text.empty()) {
        Send(edit, WM_CHAR, VK_BACK, 1, what);
        return;
    }
    for (wchar_t c : text) Send(edit, WM_CHAR, c, 1, what);
}

void Window::PickComboItem(int id, int index) const {
    HWND combo = Control(id);
    std::string what = "picking entry " + std::to_string(index) + " of " + Describe(id);
    if (Send(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0, what) == CB_ERR) {
        throw DriverError(Describe(id) + " has no entry " + std::to_string(index));
    }
    Send(GetParent(combo), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo), what);
}

void Window::SelectListItem(int id, int index) const {
    HWND list = Control(id);
    std::string what = "selecting entry " + std::to_string(index) + " of " + Describe(id);
    LRESULT result = Send(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0, what);
    if (result == LB_ERR && index != -1)
        throw DriverError(Describe(id) + " has no entry " + std::to_string(index));
    Send(GetParent(list), WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list), what);
}

void Window::Click(int id, Duration timeout) const {
    Send(Control(id), BM_CLICK, 0, 0, "a click on " + Describe(id), timeout);
}

void Window::ChooseMenu(int id, Duration timeout) const {
    Send(handle_, WM_COMMAND, MAKEWPARAM(id, 0), 0, "the menu item " + std::to_string(id), timeout);
}

void Window::StartClick(int id) const { Post(Control(id), BM_CLICK, 0, 0, "a click on " + Describe(id)); }

void Window::StartMenu(int id) const {
    Post(handle_, WM_COMMAND, MAKEWPARAM(id, 0), 0, "the menu item " + std::to_string(id));
}

void Window::WaitClosed(const std::string& after) const {
    WaitUntil([&] { return !IsOpen(); }, "the " + Narrow(name_) + " to close " + after);
    if (!program_) return;
    // The closing dialog's own loop may still answer the first round trip before the handler
    // that showed it goes on: a second one, a moment later, comes after that handler.
    for (int roundTrip = 0; roundTrip < 2; ++roundTrip) {
        if (roundTrip > 0) Sleep(50);
        DWORD_PTR ignored = 0;
        if (SendMessageTimeoutW(program_, WM_NULL, 0, 0, SMTO_NORMAL | SMTO_ERRORONEXIT,
                                static_cast<UINT>(kWaitTimeout.count()), &ignored)) {
            continue;
        }
        // The answer may have ended the program (No at the question on closing): nothing to
        // wait for.
        if (!IsWindow(program_)) return;
        Send(program_, WM_NULL, 0, 0, "a WM_NULL round trip after the " + Narrow(name_) + " closed");
    }
}

void Window::Sync(Duration timeout) const {
    Send(handle_, WM_NULL, 0, 0, "a WM_NULL round trip to the " + Narrow(name_), timeout);
}

std::wstring Window::DescribeControls() const {
    std::wstring text;
    for (HWND child : Descendants(handle_)) {
        text += ClassNameOf(child) + L" id=" + std::to_wstring(GetDlgCtrlID(child)) +
                (IsWindowVisible(child) ? L" visible" : L" hidden") + L" \"" + CaptionOf(child) + L"\"\n";
    }
    return text;
}

// ---------------------------------------------------------------------------------------
// MessageBoxWindow

std::wstring MessageBoxWindow::Message() const { return Text(kMessageBoxTextId); }

std::vector<std::wstring> MessageBoxWindow::Buttons() const {
    std::vector<std::wstring> captions;
    for (HWND child = GetWindow(handle_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassNameOf(child) != L"Button" || !IsWindowVisible(child)) continue;
        captions.push_back(WithoutAmpersands(CaptionOf(child)));
    }
    return captions;
}

void MessageBoxWindow::Press(const std::wstring& caption) const {
    for (HWND child = GetWindow(handle_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassNameOf(child) == L"Button" && IsWindowVisible(child) &&
            WithoutAmpersands(CaptionOf(child)) == caption) {
            PressId(GetDlgCtrlID(child));
            return;
        }
    }
    std::string seen;
    for (const std::wstring& button : Buttons()) seen += " \"" + Narrow(button) + "\"";
    throw DriverError("the " + Narrow(name_) + " has no button \"" + Narrow(caption) + "\"; it has" + seen);
}

void MessageBoxWindow::PressId(int buttonId) const {
    Send(Control(buttonId), BM_CLICK, 0, 0,
         "pressing button " + std::to_string(buttonId) + " of the " + Narrow(name_));
    WaitClosed("after pressing button " + std::to_string(buttonId));
}

// ---------------------------------------------------------------------------------------
// FileDialog

HWND FileDialog::FileNameEdit() const {
    HWND edit = FindFileNameEdit(handle_);
    if (!edit)
        throw DriverError("the " + Narrow(name_) + " has no file-name field; it holds:\n" +
                          Narrow(DescribeControls()));
    return edit;
}

std::wstring FileDialog::FileName() const {
    HWND edit = FileNameEdit();
    std::string what = "reading the file name of the " + Narrow(name_);
    auto length = static_cast<size_t>(Send(edit, WM_GETTEXTLENGTH, 0, 0, what));
    std::wstring text(length + 1, L'\0');
    auto got = static_cast<size_t>(Send(edit, WM_GETTEXT, static_cast<WPARAM>(text.size()),
                                        reinterpret_cast<LPARAM>(text.data()), what));
    text.resize(std::min(got, length));
    return text;
}

void FileDialog::SetFileName(const std::wstring& text) const {
    // A dialog that is still settling fills in its own initial name after it is shown, over
    // what was typed: the name counts once it reads back after a round trip.
    for (int attempt = 0;; ++attempt) {
        Send(FileNameEdit(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
             "setting the file name of the " + Narrow(name_));
        Sync();
        if (FileName() == text) return;
        if (attempt == 20)
            throw DriverError("the " + Narrow(name_) + " does not keep the file name " + Narrow(text));
        Sleep(100);
    }
}

void FileDialog::Accept() const {
    // Read before pressing: afterwards the field may be going away with its dialog.
    std::string after = "after OK (file name \"" + Narrow(FileName()) + "\")";
    Send(Control(IDOK), BM_CLICK, 0, 0, "pressing OK in the " + Narrow(name_));
    WaitClosed(after);
}

void FileDialog::Choose(const std::wstring& text) const {
    SetFileName(text);
    Accept();
}

void FileDialog::GoToFolder(const std::wstring& folder) const {
    SetFileName(folder);
    Send(Control(IDOK), BM_CLICK, 0, 0, "pressing OK to open the folder " + Narrow(folder));
    Sync();
    if (!IsOpen())
        throw DriverError("the " + Narrow(name_) + " closed instead of showing the folder " + Narrow(folder));
}

void FileDialog::Cancel() const {
    if (HasControl(IDCANCEL)) {
        Send(Control(IDCANCEL), BM_CLICK, 0, 0, "pressing Cancel in the " + Narrow(name_));
    } else {
        Post(handle_, WM_COMMAND, IDCANCEL, 0, "IDCANCEL to the " + Narrow(name_));
    }
    WaitClosed("after Cancel");
}

// ---------------------------------------------------------------------------------------
// App

// One program the test holds, as DescribeRunningPrograms reads it: shared by its App and,
// weakly, by the list of programs the test holds.
struct ProgramTrail {
    DWORD processId = 0;
    std::wstring name;         // "Vellumor.exe"
    HANDLE process = nullptr;  // a handle of its own, to tell whether it runs
    std::unique_ptr<StartedProcesses> started;

    ~ProgramTrail() {
        if (process) CloseHandle(process);
    }
};

namespace {

std::wstring ProgramName(const std::wstring& program) {
    size_t slash = program.find_last_of(L"\\/");
    return slash == std::wstring::npos ? program : program.substr(slash + 1);
}

std::vector<HWND> ModalWindowsOf(DWORD processId) {
    std::vector<HWND> found;
    for (HWND window : TopLevelWindowsOf(processId)) {
        if (ClassNameOf(window) == L"#32770") found.push_back(window);
    }
    return found;
}

std::wstring DescribeModalWindowsOf(DWORD processId) {
    std::wstring text;
    for (HWND window : ModalWindowsOf(processId)) {
        if (!text.empty()) text += L"; ";
        text += L"'" + CaptionOf(window) + L"'";
        if (HWND label = GetDlgItem(window, kMessageBoxTextId)) text += L": " + CaptionOf(label);
    }
    return text.empty() ? L"none" : text;
}

// The programs the test holds, in the order they started.
std::mutex heldProgramsMutex;
std::vector<std::weak_ptr<ProgramTrail>> heldPrograms;

}  // namespace

std::string DescribeRunningPrograms() {
    std::vector<std::shared_ptr<ProgramTrail>> held;
    {
        std::lock_guard<std::mutex> lock(heldProgramsMutex);
        std::erase_if(heldPrograms, [](const std::weak_ptr<ProgramTrail>& trail) { return trail.expired(); });
        for (const std::weak_ptr<ProgramTrail>& trail : heldPrograms) {
            if (std::shared_ptr<ProgramTrail> program = trail.lock()) held.push_back(std::move(program));
        }
    }
    std::wstring text;
    for (const std::shared_ptr<ProgramTrail>& program : held) {
        if (!text.empty()) text += L"; ";
        DWORD code = STILL_ACTIVE;
        const bool runs = WaitForSingleObject(program->process, 0) == WAIT_TIMEOUT;
        if (!runs) GetExitCodeProcess(program->process, &code);
        text += program->name + (runs ? L" runs" : L" has ended with exit code " + std::to_wstring(code));
        if (runs) {
            const std::wstring shown = DescribeModalWindowsOf(program->processId);
            text += shown == L"none" ? L", shows no box or dialog" : L", shows " + shown;
        }
        text += L", and has started " +
                (program->started ? program->started->Describe(program->processId) : L"(not followed)");
    }
    return Narrow(text);
}

std::wstring EnvironmentBlock(const std::vector<std::pair<std::wstring, std::wstring>>& changes) {
    std::vector<std::wstring> entries;
    if (wchar_t* current = GetEnvironmentStringsW()) {
        for (const wchar_t* p = current; *p; p += wcslen(p) + 1) entries.emplace_back(p);
        FreeEnvironmentStringsW(current);
    }
    auto nameOf = [](const std::wstring& entry) {
        // Entries such as "=C:=C:\" keep a name that starts with "=".
        size_t equals = entry.find(L'=', 1);
        return entry.substr(0, equals);
    };
    for (const auto& [name, value] : changes) {
        std::erase_if(entries, [&](const std::wstring& entry) {
            std::wstring existing = nameOf(entry);
            return CompareStringOrdinal(existing.c_str(), static_cast<int>(existing.size()), name.c_str(),
                                        static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
        });
        entries.push_back(name + L"=" + value);
    }
    std::wstring block;
    for (const std::wstring& entry : entries) {
        block += entry;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

PROCESS_INFORMATION StartProcess(const wchar_t* application, const std::wstring& commandLine, DWORD flags,
                                 void* environment, const wchar_t* folder) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    const bool started = win32::CreateProcessPatiently([&] {
        // CreateProcessW may write into the command line, so it gets a buffer of its own.
        std::wstring buffer = commandLine;
        return CreateProcessW(application, buffer.data(), nullptr, nullptr, FALSE, flags, environment, folder,
                              &startup, &info);
    });
    if (started) return info;
    throw DriverError(L"cannot start " + commandLine + L" (error " + std::to_wstring(GetLastError()) + L")");
}

App::App(HANDLE process, HANDLE job, DWORD processId, HWND mainWindow, std::shared_ptr<ProgramTrail> trail)
    : Window(mainWindow, processId, L"main window"), process_(process), job_(job), trail_(std::move(trail)) {}

App::App(App&& other) noexcept
    : Window(other),
      process_(std::exchange(other.process_, nullptr)),
      job_(std::exchange(other.job_, nullptr)),
      trail_(std::move(other.trail_)) {
    other.handle_ = nullptr;
}

App::~App() { End(); }

App App::Start(const LaunchOptions& options) {
    std::wstring program = options.program.empty() ? BuildDir() + L"\\Vellumor.exe" : options.program;
    if (!FileExists(program)) throw DriverError(L"the program to test is missing: " + program);
    std::wstring folder = options.workingFolder.empty() ? BuildDir() : options.workingFolder;
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!options.arguments.empty()) commandLine += L" " + options.arguments;
    std::wstring environment = EnvironmentBlock(options.environment);

    // The job ends whatever the program starts (batch files, their consoles) together with it,
    // and tells each of them to the trail from the first on.
    auto trail = std::make_shared<ProgramTrail>();
    trail->name = ProgramName(program);
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
        trail->started = std::make_unique<StartedProcesses>(job);
    }

    PROCESS_INFORMATION info{};
    try {
        info = StartProcess(program.c_str(), commandLine, CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED,
                            environment.data(), folder.c_str());
    } catch (...) {
        if (job) CloseHandle(job);
        throw;
    }
    if (job && !AssignProcessToJobObject(job, info.hProcess)) {
        trail->started.reset();
        CloseHandle(job);
        job = nullptr;
    }
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    trail->processId = info.dwProcessId;
    DuplicateHandle(GetCurrentProcess(), info.hProcess, GetCurrentProcess(), &trail->process,
                    SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0);
    {
        std::lock_guard<std::mutex> lock(heldProgramsMutex);
        heldPrograms.push_back(trail);
    }

    // From here on the App object owns the process and ends it if the start fails.
    App app(info.hProcess, job, info.dwProcessId, nullptr, trail);
    app.name_ = ProgramName(program) + L" main window";
    WaitForInputIdle(info.hProcess, static_cast<DWORD>(options.startTimeout.count()));
    auto deadline = std::chrono::steady_clock::now() + options.startTimeout;
    for (;;) {
        for (HWND window : TopLevelWindowsOf(info.dwProcessId)) {
            if (ClassNameOf(window) == options.mainWindowClass) app.handle_ = window;
        }
        if (app.handle_) break;
        if (!app.IsRunning()) {
            throw DriverError(L"" + ProgramName(program) + L" ended with exit code " +
                              std::to_wstring(app.ExitCode()) + L" before its " + options.mainWindowClass +
                              L" window appeared");
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            throw DriverError(L"no visible " + options.mainWindowClass + L" window of " +
                              ProgramName(program) + L" within " +
                              std::to_wstring(options.startTimeout.count()) + L" ms");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    app.Sync(options.startTimeout);
    return app;
}

bool App::IsRunning() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

DWORD App::ExitCode() const {
    DWORD code = STILL_ACTIVE;
    if (process_) GetExitCodeProcess(process_, &code);
    return code;
}

std::vector<std::wstring> App::LoadedModules() const {
    std::vector<HMODULE> modules(256);
    DWORD needed = 0;
    for (;;) {
        DWORD size = static_cast<DWORD>(modules.size() * sizeof(HMODULE));
        if (!EnumProcessModulesEx(process_, modules.data(), size, &needed, LIST_MODULES_ALL)) {
            throw DriverError("cannot list the modules of the program (error " +
                              std::to_string(GetLastError()) + ")");
        }
        if (needed <= size) break;
        modules.resize(needed / sizeof(HMODULE));
    }
    modules.resize(needed / sizeof(HMODULE));
    std::vector<std::wstring> names;
    for (HMODULE module : modules) {
        // A file name has at most 255 characters.
        wchar_t name[256] = L"";
        if (GetModuleBaseNameW(process_, module, name, 256) == 0) continue;
        std::wstring lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](wchar_t c) { return std::towlower(c); });
        names.push_back(lower);
    }
    return names;
}

size_t App::RunningChildren(std::wstring_view exeName) const {
    return ForEachChild(exeName, [](HANDLE) {});
}

size_t App::CloseChildren(std::wstring_view exeName) const {
    return ForEachChild(exeName, [](HANDLE process) { TerminateProcess(process, 1); });
}

size_t App::ForEachChild(std::wstring_view exeName, const std::function<void(HANDLE process)>& use) const {
    if (!job_) throw DriverError("the program runs in no job: its processes cannot be counted");
    std::vector<unsigned char> buffer(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) + 1024 * sizeof(ULONG_PTR));
    auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
    if (!QueryInformationJobObject(job_, JobObjectBasicProcessIdList, list, static_cast<DWORD>(buffer.size()),
                                   nullptr)) {
        throw DriverError("cannot list the processes of the program's job (error " +
                          std::to_string(GetLastError()) + ")");
    }
    size_t count = 0;
    for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) {
        const auto id = static_cast<DWORD>(list->ProcessIdList[i]);
        if (id == processId_) continue;
        HANDLE process =
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
        if (!process) continue;
        wchar_t path[MAX_PATH * 4] = L"";
        DWORD size = MAX_PATH * 4;
        const bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
        if (alive && QueryFullProcessImageNameW(process, 0, path, &size)) {
            std::wstring_view name(path, size);
            const size_t slash = name.find_last_of(L"\\/");
            if (slash != std::wstring_view::npos) name.remove_prefix(slash + 1);
            if (CompareStringOrdinal(name.data(), static_cast<int>(name.size()), exeName.data(),
                                     static_cast<int>(exeName.size()), TRUE) == CSTR_EQUAL) {
                use(process);
                ++count;
            }
        }
        CloseHandle(process);
    }
    return count;
}

std::vector<HWND> App::ModalWindows() const { return ModalWindowsOf(processId_); }

std::wstring App::DescribeModalWindows() const { return DescribeModalWindowsOf(processId_); }

std::wstring App::DescribeStartedProcesses() const {
    return trail_ && trail_->started ? trail_->started->Describe(processId_) : L"not followed";
}

MessageBoxWindow App::WaitForMessageBox(Duration timeout) const {
    HWND found = nullptr;
    try {
        WaitUntil(
            [&] {
                for (HWND window : ModalWindows()) {
                    if (IsMessageBox(window)) found = window;
                }
                return found != nullptr;
            },
            "a message box of the program", timeout);
    } catch (const DriverError& error) {
        throw DriverError(std::string(error.what()) + "; open: " + Narrow(DescribeModalWindows()));
    }
    return MessageBoxWindow(found, processId_, L"message box \"" + CaptionOf(found) + L"\"", handle_);
}

FileDialog App::WaitForFileDialog(Duration timeout) const {
    HWND found = nullptr;
    try {
        WaitUntil(
            [&] {
                // Shown, so that the dialog has finished setting itself up.
                for (HWND window : ModalWindows()) {
                    if (!IsMessageBox(window) && IsWindowVisible(window) && FindFileNameEdit(window))
                        found = window;
                }
                return found != nullptr;
            },
            "a file dialog of the program", timeout);
    } catch (const DriverError& error) {
        throw DriverError(std::string(error.what()) + "; open: " + Narrow(DescribeModalWindows()));
    }
    return FileDialog(found, processId_, L"file dialog \"" + CaptionOf(found) + L"\"", handle_);
}

Window App::WaitForWindow(const std::wstring& className, Duration timeout) const {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND window : TopLevelWindowsOf(processId_)) {
                if (ClassNameOf(window) == className && window != handle_) found = window;
            }
            return found != nullptr;
        },
        "a window of class " + Narrow(className), timeout);
    return Window(found, processId_, className + L" window", handle_);
}

void App::ExpectNoModalWindow(Duration quiet) const {
    auto deadline = std::chrono::steady_clock::now() + quiet;
    do {
        if (!ModalWindows().empty()) {
            throw DriverError(L"expected no message box or dialog, but the program shows " +
                              DescribeModalWindows());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
}

bool App::Close(Duration timeout) {
    if (!IsRunning()) return true;
    // A box already open would take the close request into its own message loop, where the
    // window may go without asking anything: the program is waiting for a person already.
    if (!ModalWindows().empty()) return false;
    if (handle_ && IsWindow(handle_)) PostMessageW(handle_, WM_CLOSE, 0, 0);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (WaitForSingleObject(process_, 20) == WAIT_OBJECT_0) return true;
        // A question at close (unsaved changes) would wait for a person: report it instead.
        if (!ModalWindows().empty()) return false;
    }
    return false;
}

void App::End() noexcept {
    if (process_) {
        try {
            if (IsRunning() && !Close(std::chrono::milliseconds(5000))) TerminateProcess(process_, 1);
        } catch (...) {
            TerminateProcess(process_, 1);
        }
        WaitForSingleObject(process_, 5000);
        CloseHandle(process_);
        process_ = nullptr;
    }
    if (job_) {
        TerminateJobObject(job_, 1);
        CloseHandle(job_);
        job_ = nullptr;
    }
    trail_.reset();
}

}  // namespace vellumor::e2e
