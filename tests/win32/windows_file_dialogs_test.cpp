// The five file dialogs, shown for real under Wine in both styles (the common item dialog
// and the classic one it falls back to): a helper thread finds the dialog, checks what it
// shows, types a file name and presses OK or Cancel, as a person would.

#include "platform/win32/windows_file_dialogs.h"

// <windows.h> goes first: the other system headers need its types.
// clang-format off
#include <windows.h>
#include <objbase.h>
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/wide.h"
#include "window_text.h"

namespace vellumor::win32 {
namespace {

using Style = WindowsFileDialogs::Style;

using test_windows::ClassOf;
using test_windows::TextOf;

std::vector<HWND> Descendants(HWND parent) {
    std::vector<HWND> found;
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND WaitForTopLevel(DWORD threadId, const std::function<bool(HWND)>& wanted) {
    for (int attempt = 0; attempt < 3000; ++attempt) {
        struct Search {
            const std::function<bool(HWND)>* wanted;
            HWND found;
        } search{&wanted, nullptr};
        EnumThreadWindows(
            threadId,
            [](HWND window, LPARAM data) {
                auto* s = reinterpret_cast<Search*>(data);
                if (IsWindowVisible(window) && (*s->wanted)(window)) {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
}

// The file-name field: the classic dialog's combo box (cmb13) or edit (edt1), else the one
// editable edit of the item dialog.
HWND FileNameEdit(HWND dialog) {
    for (HWND child : Descendants(dialog)) {
        if (GetDlgCtrlID(child) == 0x47C && ClassOf(child) == L"ComboBox") {
            if (HWND edit = FindWindowExW(child, nullptr, L"Edit", nullptr)) return edit;
        }
    }
    for (HWND child : Descendants(dialog)) {
        if (GetDlgCtrlID(child) == 0x480 && ClassOf(child) == L"Edit") return child;
    }
    for (HWND child : Descendants(dialog)) {
        if (ClassOf(child) == L"Edit" && IsWindowVisible(child) &&
            !(GetWindowLongPtrW(child, GWL_STYLE) & ES_READONLY)) {
            return child;
        }
    }
    return nullptr;
}

// The drop-down that lists the filters: the combo box holding an item with this text.
HWND FilterCombo(HWND dialog, const std::wstring& itemText) {
    for (HWND child : Descendants(dialog)) {
        if (ClassOf(child) != L"ComboBox") continue;
        if (SendMessageW(child, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(itemText.c_str())) != CB_ERR) {
            return child;
        }
    }
    return nullptr;
}

struct Seen {
    std::wstring title;
    std::wstring presetName;
    int filterIndex = -1;  // zero-based selection of the filter drop-down
    std::vector<std::wstring> filters;
    bool overwriteQuestion = false;
};

// What the helper does in the dialog.
struct Script {
    std::wstring title;            // the dialog to wait for
    std::wstring type;             // typed into the file-name field; empty: press Cancel
    int chooseFilter = -1;         // pick this filter before pressing OK
    bool answerOverwrite = false;  // a question follows OK: answer Yes
};

std::future<Seen> Drive(DWORD threadId, Script script) {
    return std::async(std::launch::async, [=] {
        Seen seen;
        HWND dialog = WaitForTopLevel(threadId, [&](HWND window) { return TextOf(window) == script.title; });
        if (!dialog) return seen;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let it fill its controls
        seen.title = TextOf(dialog);
        HWND edit = FileNameEdit(dialog);
        if (edit) seen.presetName = TextOf(edit);
        if (HWND combo = FilterCombo(dialog, L"All files (*.*)")) {
            seen.filterIndex = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
            int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                wchar_t item[256] = {};
                SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
                seen.filters.push_back(item);
            }
            if (script.chooseFilter >= 0) {
                SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(script.chooseFilter), 0);
                // A pick with the mouse ends with both notifications; each dialog style
                // listens to one of them.
                for (WORD code : {CBN_SELCHANGE, CBN_SELENDOK}) {
                    SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), code),
                                 reinterpret_cast<LPARAM>(combo));
                }
            }
        }
        if (script.type.empty()) {
            HWND cancel = GetDlgItem(dialog, IDCANCEL);
            if (cancel) {
                SendMessageW(cancel, BM_CLICK, 0, 0);
            } else {
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            }
            return seen;
        }
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(script.type.c_str()));
        PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        if (script.answerOverwrite) {
            HWND question = WaitForTopLevel(threadId, [&](HWND window) {
                return window != dialog && ClassOf(window) == L"#32770" && GetDlgItem(window, 0xFFFF);
            });
            if (question) {
                seen.overwriteQuestion = true;
                HWND yes = GetDlgItem(question, IDYES);
                SendMessageW(yes ? yes : GetDlgItem(question, IDOK), BM_CLICK, 0, 0);
            }
        }
        return seen;
    });
}

class WindowsFileDialogsTest : public ::testing::TestWithParam<Style> {
  protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        folder = std::wstring(temp) + L"vellumor-dialogs-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(folder.c_str(), nullptr);
        owner = CreateWindowExW(0, L"Static", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    void TearDown() override {
        DestroyWindow(owner);
        CoUninitialize();
    }

    std::optional<std::vector<Text>> Show(WindowsFileDialogs& dialogs, FileDialogKind kind,
                                          const Script& script, Seen& seen, const std::wstring& initialFolder,
                                          const std::wstring& fileName = L"") {
        auto driven = Drive(GetCurrentThreadId(), script);
        auto result = dialogs.Show(kind, FromWide(initialFolder), FromWide(fileName));
        seen = driven.get();
        return result;
    }

    Text InFolder(const std::wstring& name) { return FromWide(folder + name); }

    std::wstring folder;
    HWND owner = nullptr;
};

TEST_P(WindowsFileDialogsTest, TitlesFiltersAndMissingFilesAccepted) {
    WindowsFileDialogs dialogs(owner, GetParam());
    struct Case {
        FileDialogKind kind;
        std::wstring title;
        std::wstring firstFilter;
    };
    const Case cases[] = {
        {FileDialogKind::SignTool, L"Locate SignTool.exe", L"Program files (*.exe)"},
        {FileDialogKind::Pfx, L"Locate your .pfx file", L"PFX files (*.pfx)"},
        {FileDialogKind::ProjectOpen, L"Open Project File", L"Vellumor files (*.vlmr)"},
    };
    for (const Case& c : cases) {
        Seen seen;
        // Neither the file nor its folder has to exist.
        auto chosen = Show(dialogs, c.kind, {c.title, folder + L"missing\\nothing-here.exe"}, seen, folder);
        EXPECT_EQ(seen.title, c.title);
        ASSERT_GE(seen.filters.size(), 2u);
        EXPECT_EQ(seen.filters[0], c.firstFilter);
        EXPECT_EQ(seen.filters[1], L"All files (*.*)");
        EXPECT_EQ(seen.filterIndex, 0);
        ASSERT_TRUE(chosen.has_value()) << win32::ToWide(DialogSetup(c.kind).title).c_str();
        EXPECT_EQ(*chosen, std::vector<Text>{InFolder(L"missing\\nothing-here.exe")});
    }
}

TEST_P(WindowsFileDialogsTest, SeveralProgramFilesInTheInitialFolder) {
    WindowsFileDialogs dialogs(owner, GetParam());
    Seen seen;
    auto chosen = Show(dialogs, FileDialogKind::ProgramFiles,
                       {L"Select Program Files to Sign", L"\"b.exe\" \"a.msi\""}, seen, folder);
    EXPECT_EQ(seen.filters.at(0), L"Program files (*.exe, *.msi)");
    ASSERT_TRUE(chosen.has_value());
    // Both files were typed in the folder the dialog opened in.
    ASSERT_EQ(chosen->size(), 2u);
    std::vector<Text> sorted = *chosen;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<Text>{InFolder(L"a.msi"), InFolder(L"b.exe")}));
}

