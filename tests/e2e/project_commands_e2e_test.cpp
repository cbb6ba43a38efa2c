// The File menu and the close request of Vellumor.exe, used as a person would.

// <windows.h> goes first: the common controls' header needs its types.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <gtest/gtest.h>

#include "driver/driver.h"
#include "ui/control_ids.h"

namespace vellumor::e2e {
namespace {

const std::wstring kAskClose =
    L"The current project has unsaved changes. Do you want to save them before closing?";
const std::wstring kAskNew =
    L"The current project has unsaved changes. Do you want to save them before resetting all values?";
const std::wstring kAskOpen =
    L"The current project has unsaved changes. Do you want to save them before opening a new file?";

bool Contains(const std::string& bytes, const std::string& part) {
    return bytes.find(part) != std::string::npos;
}

class ProjectCommandsE2eTest : public ::testing::Test {
  protected:
    void SetUp() override { app.WaitForCaption(kCaptionBase + L" - Untitled"); }

    // A change by the user: the project becomes modified.
    void Change(const std::wstring& title) { app.Type(ids::ProgramTitle, title); }

    // Answers the unsaved-changes question that `menuItem` (or a close request) raises.
    MessageBoxWindow Question() {
        MessageBoxWindow box = app.WaitForMessageBox();
        EXPECT_EQ(box.Caption(), L"Confirm");
        EXPECT_EQ(box.Buttons(), (std::vector<std::wstring>{L"Yes", L"No", L"Cancel"}));
        return box;
    }

