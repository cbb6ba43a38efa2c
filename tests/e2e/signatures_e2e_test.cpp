// The Signatures window end to end: the real Vellumor.exe checks real signed files (made by
// the build with osslsigncode) through the system's verification, shows one row per listed
// file, copies the table, checks a run's files once the run has ended, and stops checking
// when the window or the program closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../win32/signed_files.h"
#include "driver/driver.h"
#include "signatures_window.h"
#include "ui/control_ids.h"

namespace vellumor::e2e {
namespace {

class SignaturesTest : public ::testing::Test {
  protected:
    void SetUp() override { record_ = folder_.PathOf(L"record.txt"); }

    // Vellumor with a project of the files (and `extra` lines) opened.
    App StartWithProject(const std::vector<std::wstring>& files, const std::string& extra = {}) {
        // Written as UTF-8 after its mark, so that a name outside the ANSI page stays whole.
        std::string text = "\xEF\xBB\xBF";
        if (!signTool_.empty()) text += "SignTool=" + ToUtf8(signTool_) + "\r\n";
        for (size_t i = 0; i < files.size(); ++i) {
            text += "File" + std::to_string(i + 1) + "=" + ToUtf8(files[i]) + "\r\n";
        }
        text += extra;
        const std::wstring project = folder_.WriteFile(L"job.vlmr", text);
        ClearSettings();
        if (!signTool_.empty()) TrustProgram(signTool_);
        LaunchOptions options;
        options.arguments = L"\"" + project + L"\"";
        options.environment = StandInSigningEnvironment(record_);
        App app = App::Start(options);
        app.WaitForCaption(L"Vellumor 1.20 - job.vlmr");
        return app;
    }

    // A copy of a signed test file in the test's folder, under a name of its own.
    std::wstring Copy(const wchar_t* signedFile, const std::wstring& name) {
        return folder_.CopyIn(signed_files::Path(signedFile), name);
    }

