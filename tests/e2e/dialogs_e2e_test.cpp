// The Timestamp Servers editor, the About box and the web links, used through the real
// Vellumor.exe: Edit List, the Help menu and the web label, with the keys a person presses.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "ui/control_ids.h"

#ifndef VELLUMOR_EXPECTED_MAKER_HOST
#define VELLUMOR_EXPECTED_MAKER_HOST "www.example.com"
#endif

namespace vellumor::e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

const std::wstring kHost = FromUtf8(VELLUMOR_EXPECTED_MAKER_HOST);

// Keys reach the dialog's own loop as posted messages, the way the keyboard delivers them.
void PressKey(HWND control, WPARAM key) {
    PostMessageW(control, WM_KEYDOWN, key, 1);
    PostMessageW(control, WM_KEYUP, key, 0xC0000001);
}

std::wstring Lines(const std::vector<std::wstring>& items) {
    std::wstring text;
    for (const std::wstring& item : items) text += item + L"\r\n";
    return text;
}

class TimestampServersTest : public ::testing::Test {
  protected:
    void SetUp() override { ClearSettings(); }

    // Presses Edit List and waits for the editor.
    Window OpenEditor() {
        app.StartClick(ids::TSBtn);
        Window editor = app.WaitForWindow(ids::kTSFormClass);
        WaitUntil([&] { return editor.IsOpen(); }, "the Timestamp Servers dialog to show");
        return editor;
    }
    void WaitClosed(const Window& editor) {
        WaitUntil([&] { return !editor.IsOpen(); }, "the Timestamp Servers dialog to close");
        app.Sync();
    }

    App app = App::Start();
};

TEST_F(TimestampServersTest, OkReplacesTheDropDownAndLeavesTheProjectUnmodified) {
    app.WaitForCaption(kUntitled);
    const std::vector<std::wstring> builtIn = app.ComboItems(ids::TimeStampLocation);
    ASSERT_EQ(builtIn.size(), 4u);

    Window editor = OpenEditor();
    EXPECT_EQ(editor.Caption(), L"Timestamp Servers");
    EXPECT_EQ(editor.Text(ids::TSList), Lines(builtIn));
    EXPECT_FALSE(IsWindowEnabled(app.Handle())) << "shown modally";
    RECT client = editor.ClientRect();
    EXPECT_EQ(client.right, 577);
    EXPECT_EQ(client.bottom, 310);

    editor.Type(ids::TSList, L"\r\n  http://one.example/ts \r\n\r\nhttp://two.example/ts\r\n\r\n");
    editor.Click(IDOK);
    WaitClosed(editor);

    EXPECT_THAT(app.ComboItems(ids::TimeStampLocation),
                ElementsAre(L"http://one.example/ts ", L"", L"http://two.example/ts"));
    EXPECT_EQ(app.Text(ids::TimeStampLocation), L"");
    EXPECT_EQ(app.Caption(), kUntitled) << "editing the list does not mark the project modified";
    EXPECT_TRUE(IsWindowEnabled(app.Handle()));

    // The next Edit List starts from the new list.
    Window again = OpenEditor();
    EXPECT_EQ(again.Text(ids::TSList), L"http://one.example/ts \r\n\r\nhttp://two.example/ts\r\n");
    again.Click(IDCANCEL);
    WaitClosed(again);
}

TEST_F(TimestampServersTest, EnterStartsANewLineAndTheFieldTextStays) {
    app.WaitForCaption(kUntitled);
    app.TypeInCombo(ids::TimeStampLocation, L"http://typed.example/");
    const std::wstring modifiedCaption = app.Caption();

    Window editor = OpenEditor();
    editor.Type(ids::TSList, L"ab");
    SendMessageW(editor.Control(ids::TSList), EM_SETSEL, 1, 1);
    PressKey(editor.Control(ids::TSList), VK_RETURN);
    // A posted key may still be queued when a sent message has come back: wait for it.
    WaitUntil([&] { return editor.Text(ids::TSList) == L"a\r\nb"; }, "Enter to start a new line in the box");
    EXPECT_TRUE(editor.IsOpen()) << "Enter in the box must not close the dialog";

    editor.Click(IDOK);
    WaitClosed(editor);
    EXPECT_THAT(app.ComboItems(ids::TimeStampLocation), ElementsAre(L"a", L"b"));
    EXPECT_EQ(app.Text(ids::TimeStampLocation), L"http://typed.example/");
    EXPECT_EQ(app.Caption(), modifiedCaption);
}

TEST_F(TimestampServersTest, CancelEscapeAndCloseKeepTheOldList) {
    app.WaitForCaption(kUntitled);
    const std::vector<std::wstring> builtIn = app.ComboItems(ids::TimeStampLocation);
    struct Way {
        const char* name;
        void (*close)(const Window& editor);
    } ways[] = {
        {"Cancel", [](const Window& editor) { editor.Click(IDCANCEL); }},
        {"Escape", [](const Window& editor) { PressKey(editor.Control(ids::TSList), VK_ESCAPE); }},
        {"close", [](const Window& editor) { PostMessageW(editor.Handle(), WM_CLOSE, 0, 0); }},
    };
    for (const Way& way : ways) {
        Window editor = OpenEditor();
        EXPECT_EQ(editor.Text(ids::TSList), Lines(builtIn)) << way.name << ": starts from the current list";
        editor.Type(ids::TSList, L"http://edited.example/");
        way.close(editor);
        WaitClosed(editor);
        EXPECT_THAT(app.ComboItems(ids::TimeStampLocation), ElementsAreArray(builtIn)) << way.name;
        EXPECT_EQ(app.Caption(), kUntitled) << way.name;
        EXPECT_TRUE(IsWindowEnabled(app.Handle())) << way.name;
    }
    app.ExpectNoModalWindow();
}

