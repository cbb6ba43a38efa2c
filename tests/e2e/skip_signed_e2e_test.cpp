// "Options > Skip Files Already Signed" end to end: the real Vellumor.exe, its option chosen in
// the Options menu, signs through the real batch files with the stand-in SignTool, which signs by
// putting copies signed at build time in place and records every call; the files are checked by
// the system's verification, and the Signatures window shows what came of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../win32/signed_files.h"
#include "core/text.h"
#include "driver/driver.h"
#include "signatures_window.h"
#include "ui/control_ids.h"

namespace vellumor::e2e {
namespace {

class SkipSignedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        record_ = folder_.PathOf(L"record.txt");
        signTool_ = folder_.PathOf(L"signtool.exe");
        ASSERT_TRUE(CopyFileW(ToolPath(L"fake_signtool.exe").c_str(), signTool_.c_str(), FALSE));
    }

    // Vellumor with a project of these files, timestamped by a service that answers, whose
    // Signatures window opens once a click's runs have ended.
    App StartWithProject(const std::vector<std::wstring>& files) {
        std::string text =
            "SignTool=" + ToUtf8(signTool_) +
            "\r\nTimeStamp=http://a.example/\r\nTimeStampRFC3161=Yes\r\nTimeStampSHA256=Yes\r\n";
        for (size_t i = 0; i < files.size(); ++i)
            text += "File" + std::to_string(i + 1) + "=" + ToUtf8(files[i]) + "\r\n";
        project_ = folder_.WriteFile(L"job.vlmr", text + "CheckSignatures=Yes\r\n");
        ClearSettings();
        TrustProgram(signTool_);
        LaunchOptions options;
        options.arguments = L"\"" + project_ + L"\"";
        options.environment = StandInSigningEnvironment(record_);
        options.environment.push_back({L"VELLUMOR_FAKE_SIGNTOOL_COPIES", signed_files::Folder()});
        App app = App::Start(options);
        app.WaitForCaption(L"Vellumor 1.20 - job.vlmr");
        return app;
    }

    std::wstring Copy(const wchar_t* signedFile, const std::wstring& name) {
        return folder_.CopyIn(signed_files::Path(signedFile), name);
    }

    // Each recorded SignTool call, without its line end.
    std::vector<std::string> SignToolCalls() const {
        std::vector<std::string> calls;
        for (const Text& line : SplitLines(Utf8ToText(ReadFileBytes(record_).value_or(""))))
            if (!line.empty()) calls.push_back(TextToUtf8(line));
        std::sort(calls.begin(), calls.end());
        return calls;
    }

    TempFolder folder_;
    std::wstring record_;
    std::wstring signTool_;
    std::wstring project_;
};

// The option, chosen in the Options menu, is saved as the project's last line; a click then
// signs only the file signed without a timestamp and the unsigned one, and the Signatures window
// shows the one signed and timestamped as left as it was. A second click, every file signed now,
// starts nothing and shows them all so.
TEST_F(SkipSignedTest, TheOptionSignsOnlyTheFilesNotSignedAlready) {
    const std::wstring a = Copy(L"timestamped.exe", L"a.exe");
    const std::wstring b = Copy(L"signed.exe", L"b.exe");
    const std::wstring c = Copy(L"unsigned.exe", L"c.exe");
    App app = StartWithProject({a, b, c});
    app.ChooseMenu(ids::SkipSigned1);
    EXPECT_EQ(app.Caption(), L"Vellumor 1.20 - job.vlmr *");
    app.ChooseMenu(ids::Save1);
    app.WaitForCaption(L"Vellumor 1.20 - job.vlmr");
    const std::string saved = WaitForFile(
        project_, [](const std::string& bytes) { return bytes.find("SkipSigned") != std::string::npos; });
    const std::string tail = "CheckSignatures=Yes\r\nSkipSigned=Yes\r\n";
    EXPECT_EQ(saved.compare(saved.size() - std::min(saved.size(), tail.size()), tail.size(), tail), 0)
        << saved;

    app.Click(ids::SignBtn);
    auto rows = SignaturesRowsOnceTheStatusReads(app, L"3 files: 2 signed, 1 left as it was");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][Result], L"Signed (left as it was)");
    EXPECT_EQ(rows[1][Result], L"Signed");
    EXPECT_EQ(rows[2][Result], L"Signed");
    const std::string sign =
        "\"" + ToUtf8(signTool_) + "\" sign /a /tr \"http://a.example/\" /td sha256 /fd sha1 ";
    EXPECT_EQ(SignToolCalls(),
              (std::vector<std::string>{sign + "\"" + ToUtf8(b) + "\"", sign + "\"" + ToUtf8(c) + "\""}));
    EXPECT_EQ(ReadFileBytes(a), ReadFileBytes(signed_files::Path(L"timestamped.exe")));

    DeleteFileW(record_.c_str());
    app.Click(ids::SignBtn);
    rows = SignaturesRowsOnceTheStatusReads(app, L"3 files: 3 left as they were");
    for (const auto& row : rows) EXPECT_EQ(row[Result], L"Signed (left as it was)") << ToUtf8(row[File]);
    app.ExpectNoModalWindow();
    EXPECT_TRUE(SignToolCalls().empty());
    EXPECT_EQ(app.RunningChildren(L"cmd.exe"), 0u);

    // Off again: saved as a project that never had it.
    app.ChooseMenu(ids::SkipSigned1);
    app.ChooseMenu(ids::Save1);
    app.WaitForCaption(L"Vellumor 1.20 - job.vlmr");
    const std::string without = WaitForFile(
        project_, [](const std::string& bytes) { return bytes.find("SkipSigned") == std::string::npos; });
    EXPECT_EQ(without, saved.substr(0, saved.size() - std::string("SkipSigned=Yes\r\n").size()));
}

}  // namespace
}  // namespace vellumor::e2e
