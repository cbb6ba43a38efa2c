// The end-to-end driver checked against the probe window (tests/tools/probe_window.cpp), a
// window program whose every reaction is known: if these pass, a failing end-to-end test of
// Vellumor points at Vellumor, not at the driver.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../tools/probe_window.h"
#include "driver/driver.h"

namespace vellumor::e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

LaunchOptions ProbeOptions() {
    LaunchOptions options;
    options.program = ToolPath(L"probe_window.exe");
    options.mainWindowClass = probe::kWindowClass;
    return options;
}

TEST(DriverPathsTest, LinuxPathsMapToDriveZ) {
    EXPECT_EQ(WindowsPathOf("/work/main/build"), L"Z:\\work\\main\\build");
    EXPECT_EQ(WindowsPathOf("/tmp/x/"), L"Z:\\tmp\\x");
    EXPECT_TRUE(FileExists(ToolPath(L"probe_window.exe")));
}

TEST(DriverSettingsTest, WritesReadsAndClearsTheSettingsKey) {
    ClearSettings();
    EXPECT_FALSE(SettingsKeyExists());
    EXPECT_EQ(ReadSetting(L"FileDir"), std::nullopt);
    WriteSetting(L"FileDir", L"C:\\some folder\\");
    EXPECT_EQ(ReadSetting(L"FileDir"), L"C:\\some folder\\");
    ClearSettings();
    EXPECT_FALSE(SettingsKeyExists());
}

