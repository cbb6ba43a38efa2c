// A failed timestamp mended end to end, with "Try Other Timestamp Services" and without it:
// the real Vellumor.exe signs through the real batch files with the stand-in SignTool, which
// signs by putting copies signed at build time in place and fails the timestamp services a
// test names; the files are checked by the system's verification. Every command line that
// reaches SignTool is compared, attempt by attempt, and the Signatures window shows what came
// of them. Nobody presses a key: the batch files' windows wait for one as they do for a user,
// and a test sees which of them still waits.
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

const std::string kRfc3161 = "TimeStampRFC3161=Yes\r\nTimeStampSHA256=Yes\r\nSignatureSHA256=Yes\r\n";
const std::string kFallback = "TimestampFallback=Yes\r\n";

// The text's lines that are not empty, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (const Text& line : SplitLines(Utf8ToText(text)))
        if (!line.empty()) lines.push_back(TextToUtf8(line));
    return lines;
}

std::vector<std::string> Sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

class FallbackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        record_ = folder_.PathOf(L"record.txt");
        signTool_ = folder_.PathOf(L"signtool.exe");
        ASSERT_TRUE(CopyFileW(ToolPath(L"fake_signtool.exe").c_str(), signTool_.c_str(), FALSE));
    }

    // Vellumor with a project of these files, the first timestamp service `service`, `extra`
    // project lines, and the Timestamp Servers list; `environment` goes to the stand-in.
    App Start(const std::vector<std::wstring>& files, const std::wstring& service, const std::string& extra,
              const std::vector<std::wstring>& servers,
              const std::vector<std::pair<std::wstring, std::wstring>>& environment) {
        std::string text = "SignTool=" + ToUtf8(signTool_) + "\r\nTimeStamp=" + ToUtf8(service) + "\r\n";
        for (size_t i = 0; i < files.size(); ++i) {
            text += "File" + std::to_string(i + 1) + "=" + ToUtf8(files[i]) + "\r\n";
        }
        text += extra;
        const std::wstring project = folder_.WriteFile(L"job.vlmr", text);
        ClearSettings();
        TrustProgram(signTool_);
        std::wstring list;
        for (const std::wstring& server : servers) list += server + L"\r\n";
        if (!list.empty()) WriteSetting(L"TSServers", list);
        LaunchOptions options;
        options.arguments = L"\"" + project + L"\"";
        // Without the tests' switch that keeps a window from waiting for a key: which windows
        // wait is part of what these tests are about. The pause between attempts is shortened.
        for (const auto& variable : StandInSigningEnvironment(record_)) {
            if (variable.first != L"VELLUMOR_TEST_NO_PAUSE") options.environment.push_back(variable);
        }
        options.environment.push_back({L"VELLUMOR_FAKE_SIGNTOOL_COPIES", signed_files::Folder()});
        options.environment.insert(options.environment.end(), environment.begin(), environment.end());
        App app = App::Start(options);
        app.WaitForCaption(L"Vellumor 1.20 - job.vlmr");
        return app;
    }

    // A copy of a signed test file in the test's folder.
    std::wstring Copy(const wchar_t* signedFile, const std::wstring& name) {
        return folder_.CopyIn(signed_files::Path(signedFile), name);
    }

    // A SignTool command line as the stand-in receives it: its quoted path, then these words.
    std::string Call(const std::string& words) const { return "\"" + ToUtf8(signTool_) + "\" " + words; }
    static std::string Quoted(const std::wstring& path) { return "\"" + ToUtf8(path) + "\""; }

    std::vector<std::string> Calls() const { return Lines(ReadFileBytes(record_).value_or("")); }

    // The calls once there are `count` of them, and no more a moment later.
    std::vector<std::string> AwaitCalls(size_t count) {
        WaitUntil([&] { return Calls().size() >= count; }, std::to_string(count) + " SignTool calls",
                  Duration{60000});
        Sleep(1500);
        return Calls();
    }

    // Two attempts of the files a and b: their sign command (side by side per file, in one run
    // together), then their timestamp command the same way.
    void ExpectSignThenTimestamp(bool oneRun, const std::wstring& a, const std::wstring& b,
                                 const std::string& sign, const std::string& stamp) {
        if (oneRun) {
            const std::string both = Quoted(a) + " " + Quoted(b);
            EXPECT_EQ(AwaitCalls(2), (std::vector<std::string>{Call(sign + both), Call(stamp + both)}));
            return;
        }
        const std::vector<std::string> calls = AwaitCalls(4);
        ASSERT_EQ(calls.size(), 4u);
        EXPECT_EQ(Sorted({calls[0], calls[1]}), Sorted({Call(sign + Quoted(a)), Call(sign + Quoted(b))}));
        EXPECT_EQ(Sorted({calls[2], calls[3]}), Sorted({Call(stamp + Quoted(a)), Call(stamp + Quoted(b))}));
    }

    // How many batch files' windows are still open once the count has stayed the same for a
    // moment: those that wait for a key.
    static size_t WindowsLeftWaiting(const App& app, size_t expected) {
        size_t open = 0;
        WaitUntil(
            [&] {
                open = app.RunningChildren(L"cmd.exe");
                return open == expected;
            },
            std::to_string(expected) + " batch windows open", Duration{20000});
        Sleep(1500);
        return app.RunningChildren(L"cmd.exe");
    }

    TempFolder folder_;
    std::wstring record_;
    std::wstring signTool_;
};