    TempFolder folder_;
    std::wstring record_;
    std::wstring signTool_;
};

TEST_F(SignaturesTest, ChecksEveryListedFileShowsTheRowsAndCopiesTheTable) {
    const std::wstring missing = folder_.PathOf(L"gone\\missing.exe");
    const std::vector<std::wstring> files = {
        signed_files::Path(L"signed.exe"),
        signed_files::Path(L"timestamped.exe"),
        signed_files::Path(L"appended.exe"),
        signed_files::Path(L"changed.exe"),
        signed_files::Path(L"unsigned.exe"),
        signed_files::Path(L"text.txt"),
        signed_files::Path(L"empty.exe"),
        missing,
        Copy(L"signed.exe", L"\u00e9t\u00e9 \u65e5\u672c.exe"),  // a name outside the ANSI page
    };
    App app = StartWithProject(files);
    app.ChooseMenu(ids::CheckSignatures1);
    Window window = app.WaitForWindow(L"TSignaturesForm");
    EXPECT_EQ(window.Caption(), L"Signatures");
    // Awaited whole: a status line read while it changes may come back cut short.
    const std::wstring summary =
        L"9 files: 1 signed, 3 signed without a timestamp, 1 not signed, 1 changed after signing, "
        L"2 cannot be signed, 1 could not be opened";
    EXPECT_EQ(AwaitSignaturesStatus(window, summary), summary);

    const auto rows = window.ListViewRows(ids::SigList, kColumns);
    ASSERT_EQ(rows.size(), files.size());
    struct Expected {
        const wchar_t* name;
        const wchar_t* result;
        const wchar_t* digest;
        bool signer;
    };
    const Expected expected[] = {
        {L"signed.exe", L"Signed, no timestamp", L"SHA256", true},
        {L"timestamped.exe", L"Signed", L"SHA256", true},
        {L"appended.exe", L"Signed, no timestamp", L"SHA1, SHA256", true},
        {L"changed.exe", L"Changed after signing", L"SHA256", true},
        {L"unsigned.exe", L"Not signed", L"", false},
        {L"text.txt", L"Cannot be signed", L"", false},
        {L"empty.exe", L"Cannot be signed", L"", false},
        {L"missing.exe", L"Cannot open the file", L"", false},
        {L"\u00e9t\u00e9 \u65e5\u672c.exe", L"Signed, no timestamp", L"SHA256", true},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(ToUtf8(expected[i].name));
        EXPECT_EQ(rows[i][File], expected[i].name);
        EXPECT_EQ(rows[i][Result], expected[i].result);
        EXPECT_EQ(rows[i][Digest], expected[i].digest);
        EXPECT_EQ(rows[i][SignedBy], expected[i].signer ? L"Vellumor Test Signer" : L"");
        EXPECT_EQ(rows[i][IssuedBy], expected[i].signer ? L"Vellumor Test Root" : L"");
        EXPECT_EQ(rows[i][Expires].empty(), !expected[i].signer);
        EXPECT_EQ(rows[i][Timestamp].empty(), i != 1);
        EXPECT_EQ(rows[i][TimestampService], L"");  // no signing run of this session timestamped it
    }

    // What the window looks like, for the README.
    window.SaveScreenshot(ArtifactPath(L"signatures-window.bmp"));

    // Copy: a header row, then every row with its full path, tab-separated.
    app.Sync();
    window.Click(ids::SigCopyBtn);
    const std::wstring copied = ClipboardText();
    std::wstring table =
        L"File\tResult\tSigned by\tIssued by\tExpires\tTimestamp\tDigest\tTimestamp service\r\n";
    for (size_t i = 0; i < rows.size(); ++i) {
        table += files[i];
        for (int column = 1; column < kColumns; ++column) table += L"\t" + rows[i][column];
        table += L"\r\n";
    }
    EXPECT_EQ(copied, table);

    // Close hides the window; asking again brings it back and checks again.
    window.Click(IDCANCEL);
    WaitUntil([&] { return !window.IsOpen(); }, "the Signatures window to close");
    app.ChooseMenu(ids::CheckSignatures1);
    Window again = app.WaitForWindow(L"TSignaturesForm");
    EXPECT_EQ(again.Handle(), window.Handle());  // one window, kept
    AwaitSignaturesStatus(again, summary);
}

TEST_F(SignaturesTest, TheFileListsContextMenuChecksWithTheEntrySelectedAndShowsItsFolder) {
    const std::wstring missing = folder_.PathOf(L"gone\\missing.exe");
    App app =
        StartWithProject({signed_files::Path(L"unsigned.exe"), signed_files::Path(L"signed.exe"), missing});

    // The menu key (or Shift+F10) opens the menu at the list; the system's cancel closes it.
    app.SelectListItem(ids::FileList, 1);
    PostMessageW(app.Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(app.Control(ids::FileList)),
                 MAKELPARAM(-1, -1));
    WaitUntil(
        [] { return FindWindowW(L"#32768", nullptr) && IsWindowVisible(FindWindowW(L"#32768", nullptr)); },
        "the context menu");
    PostMessageW(app.Handle(), WM_CANCELMODE, 0, 0);
    app.Sync();

    // Its items: every file checked, the entry that was selected selected there too.
    app.ChooseMenu(ids::FileCheckSignatures1);
    Window window = app.WaitForWindow(L"TSignaturesForm");
    AwaitSignaturesStatus(window,
                          L"3 files: 1 signed without a timestamp, 1 not signed, 1 could not be opened");
    EXPECT_EQ(window.ListViewSelection(ids::SigList), 1);

    // A file that is not there is said so; nothing is started by its name.
    app.SelectListItem(ids::FileList, 2);
    app.StartMenu(ids::FileOpenFolder1);
    MessageBoxWindow box = app.WaitForMessageBox();
    EXPECT_EQ(box.Message(), L"Cannot find " + missing);
    box.Press(L"OK");
}

// Signs with the stand-in SignTool, which signs nothing: the files are already what they are.
TEST_F(SignaturesTest, AfterSigningTheFilesOfTheRunAreCheckedInBothRunModes) {
    signTool_ = folder_.PathOf(L"signtool.exe");
    ASSERT_TRUE(CopyFileW(ToolPath(L"fake_signtool.exe").c_str(), signTool_.c_str(), FALSE));
    const std::vector<std::wstring> files = {Copy(L"signed.exe", L"a.exe"), Copy(L"unsigned.exe", L"b.exe")};
    for (const char* mode : {"", "OneRun=Yes\r\n"}) {
        SCOPED_TRACE(*mode ? "one run" : "per file");
        DeleteFileW(record_.c_str());
        App app = StartWithProject(files, std::string(mode) + "CheckSignatures=Yes\r\n");
        app.Click(ids::SignBtn);
        Window window = app.WaitForWindow(L"TSignaturesForm", kStartTimeout);
        // The runs had ended: SignTool was called for both files by then.
        const std::string record = ReadFileBytes(record_).value_or("");
        EXPECT_NE(record.find("a.exe"), std::string::npos);
        EXPECT_NE(record.find("b.exe"), std::string::npos);
        AwaitSignaturesStatus(window, L"2 files: 1 signed without a timestamp, 1 not signed");
        const auto rows = window.ListViewRows(ids::SigList, kColumns);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0][File], L"a.exe");
        EXPECT_EQ(rows[1][Result], L"Not signed");
    }
}