// Registers a stand-in browser for https in this test's Wine prefix and restores what was
// there afterwards. Windows looks in HKCU\Software\Classes first; Wine 8's ShellExecute
// reads only the machine-wide classes (measured), so both are set.
class StandInBrowser {
  public:
    explicit StandInBrowser(const std::wstring& recordPath) {
        std::wstring command = L"\"" + ToolPath(L"record_open.exe") + L"\" \"" + recordPath + L"\" \"%1\"";
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            Saved saved{root, Read(root)};
            if (Write(root, command)) saved_.push_back(saved);
        }
        if (saved_.empty()) throw DriverError("could not register the stand-in https handler");
    }
    ~StandInBrowser() {
        for (const Saved& saved : saved_) {
            if (saved.value) {
                Write(saved.root, *saved.value);
            } else {
                RegDeleteTreeW(saved.root, L"Software\\Classes\\https\\shell\\open\\command");
            }
        }
    }
    StandInBrowser(const StandInBrowser&) = delete;
    StandInBrowser& operator=(const StandInBrowser&) = delete;

  private:
    static constexpr wchar_t kKey[] = L"Software\\Classes\\https\\shell\\open\\command";
    struct Saved {
        HKEY root;
        std::optional<std::wstring> value;
    };
    static std::optional<std::wstring> Read(HKEY root) {
        wchar_t buffer[1024];
        DWORD size = sizeof(buffer);
        if (RegGetValueW(root, kKey, nullptr, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        return std::wstring(buffer);
    }
    static bool Write(HKEY root, const std::wstring& value) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(root, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS) {
            return false;
        }
        LONG result = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        return result == ERROR_SUCCESS;
    }
    std::vector<Saved> saved_;
};

class HelpMenuTest : public ::testing::Test {
  protected:
    void SetUp() override { ClearSettings(); }

    Window OpenAbout() {
        app.StartMenu(ids::About1);
        Window about = app.WaitForWindow(ids::kAboutFormClass);
        WaitUntil([&] { return about.IsOpen(); }, "the About box to show");
        return about;
    }
    // What the stand-in browser was asked to open, one address a line.
    std::string WaitForOpened(size_t lines) {
        return WaitForFile(record, [&](const std::string& bytes) {
            return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) >= lines;
        });
    }

    TempFolder folder;
    std::wstring record = folder.PathOf(L"opened.txt");
    StandInBrowser browser{record};
    App app = App::Start();
};

TEST_F(HelpMenuTest, WebSiteFaqAsksTheShellToOpenTheFaqPage) {
    app.WaitForCaption(kUntitled);
    app.ChooseMenu(ids::WebsiteFAQ1);
    EXPECT_EQ(WaitForOpened(1), ToUtf8(L"https://" + kHost + L"/vlfaq.htm\n"));
    app.ExpectNoModalWindow();
    EXPECT_EQ(app.Caption(), kUntitled);
}

TEST_F(HelpMenuTest, AboutOpensFromTheMenuAndClosesWithEnterAndWithEscape) {
    app.WaitForCaption(kUntitled);
    for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
        Window about = OpenAbout();
        EXPECT_EQ(about.Caption(), L"About");
        EXPECT_EQ(about.Text(ids::AboutLabel1), L"Vellumor 1.20");
        EXPECT_EQ(about.Text(ids::AboutLabel3), L"Tarnwick");
        EXPECT_EQ(about.Text(ids::AboutLabel4), kHost);
        RECT client = about.ClientRect();
        EXPECT_EQ(client.right, 363);
        EXPECT_EQ(client.bottom, 208);
        EXPECT_FALSE(IsWindowEnabled(app.Handle())) << "shown modally";

        PressKey(about.Control(IDOK), key);
        WaitUntil([&] { return !about.IsOpen(); }, "the About box to close");
        app.Sync();
        EXPECT_TRUE(IsWindowEnabled(app.Handle()));
    }
    EXPECT_EQ(app.Caption(), kUntitled);
    EXPECT_FALSE(FileExists(record)) << "no web page was asked for";
}

TEST_F(HelpMenuTest, TheWebLabelOpensTheHomePage) {
    Window about = OpenAbout();
    HWND label = about.Control(ids::AboutLabel4);
    PostMessageW(label, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageW(label, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    EXPECT_EQ(WaitForOpened(1), ToUtf8(L"https://" + kHost + L"\n"));
    EXPECT_TRUE(about.IsOpen()) << "the About box stays open";
    about.Click(IDOK);
    WaitUntil([&] { return !about.IsOpen(); }, "the About box to close");
}

}  // namespace
}  // namespace vellumor::e2e