// Services that fail keep the signature SignTool made: the program asks the next service in the
// list to timestamp the signature, which is not made again. Per file the runs go side by side;
// in one run, the files of each attempt go into one run. No window waits for a key.
TEST_F(FallbackTest, ASignatureWithoutATimestampIsTimestampedByTheNextServiceInBothRunModes) {
    for (const std::string mode : {"", "OneRun=Yes\r\n"}) {
        SCOPED_TRACE(mode.empty() ? "per file" : "one run");
        DeleteFileW(record_.c_str());
        const std::wstring a = Copy(L"unsigned.exe", L"a.exe");
        const std::wstring b = Copy(L"unsigned.exe", L"b.exe");
        App app = Start({a, b}, L"http://a.example/", kRfc3161 + mode + kFallback,
                        {L"http://a.example/", L"http://b.example/"},
                        {{L"VELLUMOR_FAKE_SIGNTOOL_DOWN", L"http://a.example/"}});
        app.Click(ids::SignBtn);
        const auto rows = SignaturesRowsOnceTheStatusReads(
            app, L"2 files: 2 signed; http://a.example/ did not answer; timestamped by http://b.example/");
        ASSERT_EQ(rows.size(), 2u);
        for (const auto& row : rows) {
            EXPECT_EQ(row[Result], L"Signed");
            EXPECT_EQ(row[TimestampService], L"http://b.example/");
        }
        // What the window looks like then, for the README.
        if (mode.empty())
            app.WaitForWindow(L"TSignaturesForm").SaveScreenshot(ArtifactPath(L"timestamp-fallback.bmp"));

        ExpectSignThenTimestamp(!mode.empty(), a, b,
                                "sign /a /tr \"http://a.example/\" /td sha256 /fd sha256 ",
                                "timestamp /tr \"http://b.example/\" /td sha256 ");
        EXPECT_EQ(WindowsLeftWaiting(app, 0), 0u);
    }
}

// Without the option the same service is asked again after a pause, here once more, and it
// answers: every window closes by itself and nothing else opens.
TEST_F(FallbackTest, WithoutTheOptionAServiceThatFailsOnceIsAskedAgainInBothRunModes) {
    for (const std::string mode : {"", "OneRun=Yes\r\n"}) {
        SCOPED_TRACE(mode.empty() ? "per file" : "one run");
        DeleteFileW(record_.c_str());
        const std::wstring a = Copy(L"unsigned.exe", L"a.exe");
        const std::wstring b = Copy(L"unsigned.exe", L"b.exe");
        // The first attempt's calls fail: two side by side, one in one run.
        App app =
            Start({a, b}, L"http://a.example/", kRfc3161 + mode, {L"http://a.example/", L"http://b.example/"},
                  {{L"VELLUMOR_FAKE_SIGNTOOL_DOWN", L"http://a.example/"},
                   {L"VELLUMOR_FAKE_SIGNTOOL_DOWN_UNTIL_CALL", mode.empty() ? L"3" : L"2"}});
        app.Click(ids::SignBtn);
        ExpectSignThenTimestamp(!mode.empty(), a, b,
                                "sign /a /tr \"http://a.example/\" /td sha256 /fd sha256 ",
                                "timestamp /tr \"http://a.example/\" /td sha256 ");
        EXPECT_EQ(WindowsLeftWaiting(app, 0), 0u);
        for (const std::wstring& file : {a, b})
            EXPECT_EQ(ReadFileBytes(file), ReadFileBytes(signed_files::Path(L"timestamped.exe")));
        EXPECT_THROW(app.WaitForWindow(L"TSignaturesForm", Duration{1000}), DriverError);
    }
}