TEST_F(SignaturesTest, WithoutTheOptionASigningRunOpensNoWindow) {
    signTool_ = folder_.PathOf(L"signtool.exe");
    ASSERT_TRUE(CopyFileW(ToolPath(L"fake_signtool.exe").c_str(), signTool_.c_str(), FALSE));
    App app = StartWithProject({Copy(L"signed.exe", L"a.exe")});
    app.Click(ids::SignBtn);
    WaitForFile(
        record_, [](const std::string& bytes) { return bytes.find("a.exe") != std::string::npos; },
        kStartTimeout);
    EXPECT_THROW(app.WaitForWindow(L"TSignaturesForm", Duration{3000}), DriverError);
}

// A check asked for while a click's SignTool still signs waits for it to end before it opens a
// file, which SignTool may be writing; then it checks as ever.
TEST_F(SignaturesTest, ACheckAskedForWhileSignToolRunsWaitsForItsEnd) {
    signTool_ = folder_.PathOf(L"signtool.exe");
    ASSERT_TRUE(CopyFileW(ToolPath(L"fake_signtool.exe").c_str(), signTool_.c_str(), FALSE));
    const std::wstring busy = folder_.PathOf(L"signing now");
    // SignTool goes on signing until the test deletes this file.
    const std::wstring hold = folder_.WriteFile(L"hold SignTool");
    std::string text =
        "SignTool=" + ToUtf8(signTool_) + "\r\nFile1=" + ToUtf8(Copy(L"signed.exe", L"a.exe")) + "\r\n";
    const std::wstring project = folder_.WriteFile(L"job.vlmr", text);
    ClearSettings();
    TrustProgram(signTool_);
    LaunchOptions options;
    options.arguments = L"\"" + project + L"\"";
    options.environment = StandInSigningEnvironment(record_);
    options.environment.push_back({L"VELLUMOR_FAKE_SIGNTOOL_HOLD", hold});
    options.environment.push_back({L"VELLUMOR_FAKE_SIGNTOOL_BUSY", busy});
    App app = App::Start(options);
    app.WaitForCaption(L"Vellumor 1.20 - job.vlmr");
    app.Click(ids::SignBtn);
    WaitForFile(record_);
    ASSERT_TRUE(FileExists(busy)) << "SignTool still signs";
    app.ChooseMenu(ids::CheckSignatures1);
    Window window = app.WaitForWindow(L"TSignaturesForm");
    EXPECT_EQ(window.Text(ids::SigStatus), L"Waiting for SignTool to finish before checking");
    EXPECT_EQ(window.ListViewRows(ids::SigList, kColumns).at(0)[Result], L"Checking...");
    ASSERT_TRUE(FileExists(busy)) << "SignTool still signs";
    ASSERT_TRUE(DeleteFileW(hold.c_str()));
    AwaitSignaturesStatus(window, L"1 file: 1 signed without a timestamp", Duration{60000});
    EXPECT_FALSE(FileExists(busy)) << "checked only once SignTool had ended";
}

TEST_F(SignaturesTest, ClosingTheWindowOrTheProgramStopsTheCheckBetweenTwoFiles) {
    // One signed file listed many times: long enough a check to close it half-way.
    const std::vector<std::wstring> files(2000, signed_files::Path(L"signed.exe"));
    App app = StartWithProject(files);
    app.ChooseMenu(ids::CheckSignatures1);
    Window window = app.WaitForWindow(L"TSignaturesForm");
    AwaitSignaturesStatus(window, L"Checked ");
    window.Click(IDCANCEL);
    WaitUntil([&] { return !window.IsOpen(); }, "the Signatures window to close");
    app.Sync();
    const std::wstring stopped = window.Text(ids::SigStatus);
    EXPECT_EQ(stopped.rfind(L"Checked ", 0), 0u) << ToUtf8(stopped);
    Sleep(1000);
    app.Sync();
    EXPECT_EQ(window.Text(ids::SigStatus), stopped);  // no file was checked after the close

    // Closing the program in the middle of a check ends it promptly.
    app.ChooseMenu(ids::CheckSignatures1);
    AwaitSignaturesStatus(app.WaitForWindow(L"TSignaturesForm"), L"Checked ");
    EXPECT_TRUE(app.Close());
}

}  // namespace
}  // namespace vellumor::e2e