    // Every test starts as a first run: the settings go before the program starts.
    bool firstRun = (ClearSettings(), true);
    TempFolder folder;
    App app = App::Start();
};

TEST_F(ProjectCommandsE2eTest, CloseAnsweredCancelKeepsTheWindowAndTheSettingsAreWritten) {
    Change(L"Unsaved");
    app.WaitForCaption(kCaptionBase + L" - Untitled *");
    EXPECT_FALSE(SettingsKeyExists(L"Software\\Tarnwick\\Vellumor"));

    app.StartMenu(ids::Exit1);
    MessageBoxWindow box = Question();
    EXPECT_EQ(box.Message(), kAskClose);
    // The settings were written before the question was asked.
    for (const wchar_t* name : {L"ProjectDir", L"SignToolDir", L"PFXDir", L"FileDir", L"TSServers"}) {
        EXPECT_TRUE(ReadSetting(name).has_value()) << ToUtf8(name);
    }
    box.Press(L"Cancel");

    app.ExpectNoModalWindow();
    EXPECT_TRUE(app.IsRunning());
    EXPECT_TRUE(app.IsOpen());
    EXPECT_EQ(app.Caption(), kCaptionBase + L" - Untitled *");
    EXPECT_EQ(app.Text(ids::ProgramTitle), L"Unsaved");
}

TEST_F(ProjectCommandsE2eTest, CloseAnsweredNoEndsTheProgram) {
    Change(L"Dropped");
    app.StartMenu(ids::Exit1);
    Question().Press(L"No");
    WaitUntil([&] { return !app.IsRunning(); }, "the program to end");
    EXPECT_EQ(app.ExitCode(), 0u);
}

TEST_F(ProjectCommandsE2eTest, SaveAsWritesThroughTheDialogAndSaveWritesAgainWithoutOne) {
    Change(L"First title");
    app.StartMenu(ids::Saveas1);
    FileDialog dialog = app.WaitForFileDialog();
    EXPECT_EQ(dialog.Caption(), L"Save Project File");
    EXPECT_EQ(dialog.FileName(), L"");
    std::wstring path = folder.PathOf(L"saved job.vlmr");
    dialog.Choose(path);

    app.WaitForCaption(kCaptionBase + L" - saved job.vlmr");
    std::string bytes = WaitForFile(path);
    EXPECT_TRUE(Contains(bytes, "ProgramTitle=First title\r\n")) << bytes;

    Change(L"Second title");
    app.WaitForCaption(kCaptionBase + L" - saved job.vlmr *");
    app.ChooseMenu(ids::Save1);  // fails if any dialog or box stays open
    app.WaitForCaption(kCaptionBase + L" - saved job.vlmr");
    bytes =
        WaitForFile(path, [](const std::string& b) { return Contains(b, "ProgramTitle=Second title\r\n"); });
    EXPECT_FALSE(Contains(bytes, "First title"));

    // Save as on a titled project starts from its own file.
    app.StartMenu(ids::Saveas1);
    FileDialog again = app.WaitForFileDialog();
    EXPECT_NE(again.FileName().find(L"saved job.vlmr"), std::wstring::npos) << ToUtf8(again.FileName());
    again.Cancel();
    app.ExpectNoModalWindow();
    EXPECT_EQ(app.Caption(), kCaptionBase + L" - saved job.vlmr");

    // Save as neither uses nor changes the remembered project folder.
    ASSERT_TRUE(app.Close());
    EXPECT_EQ(ReadSetting(L"ProjectDir"), L"");
}

TEST_F(ProjectCommandsE2eTest, NewAnsweredYesWithTheSaveDialogCancelledKeepsTheChanges) {
    Change(L"Keep me");
    app.StartMenu(ids::New1);
    MessageBoxWindow box = Question();
    EXPECT_EQ(box.Message(), kAskNew);
    box.Press(L"Yes");
    app.WaitForFileDialog().Cancel();

    app.ExpectNoModalWindow();
    EXPECT_EQ(app.Text(ids::ProgramTitle), L"Keep me");
    EXPECT_EQ(app.Caption(), kCaptionBase + L" - Untitled *");
}

TEST_F(ProjectCommandsE2eTest, NewAnsweredNoResetsTheValues) {
    Change(L"Gone");
    app.Type(ids::SignToolLocation, L"C:\\Kit\\signtool.exe");
    app.StartMenu(ids::New1);
    Question().Press(L"No");
    app.WaitForCaption(kCaptionBase + L" - Untitled");
    EXPECT_EQ(app.Text(ids::ProgramTitle), L"");
    EXPECT_EQ(app.Text(ids::SignToolLocation), L"");
    EXPECT_EQ(app.ComboItems(ids::TimeStampLocation).size(), 4u) << "the server list is no project value";
}

TEST_F(ProjectCommandsE2eTest, OpenRemembersTheFolderEvenWhenTheLoadFails) {
    Change(L"Before");
    app.StartMenu(ids::Open1);
    MessageBoxWindow box = Question();
    EXPECT_EQ(box.Message(), kAskOpen);
    box.Press(L"No");

    FileDialog dialog = app.WaitForFileDialog();
    EXPECT_EQ(dialog.Caption(), L"Open Project File");
    // The open dialog accepts a name that does not exist; the load then fails.
    std::wstring broken = folder.PathOf(L"missing.vlmr");
    dialog.Choose(broken);

    MessageBoxWindow error = app.WaitForMessageBox();
    EXPECT_EQ(error.Message(), L"Error opening " + broken);
    error.Press(L"OK");
    EXPECT_EQ(app.Text(ids::ProgramTitle), L"Before");

    app.StartMenu(ids::Exit1);
    Question().Press(L"No");
    WaitUntil([&] { return !app.IsRunning(); }, "the program to end");
    EXPECT_EQ(ReadSetting(L"ProjectDir"), folder.Path() + L"\\");
}

TEST_F(ProjectCommandsE2eTest, OpenLoadsTheChosenProject) {
    std::wstring path = folder.WriteFile(L"other.vlmr", "ProgramTitle=From file\r\nResultVerbose=Yes\r\n");
    app.StartMenu(ids::Open1);  // not modified: no question
    app.WaitForFileDialog().Choose(path);
    app.WaitForCaption(kCaptionBase + L" - other.vlmr");
    EXPECT_EQ(app.Text(ids::ProgramTitle), L"From file");
    EXPECT_TRUE(app.IsChecked(ids::ResultMsgVerbose));
}

TEST_F(ProjectCommandsE2eTest, PasswordThisAccountCannotReadIsKeptUntilANewOneIsTyped) {
    const std::wstring kHint = L"Enter it again";
    // Damaged: no data protection can turn it back, as with one made under another account.
    const std::string kUnreadable = "Password={vellumor-dpapi-1}AQAAAA==\r\n";
    std::wstring path = folder.WriteFile(L"foreign.vlmr", "PFX=C:\\me.pfx\r\n" + kUnreadable);
    app.StartMenu(ids::Open1);
    app.WaitForFileDialog().Choose(path);
    app.WaitForCaption(kCaptionBase + L" - foreign.vlmr");
    EXPECT_EQ(app.CueText(ids::PFXPassword), kHint);

    Change(L"Saved again");
    app.ChooseMenu(ids::Save1);
    std::string bytes = WaitForFile(path, [](const std::string& b) { return Contains(b, "Saved again"); });
    EXPECT_TRUE(Contains(bytes, "\r\n" + kUnreadable)) << bytes;
    EXPECT_EQ(app.CueText(ids::PFXPassword), kHint);

    app.Type(ids::PFXPassword, L"n3w");
    EXPECT_EQ(app.CueText(ids::PFXPassword), L"");
    app.ChooseMenu(ids::Save1);
    bytes = WaitForFile(path, [&](const std::string& b) { return !Contains(b, kUnreadable); });
    EXPECT_TRUE(Contains(bytes, "\r\nPassword={vellumor-dpapi-1}")) << bytes;
    EXPECT_FALSE(Contains(bytes, "n3w")) << bytes;

    // New forgets a kept password along with the rest of the project.
    std::wstring other = folder.WriteFile(L"other.vlmr", kUnreadable);
    app.StartMenu(ids::Open1);
    app.WaitForFileDialog().Choose(other);
    app.WaitForCaption(kCaptionBase + L" - other.vlmr");
    EXPECT_EQ(app.CueText(ids::PFXPassword), kHint);
    app.ChooseMenu(ids::New1);
    app.WaitForCaption(kCaptionBase + L" - Untitled");
    EXPECT_EQ(app.CueText(ids::PFXPassword), L"");
}

}  // namespace
}  // namespace vellumor::e2e
