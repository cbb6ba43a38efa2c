// A release folder end to end: Vellumor.com given a folder, a ** pattern and exclusions over a
// nested tree of signable and other files (verify shows the choice, sign with the stand-in
// SignTool signs it), and the window's "Add Folder..." from the file list's context menu. A
// dropped folder is tried on the real window in the tests' own process
// (tests/win32/main_form_layout_test.cpp): Wine does not carry a WM_DROPFILES posted by
// another process (its drop handle is that process's memory; the list stays empty).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "../win32/signed_files.h"
#include "driver/driver.h"
#include "ui/control_ids.h"
#include "windowless_run.h"

namespace vellumor::e2e {
namespace {

// dist\ with programs, libraries, an installer and a script at three depths, and files that
// are not signed beside them (symbols, notes, configuration).
class ReleaseFolderE2eTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ClearSettings();
        for (const wchar_t* folder : {L"dist", L"dist\\bin", L"dist\\bin\\x64", L"dist\\third_party",
                                      L"dist\\third_party\\zlib", L"dist\\\u00e9t\u00e9"}) {
            ASSERT_TRUE(CreateDirectoryW(folder_.PathOf(folder).c_str(), nullptr)) << ToUtf8(folder);
        }
        for (const wchar_t* name :
             {L"dist\\setup.exe", L"dist\\bin\\App.exe", L"dist\\bin\\core.dll", L"dist\\bin\\x64\\core.dll",
              L"dist\\third_party\\zlib\\zlib1.dll", L"dist\\\u00e9t\u00e9\\tool.exe"}) {
            Copy(L"timestamped.exe", name);
        }
        Copy(L"signed.exe", L"dist\\bin\\x64\\drv.exe");
        for (const wchar_t* name :
             {L"dist\\bin\\core.pdb", L"dist\\readme.txt", L"dist\\bin\\App.exe.config"}) {
            folder_.WriteFile(name, "not signed");
        }
        folder_.WriteFile(L"dist\\install.ps1", "Write-Host 'not signed'\r\n");
        dist_ = folder_.PathOf(L"dist");
    }

    void Copy(const wchar_t* signedFile, const std::wstring& name) {
        folder_.CopyIn(signed_files::Path(signedFile), name);
    }

    ConsoleRun Run(const std::wstring& arguments,
                   std::vector<std::pair<std::wstring, std::wstring>> environment = {}) {
        ConsoleLaunch launch;
        launch.arguments = arguments;
        launch.workingFolder = folder_.Path();
        launch.environment = std::move(environment);
        launch.timeout = Duration(90000);
        return RunWindowless(launch);
    }

    // The files a verify run checked, in its order, below the test's folder.
    std::vector<std::wstring> Checked(const ConsoleRun& run) {
        std::vector<std::wstring> files;
        const std::wstring prefix = folder_.Path() + L"\\";
        for (const std::wstring& line : WideLinesOf(run.output)) {
            const size_t colon = line.find(L": ", prefix.size());
            if (line.rfind(prefix, 0) == 0 && colon != std::wstring::npos)
                files.push_back(line.substr(prefix.size(), colon - prefix.size()));
        }
        return files;
    }

    TempFolder folder_;
    std::wstring dist_;
};

TEST_F(ReleaseFolderE2eTest, AFolderIsItsSignableFilesInEverySubfolderInPathOrder) {
    const ConsoleRun run = Run(L"verify dist");
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(Checked(run), (std::vector<std::wstring>{
                                L"dist\\bin\\App.exe", L"dist\\bin\\core.dll", L"dist\\bin\\x64\\core.dll",
                                L"dist\\bin\\x64\\drv.exe", L"dist\\install.ps1", L"dist\\setup.exe",
                                L"dist\\third_party\\zlib\\zlib1.dll", L"dist\\\u00e9t\u00e9\\tool.exe"}))
        << run.output;
    // Wine's verification knows no script signatures: the script "Cannot be signed" here.
    EXPECT_EQ(WideLinesOf(run.output).back(),
              L"8 files: 6 signed, 1 signed without a timestamp, 1 cannot be signed")
        << run.output;
    EXPECT_EQ(run.exitCode, 1u);
}