TEST_P(WindowsFileDialogsTest, PresetNameAndCancel) {
    WindowsFileDialogs dialogs(owner, GetParam());
    Seen seen;
    std::wstring preset = folder + L"signtool.exe";
    auto chosen = Show(dialogs, FileDialogKind::SignTool, {L"Locate SignTool.exe", L""}, seen, L"", preset);
    EXPECT_FALSE(chosen.has_value());
    EXPECT_NE(seen.presetName.find(L"signtool.exe"), std::wstring::npos) << seen.presetName;
}

TEST_P(WindowsFileDialogsTest, FilterChosenLastIsKeptPerDialog) {
    WindowsFileDialogs dialogs(owner, GetParam());
    Seen seen;
    auto chosen =
        Show(dialogs, FileDialogKind::Pfx, {L"Locate your .pfx file", L"cert.p12", 1}, seen, folder);
    ASSERT_TRUE(chosen.has_value());
    // Cancelling keeps what was chosen with a file before.
    Show(dialogs, FileDialogKind::Pfx, {L"Locate your .pfx file", L""}, seen, folder);
    EXPECT_EQ(seen.filterIndex, 1);
    Show(dialogs, FileDialogKind::Pfx, {L"Locate your .pfx file", L"", 0}, seen, folder);
    Show(dialogs, FileDialogKind::Pfx, {L"Locate your .pfx file", L""}, seen, folder);
    EXPECT_EQ(seen.filterIndex, 1);
    // Another dialog keeps its own.
    Show(dialogs, FileDialogKind::SignTool, {L"Locate SignTool.exe", L""}, seen, folder);
    EXPECT_EQ(seen.filterIndex, 0);
}

TEST_P(WindowsFileDialogsTest, SaveAsksBeforeOverwriting) {
    WindowsFileDialogs dialogs(owner, GetParam());
    std::wstring existing = folder + L"job.vlmr";
    HANDLE file = CreateFileW(existing.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    Seen seen;
    auto chosen =
        Show(dialogs, FileDialogKind::ProjectSave, {L"Save Project File", existing, -1, true}, seen, folder);
    EXPECT_EQ(seen.filters.at(0), L"Vellumor files (*.vlmr)");
    EXPECT_TRUE(seen.overwriteQuestion);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, std::vector<Text>{FromWide(existing)});
}

TEST_P(WindowsFileDialogsTest, SaveAddsAnExtensionToABareName) {
    WindowsFileDialogs dialogs(owner, GetParam());
    Seen seen;
    auto chosen =
        Show(dialogs, FileDialogKind::ProjectSave, {L"Save Project File", L"release"}, seen, folder);
    ASSERT_TRUE(chosen.has_value());
    ASSERT_EQ(chosen->size(), 1u);
    Text path = chosen->front();
    // With a default extension set, both styles append the extension of the filter shown,
    // and the project filter stands first.
    EXPECT_EQ(path, InFolder(L"release.vlmr")) << TextToUtf8(path);
}

INSTANTIATE_TEST_SUITE_P(Styles, WindowsFileDialogsTest, ::testing::Values(Style::ItemDialog, Style::Classic),
                         [](const auto& testInfo) {
                             return std::string(testInfo.param == Style::ItemDialog ? "ItemDialog"
                                                                                    : "Classic");
                         });

}  // namespace
}  // namespace vellumor::win32