TEST(DriverFilesTest, TempFolderHoldsFilesAndGoesAway) {
    std::wstring kept;
    {
        TempFolder folder;
        kept = folder.Path();
        std::wstring path = folder.WriteFile(L"a b.txt", "hello");
        EXPECT_EQ(ReadFileBytes(path), "hello");
        EXPECT_EQ(WaitForFile(path, [](const std::string& bytes) { return bytes == "hello"; }), "hello");
    }
    EXPECT_EQ(GetFileAttributesW(kept.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_THROW(WaitForFile(kept + L"\\missing", {}, Duration(100)), DriverError);
}

TEST(DriverStartTest, PassesArgumentsEnvironmentAndWorkingFolder) {
    TempFolder folder;
    LaunchOptions options = ProbeOptions();
    options.arguments = L"\"first arg\" second";
    options.environment = {{L"PROBE_GREETING", L"hi there"}};
    options.workingFolder = folder.Path();
    App app = App::Start(options);
    EXPECT_EQ(app.Text(probe::Info), L"args=\"first arg\" second|env=hi there|cwd=" + folder.Path());
    EXPECT_TRUE(app.IsRunning());
    EXPECT_TRUE(app.Close());
    EXPECT_FALSE(app.IsRunning());
    EXPECT_EQ(app.ExitCode(), 0u);
}

TEST(DriverStartTest, MissingProgramIsReported) {
    LaunchOptions options = ProbeOptions();
    options.program = BuildDir() + L"\\no_such_program.exe";
    try {
        App::Start(options);
        FAIL() << "a missing program started";
    } catch (const DriverError& error) {
        EXPECT_THAT(error.what(), HasSubstr("no_such_program.exe"));
    }
}

class DriverProbeTest : public ::testing::Test {
  protected:
    App app = App::Start(ProbeOptions());
};

TEST_F(DriverProbeTest, TypingIntoAnEditNotifiesTheWindow) {
    app.Type(probe::Edit, L"hello world");
    EXPECT_EQ(app.Caption(), L"edit: hello world");
    EXPECT_EQ(app.Text(probe::Edit), L"hello world");
    app.Type(probe::Password, L"secret");
    EXPECT_EQ(app.Caption(), L"password changed");
}

TEST_F(DriverProbeTest, TypingAndPickingInAComboBoxNotifiesTheWindow) {
    EXPECT_THAT(app.ComboItems(probe::Combo), ElementsAre(L"alpha", L"beta"));
    app.TypeInCombo(probe::Combo, L"http://ts.example/x?a=b");
    EXPECT_EQ(app.Caption(), L"combo typed: http://ts.example/x?a=b");
    EXPECT_EQ(app.Text(probe::Combo), L"http://ts.example/x?a=b");
    app.TypeInCombo(probe::Combo, L"zz");
    EXPECT_EQ(app.Text(probe::Combo), L"zz");
    app.TypeInCombo(probe::Combo, L"");
    EXPECT_EQ(app.Text(probe::Combo), L"");
    EXPECT_EQ(app.Caption(), L"combo typed: ");
    app.PickComboItem(probe::Combo, 1);
    EXPECT_EQ(app.Caption(), L"combo picked: 1");
    EXPECT_EQ(app.Text(probe::Combo), L"beta");
    EXPECT_EQ(app.ComboSelection(probe::Combo), 1);
    EXPECT_THROW(app.PickComboItem(probe::Combo, 5), DriverError);
}

TEST_F(DriverProbeTest, ClicksToggleCheckBoxesAndRadioButtons) {
    EXPECT_FALSE(app.IsChecked(probe::Check));
    app.Click(probe::Check);
    EXPECT_EQ(app.Caption(), L"check: 1");
    EXPECT_TRUE(app.IsChecked(probe::Check));
    EXPECT_TRUE(app.IsChecked(probe::RadioA));
    app.Click(probe::RadioB);
    EXPECT_EQ(app.Caption(), L"radio: 105");
    EXPECT_TRUE(app.IsChecked(probe::RadioB));
    EXPECT_FALSE(app.IsChecked(probe::RadioA));
    app.Click(probe::PlainBtn);
    EXPECT_EQ(app.Caption(), L"plain clicked");
    app.ExpectNoModalWindow();
}

TEST_F(DriverProbeTest, MenuItemsReachTheWindow) {
    app.ChooseMenu(probe::MenuItem);
    EXPECT_EQ(app.Caption(), L"menu");
}

TEST_F(DriverProbeTest, MessageBoxIsReadAndAnswered) {
    app.StartClick(probe::BoxBtn);
    MessageBoxWindow box = app.WaitForMessageBox();
    EXPECT_EQ(box.Caption(), L"Probe");
    EXPECT_EQ(box.Message(), L"Probe message");
    EXPECT_THAT(box.Buttons(), ElementsAre(L"Yes", L"No", L"Cancel"));
    EXPECT_THROW(box.Press(L"Maybe"), DriverError);
    box.Press(L"No");
    EXPECT_FALSE(box.IsOpen());
    // Press returns once the program has gone on: the caption already tells the answer.
    EXPECT_EQ(app.Caption(), L"box answered: " + std::to_wstring(IDNO));

    app.StartClick(probe::BoxBtn);
    app.WaitForMessageBox().PressId(IDCANCEL);
    EXPECT_EQ(app.Caption(), L"box answered: " + std::to_wstring(IDCANCEL));
}

TEST_F(DriverProbeTest, AClickThatLeavesABoxOpenFailsAndNamesTheBox) {
    try {
        app.Click(probe::BoxBtn, Duration(1500));
        FAIL() << "the click returned although a message box is open";
    } catch (const DriverError& error) {
        EXPECT_THAT(error.what(), HasSubstr("\"Probe\" saying \"Probe message\""));
    }
    EXPECT_THROW(app.ExpectNoModalWindow(), DriverError);
    EXPECT_THAT(app.DescribeModalWindows(), HasSubstr(L"'Probe': Probe message"));
    // Closing with a box open does not wait for a person.
    EXPECT_FALSE(app.Close(Duration(3000)));
}

TEST_F(DriverProbeTest, NoBoxIsSeenWhenNoneOpens) {
    EXPECT_EQ(app.DescribeModalWindows(), L"none");
    app.ExpectNoModalWindow();
    EXPECT_THROW(app.WaitForMessageBox(Duration(300)), DriverError);
}

TEST_F(DriverProbeTest, ListSelectionIsSetAndRead) {
    TempFolder folder;
    folder.WriteFile(L"one.exe");
    app.StartClick(probe::FilesBtn);
    app.WaitForFileDialog().Choose(folder.PathOf(L"one.exe"));
    EXPECT_EQ(app.ListSelection(probe::List), -1);
    app.SelectListItem(probe::List, 0);
    EXPECT_EQ(app.ListSelection(probe::List), 0);
    app.SelectListItem(probe::List, -1);
    EXPECT_EQ(app.ListSelection(probe::List), -1);
}

TEST_F(DriverProbeTest, ScreenshotShowsTheWindow) {
    std::wstring path = ArtifactPath(L"probe_window.bmp");
    DeleteFileW(path.c_str());
    app.SaveScreenshot(path);
    std::optional<std::string> bytes = ReadFileBytes(path);
    ASSERT_TRUE(bytes);
    ASSERT_GT(bytes->size(), 54u);
    EXPECT_EQ(bytes->substr(0, 2), "BM");
    // A real picture of a window has more than one colour in it.
    std::string pixels = bytes->substr(54);
    EXPECT_NE(pixels.find_first_not_of(pixels[0]), std::string::npos);
}

// The file dialog in both styles the program may show.
class DriverFileDialogTest : public ::testing::TestWithParam<bool> {
  protected:
    App StartProbe() {
        LaunchOptions options = ProbeOptions();
        options.environment = {{L"PROBE_OLD_DIALOG", GetParam() ? L"1" : L"0"}};
        return App::Start(options);
    }
};

TEST_P(DriverFileDialogTest, SeveralQuotedFilesAreChosen) {
    TempFolder folder;
    folder.WriteFile(L"a.exe");
    folder.WriteFile(L"b c.exe");
    App app = StartProbe();
    // A first pick by full path makes the dialog open in that folder next time.
    app.StartClick(probe::FilesBtn);
    FileDialog dialog = app.WaitForFileDialog();
    EXPECT_EQ(dialog.Caption(), L"Probe Files");
    dialog.Choose(folder.PathOf(L"a.exe"));
    EXPECT_EQ(app.Caption(), L"files: 1");

    // Bare names resolve in the dialog's current folder.
    app.StartClick(probe::FilesBtn);
    dialog = app.WaitForFileDialog();
    dialog.GoToFolder(folder.Path());
    dialog.Choose(L"\"a.exe\" \"b c.exe\"");
    EXPECT_EQ(app.Caption(), L"files: 2");
    EXPECT_THAT(app.ListItems(probe::List),
                ElementsAre(folder.PathOf(L"a.exe"), folder.PathOf(L"a.exe"), folder.PathOf(L"b c.exe")));
}

TEST_P(DriverFileDialogTest, CancelledDialogChoosesNothing) {
    App app = StartProbe();
    app.StartClick(probe::FilesBtn);
    FileDialog dialog = app.WaitForFileDialog();
    dialog.SetFileName(L"typed but cancelled.exe");
    EXPECT_EQ(dialog.FileName(), L"typed but cancelled.exe");
    dialog.Cancel();
    EXPECT_EQ(app.Caption(), L"files cancelled");
    EXPECT_TRUE(app.ListItems(probe::List).empty());
}

INSTANTIATE_TEST_SUITE_P(BothStyles, DriverFileDialogTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("Classic") : std::string("ItemDialog");
                         });

}  // namespace
}  // namespace vellumor::e2e