TEST_F(ReleaseFolderE2eTest, DoubleStarPatternsAndExclusionsChooseWithinTheTree) {
    struct Case {
        std::wstring arguments;
        std::vector<std::wstring> files;
    };
    const Case cases[] = {
        {L"verify \"dist\\**\\*.dll\"",
         {L"dist\\bin\\core.dll", L"dist\\bin\\x64\\core.dll", L"dist\\third_party\\zlib\\zlib1.dll"}},
        {L"verify dist\\**\\SETUP.EXE", {L"dist\\setup.exe"}},  // none included, any letter case
        {L"verify dist\\bin\\** --exclude *.pdb --exclude *.config",
         {L"dist\\bin\\App.exe", L"dist\\bin\\core.dll", L"dist\\bin\\x64\\core.dll",
          L"dist\\bin\\x64\\drv.exe"}},
        {L"verify dist --exclude dist\\third_party\\** --exclude *.ps1 --exclude=" + dist_ +
             L"\\bin\\x64\\**",
         {L"dist\\bin\\App.exe", L"dist\\bin\\core.dll", L"dist\\setup.exe",
          L"dist\\\u00e9t\u00e9\\tool.exe"}},
    };
    for (const Case& c : cases) {
        const ConsoleRun run = Run(c.arguments);
        EXPECT_EQ(run.error, "") << ToUtf8(c.arguments);
        EXPECT_EQ(Checked(run), c.files) << ToUtf8(c.arguments) << "\n" << run.output;
    }

    const ConsoleRun nothing = Run(L"verify dist\\third_party --exclude zlib1.dll");
    EXPECT_EQ(nothing.exitCode, 2u);
    EXPECT_EQ(WideLinesOf(nothing.error),
              std::vector<std::wstring>{L"error: Nothing left to check after --exclude"});
    const ConsoleRun empty = Run(L"verify \"dist\\**\\*.cab\"");
    EXPECT_EQ(empty.exitCode, 2u);
    EXPECT_EQ(WideLinesOf(empty.error), std::vector<std::wstring>{L"error: No file matches dist\\**\\*.cab"});
}

TEST_F(ReleaseFolderE2eTest, SignTakesTheFolderWithoutTheExcludedSubtree) {
    const std::wstring signTool = folder_.PathOf(L"signtool.exe");
    ASSERT_TRUE(CopyFileW(ToolPath(L"fake_signtool.exe").c_str(), signTool.c_str(), FALSE));
    TrustProgram(signTool);
    const std::wstring record = folder_.PathOf(L"record.txt");
    folder_.WriteFile(L"release.vlmr", "SignTool=" + ToUtf8(signTool) + "\r\n");
    // Unsigned programs, so that the stand-in has something to sign.
    for (const wchar_t* name :
         {L"dist\\setup.exe", L"dist\\bin\\App.exe", L"dist\\third_party\\zlib\\zlib1.dll"}) {
        Copy(L"unsigned.exe", name);
    }

    // The folder given whole: the files reach SignTool as whole paths however the run spells them.
    const ConsoleRun run = Run(L"sign release.vlmr \"" + dist_ +
                                   L"\" --exclude dist\\third_party\\** --exclude *.ps1 --exclude *.dll",
                               {{L"VELLUMOR_FAKE_SIGNTOOL_RECORD", record},
                                {L"VELLUMOR_FAKE_SIGNTOOL_COPIES", signed_files::Folder()},
                                {L"VELLUMOR_TEST_RETRY_SECONDS", L"0"}});
    EXPECT_EQ(run.exitCode, 0u) << run.output << run.error;
    std::vector<std::wstring> signedFiles;
    for (const std::wstring& call : WideLinesOf(ReadFileBytes(record).value_or(""))) {
        const size_t quote = call.rfind(L" \"");
        if (quote != std::wstring::npos)
            signedFiles.push_back(call.substr(quote + 2, call.size() - quote - 3));
    }
    EXPECT_EQ(signedFiles,
              (std::vector<std::wstring>{dist_ + L"\\bin\\App.exe", dist_ + L"\\bin\\x64\\drv.exe",
                                         dist_ + L"\\setup.exe", dist_ + L"\\\u00e9t\u00e9\\tool.exe"}));
    EXPECT_EQ(WideLinesOf(run.output).back(), L"4 files: 4 signed without a timestamp") << run.output;
}