// In one run of three files only the second one's timestamp fails: the first and the third are
// never named again and stay as the first attempt left them; the second gets the timestamp
// command alone.
TEST_F(FallbackTest, OnlyTheFileWhoseTimestampFailedIsNamedAgain) {
    const std::wstring a = Copy(L"unsigned.exe", L"a.exe");
    const std::wstring b = Copy(L"unsigned.exe", L"b.exe");
    const std::wstring c = Copy(L"unsigned.exe", L"c.exe");
    App app = Start({a, b, c}, L"http://a.example/", kRfc3161 + "OneRun=Yes\r\n", {L"http://a.example/"},
                    {{L"VELLUMOR_FAKE_SIGNTOOL_DOWN", L"http://a.example/"},
                     {L"VELLUMOR_FAKE_SIGNTOOL_DOWN_FILES", L"b.exe"},
                     {L"VELLUMOR_FAKE_SIGNTOOL_DOWN_UNTIL_CALL", L"2"}});
    app.Click(ids::SignBtn);
    EXPECT_EQ(AwaitCalls(2), (std::vector<std::string>{
                                 Call("sign /a /tr \"http://a.example/\" /td sha256 /fd sha256 " + Quoted(a) +
                                      " " + Quoted(b) + " " + Quoted(c)),
                                 Call("timestamp /tr \"http://a.example/\" /td sha256 " + Quoted(b))}));
    EXPECT_EQ(WindowsLeftWaiting(app, 0), 0u);
    const std::optional<std::string> stamped = ReadFileBytes(signed_files::Path(L"timestamped.exe"));
    for (const std::wstring& file : {a, b, c}) EXPECT_EQ(ReadFileBytes(file), stamped) << ToUtf8(file);
}

// An appended signature is never signed again, with the option or without it: SignTool's
// timestamp command names the signature. Without the option a service that stays down is asked
// three times in all, and the last attempt's window waits for a key with SignTool's output.
TEST_F(FallbackTest, AnAppendedSignatureGetsTheTimestampCommandWithItsIndexNeverASecondSignature) {
    const std::string appended = kRfc3161 + "SignatureAppended=Yes\r\n";
    const std::string sign = "sign /a /tr \"http://a.example/\" /td sha256 /as /fd sha256 ";
    const std::vector<std::pair<std::wstring, std::wstring>> aDown = {
        {L"VELLUMOR_FAKE_SIGNTOOL_DOWN", L"http://a.example/"}};
    const std::vector<std::wstring> servers = {L"http://a.example/", L"http://b.example/"};
    {
        SCOPED_TRACE("without the option");
        const std::wstring file = Copy(L"sha1.exe", L"without.exe");
        App app = Start({file}, L"http://a.example/", appended, servers, aDown);
        app.Click(ids::SignBtn);
        const std::string stamp =
            Call("timestamp /tr \"http://a.example/\" /td sha256 /tp 1 " + Quoted(file));
        EXPECT_EQ(AwaitCalls(3), (std::vector<std::string>{Call(sign + Quoted(file)), stamp, stamp}));
        // Left signed twice, the second signature without a timestamp; the last window waits,
        // and nothing else opens.
        EXPECT_EQ(ReadFileBytes(file), ReadFileBytes(signed_files::Path(L"appended.exe")));
        EXPECT_EQ(WindowsLeftWaiting(app, 1), 1u);
        EXPECT_THROW(app.WaitForWindow(L"TSignaturesForm", Duration{1000}), DriverError);
    }
    {
        SCOPED_TRACE("with the option, chosen in the menu");
        DeleteFileW(record_.c_str());
        const std::wstring file = Copy(L"sha1.exe", L"with.exe");
        App app = Start({file}, L"http://a.example/", appended, servers, aDown);
        app.ChooseMenu(ids::TimestampFallback1);
        app.Click(ids::SignBtn);
        // The Result column speaks of the primary signature, which had no timestamp before.
        const auto rows = SignaturesRowsOnceTheStatusReads(
            app,
            L"1 file: 1 signed without a timestamp; http://a.example/ did not "
            L"answer; timestamped by http://b.example/");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][Digest], L"SHA1, SHA256");
        EXPECT_EQ(rows[0][TimestampService], L"http://b.example/");
        EXPECT_EQ(Calls(),
                  (std::vector<std::string>{
                      Call(sign + Quoted(file)),
                      Call("timestamp /tr \"http://b.example/\" /td sha256 /tp 1 " + Quoted(file))}));
        EXPECT_EQ(ReadFileBytes(file), ReadFileBytes(signed_files::Path(L"appended-timestamped.exe")));
        EXPECT_EQ(WindowsLeftWaiting(app, 0), 0u);
    }
}

