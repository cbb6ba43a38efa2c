// Starting Vellumor.exe: the command line, the first caption and the per-user settings of a
// first run and of a later one.

#include <gtest/gtest.h>

#include <algorithm>

#include "driver/driver.h"
#include "ui/control_ids.h"

namespace vellumor::e2e {
namespace {

// A small project file as an earlier save would have written it.
std::string ProjectBytes(const std::string& title) {
    return "SignTool=C:\\Kit\\signtool.exe\r\nPFX=\r\nPassword=\r\nTimeStamp=\r\nTimeStampRFC3161=No\r\n"
           "TimeStampSHA256=No\r\nClipPassword=No\r\nProgramTitle=" +
           title + "\r\nProgramURL=\r\nSignatureAppended=No\r\nSignatureSHA256=Yes\r\nResultVerbose=No\r\n";
}

bool HasLoaded(const App& app, const std::wstring& module) {
    const std::vector<std::wstring> loaded = app.LoadedModules();
    return std::find(loaded.begin(), loaded.end(), module) != loaded.end();
}

LaunchOptions WithArguments(const std::wstring& arguments) {
    LaunchOptions options;
    options.arguments = arguments;
    return options;
}

class StartupTest : public ::testing::Test {
  protected:
    void SetUp() override { ClearSettings(); }
    TempFolder folder;
};

TEST_F(StartupTest, WithoutArgumentsTheProjectIsUntitledAndTheFirstRunMakesOnlyTheCompanyKey) {
    App app = App::Start();
    app.WaitForCaption(kCaptionBase + L" - Untitled");
    EXPECT_EQ(app.Text(ids::SignToolLocation), L"");
    EXPECT_EQ(app.ComboItems(ids::TimeStampLocation).size(), 4u);
    app.ExpectNoModalWindow();

    EXPECT_TRUE(SettingsKeyExists(L"Software\\Tarnwick"));
    EXPECT_FALSE(SettingsKeyExists(L"Software\\Tarnwick\\Vellumor"));

    ASSERT_TRUE(app.Close());  // nothing changed: no question
    EXPECT_EQ(app.ExitCode(), 0u);
    for (const wchar_t* name : {L"ProjectDir", L"SignToolDir", L"PFXDir", L"FileDir"}) {
        EXPECT_EQ(ReadSetting(name), L"") << ToUtf8(name);
    }
    std::optional<std::wstring> servers = ReadSetting(L"TSServers");
    ASSERT_TRUE(servers.has_value());
    std::wstring expected;
    for (const wchar_t* item :
         {L"http://timestamp.comodoca.com/authenticode", L"http://timestamp.comodoca.com/rfc3161",
          L"http://timestamp.digicert.com", L"http://timestamp.globalsign.com/?signature=sha2"}) {
        expected += std::wstring(item) + L"\r\n";
    }
    EXPECT_EQ(*servers, expected);
}

// A start prepares only what the first window shows; what a later action needs is loaded or
// made when that action first comes.
TEST_F(StartupTest, WhatOnlyALaterActionNeedsWaitsForIt) {
    App app = App::Start();
    app.WaitForCaption(kCaptionBase + L" - Untitled");
    // SignTool's own choice is named without asking the certificate store.
    EXPECT_EQ(app.CueText(ids::PFXLocation), L"Let SignTool choose the certificate");
    for (const wchar_t* dialog : {ids::kCertificateFormClass, ids::kAboutFormClass, ids::kTSFormClass}) {
        EXPECT_EQ(FindWindowW(dialog, nullptr), nullptr) << ToUtf8(dialog);
    }
    for (const wchar_t* module : {L"crypt32.dll", L"cryptui.dll", L"comdlg32.dll", L"shell32.dll"}) {
        EXPECT_FALSE(HasLoaded(app, module)) << ToUtf8(module);
    }

    app.StartMenu(ids::Certificate1);
    Window dialog = app.WaitForWindow(ids::kCertificateFormClass);
    EXPECT_TRUE(HasLoaded(app, L"crypt32.dll"));
    dialog.Click(IDCANCEL);
    WaitUntil([&] { return !dialog.IsOpen(); }, "the Certificate dialog to close");

    app.StartClick(ids::PFXBtn);
    FileDialog files = app.WaitForFileDialog();
    EXPECT_TRUE(HasLoaded(app, L"comdlg32.dll"));
    files.Cancel();
    EXPECT_EQ(app.Caption(), kCaptionBase + L" - Untitled");
}

TEST_F(StartupTest, SettingsOfAnEarlierRunAreOffered) {
    WriteSetting(L"TSServers", L"http://one.example.test/\r\nhttp://two.example.test/\r\n");
    WriteSetting(L"ProjectDir", folder.Path() + L"\\");
    App app = App::Start();
    app.WaitForCaption(kCaptionBase + L" - Untitled");
    EXPECT_EQ(app.ComboItems(ids::TimeStampLocation),
              (std::vector<std::wstring>{L"http://one.example.test/", L"http://two.example.test/"}));
    ASSERT_TRUE(app.Close());
    // Written back unchanged at the close.
    EXPECT_EQ(ReadSetting(L"ProjectDir"), folder.Path() + L"\\");
    EXPECT_EQ(ReadSetting(L"TSServers"), L"http://one.example.test/\r\nhttp://two.example.test/\r\n");
}

TEST_F(StartupTest, AQuotedPathWithSpacesIsOpenedWhole) {
    CreateDirectoryW(folder.PathOf(L"My Projects").c_str(), nullptr);
    std::wstring path = folder.WriteFile(L"My Projects\\job one.vlmr", ProjectBytes("Spaced"));
    App app = App::Start(WithArguments(L"\"" + path + L"\""));
    app.WaitForCaption(kCaptionBase + L" - job one.vlmr");
    EXPECT_EQ(app.Text(ids::ProgramTitle), L"Spaced");
    EXPECT_EQ(app.Text(ids::SignToolLocation), L"C:\\Kit\\signtool.exe");
    EXPECT_TRUE(app.IsChecked(ids::SigHashSha256));
    app.ExpectNoModalWindow();
    EXPECT_TRUE(app.Close()) << "a freshly opened project is not modified";
}

TEST_F(StartupTest, OnlyTheFirstOfTwoArgumentsIsOpened) {
    std::wstring first = folder.WriteFile(L"first.vlmr", ProjectBytes("First"));
    std::wstring second = folder.WriteFile(L"second.vlmr", ProjectBytes("Second"));
    App app = App::Start(WithArguments(first + L" " + second));
    app.WaitForCaption(kCaptionBase + L" - first.vlmr");
    EXPECT_EQ(app.Text(ids::ProgramTitle), L"First");
    app.ExpectNoModalWindow();
}

TEST_F(StartupTest, AMissingFileIsReportedAndTheCaptionStaysBare) {
    std::wstring missing = folder.PathOf(L"no such job.vlmr");
    App app = App::Start(WithArguments(L"\"" + missing + L"\""));
    MessageBoxWindow box = app.WaitForMessageBox();
    EXPECT_EQ(box.Caption(), L"Error");
    EXPECT_EQ(box.Message(), L"Error opening " + missing);
    box.Press(L"OK");
    app.ExpectNoModalWindow();
    EXPECT_EQ(app.Caption(), kCaptionBase);
    EXPECT_EQ(app.Text(ids::ProgramTitle), L"");
}

}  // namespace
}  // namespace vellumor::e2e