// "Add Folder..." from the file list's context menu: the folder picker opens in the remembered
// folder, the folder's signable files join the list in path order, but for the one the list
// holds already (spelled in other letters), Delete removes an entry, and the folder is
// remembered when the window closes.
TEST_F(ReleaseFolderE2eTest, AddFolderFromTheContextMenuAddsTheSignableFilesNotListedYet) {
    WriteSetting(L"FileDir", folder_.Path() + L"\\");
    std::wstring upper = dist_ + L"\\BIN\\APP.EXE";
    const std::wstring project = folder_.WriteFile(L"job.vlmr", "File1=" + ToUtf8(upper) + "\r\n");
    LaunchOptions options;
    options.arguments = L"\"" + project + L"\"";
    App app = App::Start(options);
    app.WaitForCaption(kCaptionBase + L" - job.vlmr");

    app.StartMenu(ids::FileAddFolder1);
    FileDialog picker = app.WaitForFileDialog();
    EXPECT_EQ(picker.Caption(), L"Select a Folder to Sign");
    picker.SetFileName(dist_);
    picker.Click(IDOK);
    if (picker.IsOpen()) {
        // Wine's picker opens a typed folder first; OK then takes the folder it shows.
        picker.SetFileName(L"");
        picker.Click(IDOK);
    }
    WaitUntil([&] { return !picker.IsOpen(); }, "the folder picker to close");

    const std::vector<std::wstring> expected = {
        upper,
        dist_ + L"\\bin\\core.dll",
        dist_ + L"\\bin\\x64\\core.dll",
        dist_ + L"\\bin\\x64\\drv.exe",
        dist_ + L"\\install.ps1",
        dist_ + L"\\setup.exe",
        dist_ + L"\\third_party\\zlib\\zlib1.dll",
        dist_ + L"\\\u00e9t\u00e9\\tool.exe",
    };
    std::vector<std::wstring> seen;
    try {
        WaitUntil(
            [&] {
                seen = app.ListItems(ids::FileList);
                return seen.size() >= expected.size() && app.IsEnabled(ids::AddFileBtn);
            },
            "the folder's files in the list and the Add button back");
    } catch (const DriverError&) {
    }
    EXPECT_EQ(seen, expected);
    app.WaitForCaption(kCaptionBase + L" - job.vlmr *");

    // The same folder again adds nothing: every file is listed.
    app.StartMenu(ids::FileAddFolder1);
    FileDialog again = app.WaitForFileDialog();
    again.SetFileName(dist_);
    again.Click(IDOK);
    if (again.IsOpen()) {
        again.SetFileName(L"");
        again.Click(IDOK);
    }
    WaitUntil([&] { return !again.IsOpen() && app.IsEnabled(ids::AddFileBtn); },
              "the second addition to end");
    app.Sync();
    EXPECT_EQ(app.ListItems(ids::FileList), expected);

    // Delete in the list removes the selected entry, as Remove does.
    app.SelectListItem(ids::FileList, 0);
    HWND list = app.Control(ids::FileList);
    PostMessageW(list, WM_KEYDOWN, VK_DELETE, 1);
    WaitUntil([&] { return app.ListItems(ids::FileList).size() == expected.size() - 1; },
              "Delete to remove an entry");
    EXPECT_EQ(app.ListItems(ids::FileList).front(), dist_ + L"\\bin\\core.dll");

    // The close asks about the changes; No keeps the project file as it was.
    app.StartMenu(ids::Exit1);
    app.WaitForMessageBox().Press(L"No");
    WaitUntil([&] { return !app.IsRunning(); }, "the program to end");
    EXPECT_EQ(ReadSetting(L"FileDir").value_or(L""), dist_ + L"\\");
}

// The context menu as a person sees it, kept as a screenshot; its Add Folder... opens the picker.
TEST_F(ReleaseFolderE2eTest, TheFileListsContextMenuOffersAddFilesAddFolderAndRemove) {
    const std::wstring project =
        folder_.WriteFile(L"job.vlmr", "File1=" + ToUtf8(dist_) + "\\setup.exe\r\nFile2=" + ToUtf8(dist_) +
                                           "\\bin\\App.exe\r\n");
    LaunchOptions options;
    options.arguments = L"\"" + project + L"\"";
    App app = App::Start(options);
    app.WaitForCaption(kCaptionBase + L" - job.vlmr");
    app.SelectListItem(ids::FileList, 1);
    // The keyboard's way (Shift+F10): the menu opens at the selected entry.
    PostMessageW(app.Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(app.Control(ids::FileList)),
                 MAKELPARAM(-1, -1));
    HWND menu = nullptr;
    WaitUntil(
        [&] {
            menu = FindWindowW(L"#32768", nullptr);
            return menu && IsWindowVisible(menu);
        },
        "the context menu to open");
    Sleep(300);  // drawn
    app.SaveScreenshot(ArtifactPath(L"file_list_menu.bmp"));
    // Its second item, chosen with the keyboard, is Add Folder... (another process cannot read
    // a menu's items under Wine, so the test chooses it as a person would).
    for (WPARAM key : {VK_DOWN, VK_DOWN, VK_RETURN}) PostMessageW(menu, WM_KEYDOWN, key, 0);
    FileDialog picker = app.WaitForFileDialog();
    EXPECT_EQ(picker.Caption(), L"Select a Folder to Sign");
    picker.Cancel();
    EXPECT_EQ(app.ListItems(ids::FileList),
              (std::vector<std::wstring>{dist_ + L"\\setup.exe", dist_ + L"\\bin\\App.exe"}));
}

}  // namespace
}  // namespace vellumor::e2e