// Where SignTool leaves the file as it was when the timestamp fails, the click's own command
// runs again with the next service; a wrong password is never tried again, and its window waits.
TEST_F(FallbackTest, AFileLeftAsItWasIsSignedAgainUnlessThePasswordWasWrong) {
    const std::wstring file = Copy(L"unsigned.exe", L"a.exe");
    const std::vector<std::wstring> servers = {L"http://a.example/", L"http://b.example/"};
    {
        SCOPED_TRACE("the timestamp failed");
        App app = Start({file}, L"http://a.example/", kRfc3161 + kFallback, servers,
                        {{L"VELLUMOR_FAKE_SIGNTOOL_DOWN", L"http://a.example/"},
                         {L"VELLUMOR_FAKE_SIGNTOOL_UNTOUCHED", L"1"}});
        app.Click(ids::SignBtn);
        const auto rows = SignaturesRowsOnceTheStatusReads(
            app, L"1 file: 1 signed; http://a.example/ did not answer; timestamped by http://b.example/");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][TimestampService], L"http://b.example/");
        EXPECT_EQ(Calls(),
                  (std::vector<std::string>{
                      Call("sign /a /tr \"http://a.example/\" /td sha256 /fd sha256 " + Quoted(file)),
                      Call("sign /a /tr \"http://b.example/\" /td sha256 /fd sha256 " + Quoted(file))}));
        EXPECT_EQ(WindowsLeftWaiting(app, 0), 0u);
    }
    {
        SCOPED_TRACE("a wrong password");
        DeleteFileW(record_.c_str());
        const std::wstring signedBefore = Copy(L"timestamped.exe", L"b.exe");
        App app =
            Start({signedBefore}, L"http://a.example/", kRfc3161 + kFallback, servers,
                  {{L"VELLUMOR_FAKE_SIGNTOOL_EXITS", L"1"}, {L"VELLUMOR_FAKE_SIGNTOOL_ERRORS", L"password"}});
        app.Click(ids::SignBtn);
        // Its window waits with SignTool's output; the click ends once the user has closed it.
        EXPECT_EQ(WindowsLeftWaiting(app, 1), 1u);
        EXPECT_THROW(app.WaitForWindow(L"TSignaturesForm", Duration{1000}), DriverError);
        EXPECT_EQ(app.CloseChildren(L"cmd.exe"), 1u);
        // The file still carries the signature it had; the window says that the run did not sign it.
        const auto rows = SignaturesRowsOnceTheStatusReads(app, L"1 file: 1 not signed by this run");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][Result], L"Not signed by this run (it still carries an earlier signature)");
        EXPECT_EQ(Calls(),
                  std::vector<std::string>{Call("sign /a /tr \"http://a.example/\" /td sha256 /fd sha256 " +
                                                Quoted(signedBefore))});
    }
}

// Closing the program while a click waits to try again: the click goes on out of sight, and when
// its next attempt cannot start (its SignTool has gone meanwhile) it ends without a word, so
// that the program ends too instead of waiting for a box nobody sees.
TEST_F(FallbackTest, TheProgramEndsAfterItsWindowClosedWhenALaterAttemptCannotStart) {
    const std::wstring file = Copy(L"unsigned.exe", L"a.exe");
    App app = Start(
        {file}, L"http://a.example/", kRfc3161, {L"http://a.example/"},
        {{L"VELLUMOR_FAKE_SIGNTOOL_DOWN", L"http://a.example/"}, {L"VELLUMOR_TEST_RETRY_SECONDS", L"8"}});
    app.Click(ids::SignBtn);
    AwaitCalls(1);
    app.StartMenu(ids::Exit1);
    WaitUntil([&] { return !IsWindow(app.Handle()); }, "the main window to close");
    EXPECT_TRUE(app.IsRunning()) << "the click waits for its next attempt";
    // Its window has closed by itself after the failed timestamp; SignTool can go.
    WaitUntil([&] { return DeleteFileW(signTool_.c_str()) != FALSE; }, "SignTool to be deletable");
    WaitUntil([&] { return !app.IsRunning(); }, "the program to end once its click has ended",
              Duration(60000));
    EXPECT_EQ(app.ExitCode(), 0u);
    EXPECT_EQ(Calls().size(), 1u);
}

// The list in order after the service that failed (from the top when it is not listed), each
// once, until none is left; an empty list has none to offer.
TEST_F(FallbackTest, TheListDecidesWhichServiceComesNextUntilNoneIsLeft) {
    struct Case {
        const char* name;
        std::wstring service;
        std::vector<std::wstring> servers;  // empty: emptied in the Timestamp Servers dialog
        std::wstring down;
        std::vector<std::string> calls;
        std::wstring status;
        std::wstring stampedBy;
    };
    const std::string stampA = "timestamp /t \"http://a.example/\" ";
    const std::string stampB = "timestamp /t \"http://b.example/\" ";
    const Case cases[] = {
        {"the list exhausted",
         L"http://a.example/",
         {L"http://a.example/", L"http://b.example/"},
         L"http://a.example/ http://b.example/",
         {"sign /a /t \"http://a.example/\" /fd sha1 ", stampB},
         L"1 file: 1 signed without a timestamp; http://a.example/ and http://b.example/ did not answer; no "
         L"other service in the Timestamp Servers list",
         L""},
        {"the service used is not in the list",
         L"http://x.example/",
         {L"http://a.example/", L"http://b.example/"},
         L"http://x.example/",
         {"sign /a /t \"http://x.example/\" /fd sha1 ", stampA},
         L"1 file: 1 signed; http://x.example/ did not answer; timestamped by http://a.example/",
         L"http://a.example/"},
        {"an empty list",
         L"http://a.example/",
         {},
         L"http://a.example/",
         {"sign /a /t \"http://a.example/\" /fd sha1 "},
         L"1 file: 1 signed without a timestamp; http://a.example/ did not answer; no other service in the "
         L"Timestamp Servers list",
         L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(record_.c_str());
        const std::wstring file = Copy(L"unsigned.exe", L"a.exe");
        App app = Start({file}, c.service, kFallback, c.servers, {{L"VELLUMOR_FAKE_SIGNTOOL_DOWN", c.down}});
        if (c.servers.empty()) {
            app.StartClick(ids::TSBtn);
            Window editor = app.WaitForWindow(ids::kTSFormClass);
            WaitUntil([&] { return editor.IsOpen(); }, "the Timestamp Servers dialog to show");
            editor.Type(ids::TSList, L"");
            editor.Click(IDOK);
            WaitUntil([&] { return !editor.IsOpen(); }, "the Timestamp Servers dialog to close");
            ASSERT_TRUE(app.ComboItems(ids::TimeStampLocation).empty());
        }
        app.Click(ids::SignBtn);
        const auto rows = SignaturesRowsOnceTheStatusReads(app, c.status);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][TimestampService], c.stampedBy);
        std::vector<std::string> expected;
        for (const std::string& words : c.calls) expected.push_back(Call(words + Quoted(file)));
        EXPECT_EQ(Calls(), expected);
        // With the option, the Signatures window tells the outcome: no window waits.
        EXPECT_EQ(WindowsLeftWaiting(app, 0), 0u);
    }
}

// One real timestamp: the first service's port has nobody listening, the next one is a live
// local RFC 3161 service, which the stand-in asks, and whose token goes into the signature.
TEST_F(FallbackTest, ALiveLocalServiceTimestampsTheSignatureForReal) {
    const std::optional<std::string> port =
        ReadFileBytes(WindowsPathOf(VELLUMOR_BUILD_DIR "/timestamp_service/port"));
    ASSERT_TRUE(port) << "the local timestamp service (tests/signed_files/tsa-fixture.sh) is not running";
    const std::wstring dead = L"http://127.0.0.1:1/";
    const std::wstring live = L"http://127.0.0.1:" + FromUtf8(Lines(*port).at(0)) + L"/";
    const std::wstring file = Copy(L"unsigned.exe", L"a.exe");
    App app =
        Start({file}, dead, kRfc3161 + kFallback, {dead, live}, {{L"VELLUMOR_FAKE_SIGNTOOL_ASK", L"1"}});
    app.Click(ids::SignBtn);
    const auto rows = SignaturesRowsOnceTheStatusReads(
        app, L"1 file: 1 signed; " + dead + L" did not answer; timestamped by " + live);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][Result], L"Signed");
    EXPECT_FALSE(rows[0][Timestamp].empty());
    EXPECT_EQ(rows[0][TimestampService], live);
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           Call("sign /a /tr \"" + ToUtf8(dead) + "\" /td sha256 /fd sha256 " + Quoted(file)),
                           Call("timestamp /tr \"" + ToUtf8(live) + "\" /td sha256 " + Quoted(file))}));
    // Not a prepared copy: the service's own answer.
    EXPECT_NE(ReadFileBytes(file), ReadFileBytes(signed_files::Path(L"timestamped.exe")));
}

}  // namespace
}  // namespace vellumor::e2e
