// `vellumor sign` end to end: Vellumor.com run as a build step runs it (output and error in
// pipes, a console without a window), with the stand-in SignTool, which signs by putting copies
// signed at build time in place and fails the timestamp services a test names, and the system's
// verification of the files afterwards. Every run is watched for windows: there is never one.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../win32/signed_files.h"
#include "driver/driver.h"
#include "windowless_run.h"

namespace vellumor::e2e {
namespace {

class ConsoleSignTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ClearSettings();
        signTool_ = folder_.PathOf(L"signtool.exe");
        ASSERT_TRUE(CopyFileW(ToolPath(L"fake_signtool.exe").c_str(), signTool_.c_str(), FALSE));
        record_ = folder_.PathOf(L"record.txt");
    }

    // Vellumor.com with these arguments in the test's folder, the stand-in signing with the
    // prepared copies; the run must create no window.
    ConsoleRun Run(const std::wstring& arguments,
                   const std::vector<std::pair<std::wstring, std::wstring>>& environment = {}) {
        ConsoleLaunch launch;
        launch.arguments = arguments;
        launch.workingFolder = folder_.Path();
        launch.environment = {{L"VELLUMOR_FAKE_SIGNTOOL_RECORD", record_},
                              {L"VELLUMOR_FAKE_SIGNTOOL_COPIES", signed_files::Folder()},
                              {L"VELLUMOR_TEST_RETRY_SECONDS", L"0"}};
        launch.environment.insert(launch.environment.end(), environment.begin(), environment.end());
        launch.timeout = Duration(90000);
        return RunWindowless(launch);
    }

    std::wstring Unsigned(const std::wstring& name) {
        return folder_.CopyIn(signed_files::Path(L"unsigned.exe"), name);
    }

    // job.vlmr with the stand-in as SignTool, these files and `extra` lines.
    std::wstring Project(const std::vector<std::wstring>& files, const std::string& extra = {}) {
        std::string text = "SignTool=" + ToUtf8(signTool_) + "\r\n";
        for (size_t i = 0; i < files.size(); ++i)
            text += "File" + std::to_string(i + 1) + "=" + ToUtf8(files[i]) + "\r\n";
        return folder_.WriteFile(L"job.vlmr", text + extra);
    }

    std::vector<std::string> Calls() const { return LinesOf(ReadFileBytes(record_).value_or("")); }
    std::string Call(const std::string& words) const { return "\"" + ToUtf8(signTool_) + "\" " + words; }
    static std::string Quoted(const std::wstring& path) { return "\"" + ToUtf8(path) + "\""; }

    TempFolder folder_;
    std::wstring signTool_;
    std::wstring record_;
};

// The project's job with the same SignTool command lines as Sign Files passes on (here without
// the batch file), one file after another; SignTool's output, then a line for every file and
// the summary. A SignTool that is not Microsoft's is refused until `trust` approves it.
TEST_F(ConsoleSignTest, SignsTheProjectsFilesAndPrintsEveryFileAndTheSummary) {
    const std::wstring a = Unsigned(L"a.exe");
    const std::wstring b = Unsigned(L"b.exe");
    Project({a, b}, "TimeStamp=http://a.example/\r\nTimeStampRFC3161=Yes\r\nTimeStampSHA256=Yes\r\n");

    const ConsoleRun refused = Run(L"sign job.vlmr");
    EXPECT_EQ(refused.exitCode, 2u);
    EXPECT_EQ(LinesOf(refused.error),
              std::vector<std::string>{"error: The program at " + ToUtf8(signTool_) +
                                       " is not Microsoft's SignTool (signed by Vellumor "
                                       "Test Signer)."});
    EXPECT_TRUE(Calls().empty());

    EXPECT_EQ(Run(L"trust signtool.exe").exitCode, 0u);
    const ConsoleRun run = Run(L"sign job.vlmr", {{L"VELLUMOR_FAKE_SIGNTOOL_BUSY", folder_.PathOf(L"busy")}});
    EXPECT_EQ(run.exitCode, 0u) << run.output << run.error;
    const std::string sign = "sign /a /tr \"http://a.example/\" /td sha256 /fd sha1 ";
    // In order, none "(overlapping)": one after another.
    EXPECT_EQ(Calls(), (std::vector<std::string>{Call(sign + Quoted(a)), Call(sign + Quoted(b))}));
    const std::vector<std::string> lines = LinesOf(run.output);
    ASSERT_GE(lines.size(), 3u) << run.output;
    EXPECT_NE(run.output.find("Successfully signed: " + ToUtf8(a)), std::string::npos) << run.output;
    EXPECT_EQ(
        std::vector<std::string>(lines.end() - 3, lines.end()),
        (std::vector<std::string>{ToUtf8(a) + ": Signed", ToUtf8(b) + ": Signed", "2 files: 2 signed"}));
    EXPECT_EQ(run.error, "");
}

// Files named after the project take its list's place (patterns in name order); the password
// comes from the environment variable, never printed; a pattern that matches nothing and an
// unset variable start nothing.
TEST_F(ConsoleSignTest, NamedFilesAndThePasswordFromTheEnvironmentTakeTheProjectsPlace) {
    TrustProgram(signTool_);
    CreateDirectoryW(folder_.PathOf(L"dist").c_str(), nullptr);
    const std::wstring b = Unsigned(L"dist\\b.exe");
    const std::wstring a = Unsigned(L"dist\\a.exe");
    const std::wstring certificate = folder_.WriteFile(L"cert.pfx", "not really");
    Project({Unsigned(L"other.exe")}, "PFX=" + ToUtf8(certificate) + "\r\nPassword=\r\n");

    const ConsoleRun unset = Run(L"sign job.vlmr dist\\*.exe --password-env PFX_PASSWORD");
    EXPECT_EQ(unset.exitCode, 2u);
    EXPECT_EQ(LinesOf(unset.error),
              std::vector<std::string>{"error: The environment variable PFX_PASSWORD is not set"});
    const ConsoleRun nothing = Run(L"sign job.vlmr dist\\*.msi", {{L"PFX_PASSWORD", L"s3cret"}});
    EXPECT_EQ(nothing.exitCode, 2u);
    EXPECT_EQ(LinesOf(nothing.error), std::vector<std::string>{"error: No file matches dist\\*.msi"});
    EXPECT_TRUE(Calls().empty());

    const ConsoleRun run =
        Run(L"sign job.vlmr dist\\*.exe --password-env PFX_PASSWORD", {{L"PFX_PASSWORD", L"s3cret"}});
    EXPECT_EQ(run.exitCode, 0u) << run.output << run.error;
    const std::string sign = "sign /a /f " + Quoted(certificate) + " /p \"s3cret\" /fd sha1 ";
    // Each file by its whole path, made so at the start.
    EXPECT_EQ(Calls(), (std::vector<std::string>{Call(sign + Quoted(a)), Call(sign + Quoted(b))}));
    EXPECT_EQ(run.output.find("s3cret"), std::string::npos);
    EXPECT_EQ(run.error.find("s3cret"), std::string::npos);
    const std::vector<std::string> lines = LinesOf(run.output);
    EXPECT_EQ(lines.back(), "2 files: 2 signed without a timestamp");
}

// The exit codes: 1 when a file is not signed (a wrong password, never tried again), 2 when a
// check refused and nothing started.
TEST_F(ConsoleSignTest, ExitsOneWhenAFileIsNotSignedAndTwoWhenNothingStarted) {
    TrustProgram(signTool_);
    const std::wstring a = Unsigned(L"a.exe");
    Project({a}, "TimeStamp=http://a.example/\r\n");
    const ConsoleRun failed = Run(L"sign job.vlmr", {{L"VELLUMOR_FAKE_SIGNTOOL_EXITS", L"1"},
                                                     {L"VELLUMOR_FAKE_SIGNTOOL_ERRORS", L"password"}});
    EXPECT_EQ(failed.exitCode, 1u);
    EXPECT_EQ(Calls().size(), 1u);
    EXPECT_NE(failed.error.find("SignTool Error: The specified PFX password is not correct."),
              std::string::npos)
        << failed.error;
    EXPECT_EQ(LinesOf(failed.output).back(), "1 file: 1 not signed by this run");

    DeleteFileW(record_.c_str());
    Project({a}, "TimeStampSHA256=Yes\r\n");
    const ConsoleRun refused = Run(L"sign job.vlmr");
    EXPECT_EQ(refused.exitCode, 2u);
    EXPECT_EQ(LinesOf(refused.error),
              std::vector<std::string>{
                  "error: RFC 3161 server option must be checked when SHA256 timestamp is selected"});
    EXPECT_EQ(refused.output, "");
    EXPECT_TRUE(Calls().empty());
}

// Files that carry a signed, timestamped signature of an earlier release, which SignTool refuses
// to sign again: they still verify, but this job did not sign them, and the build must not pass.
TEST_F(ConsoleSignTest, FilesThatKeepAnEarlierSignatureWhileSignToolRefusesAreNotSigned) {
    TrustProgram(signTool_);
    const std::vector<std::wstring> files = {folder_.PathOf(L"a.exe"), folder_.PathOf(L"b.exe")};
    for (const std::wstring& file : files)
        ASSERT_TRUE(CopyFileW(signed_files::Path(L"timestamped.exe").c_str(), file.c_str(), FALSE));
    for (const std::string mode : {"", "OneRun=Yes\r\n"}) {
        SCOPED_TRACE(mode.empty() ? "per file" : "one run");
        DeleteFileW(record_.c_str());
        Project(files, "TimeStamp=http://a.example/\r\n" + mode);
        const ConsoleRun run =
            Run(L"sign job.vlmr", {{L"VELLUMOR_FAKE_SIGNTOOL_EXITS", L"1,1"},
                                   {L"VELLUMOR_FAKE_SIGNTOOL_ERRORS", L"password,password"}});
        EXPECT_EQ(run.exitCode, 1u) << run.output << run.error;
        EXPECT_EQ(Calls().size(), mode.empty() ? 2u : 1u);
        EXPECT_NE(run.error.find("SignTool Error: The specified PFX password is not correct."),
                  std::string::npos)
            << run.error;
        const std::vector<std::string> lines = LinesOf(run.output);
        ASSERT_GE(lines.size(), 3u) << run.output;
        EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
                  (std::vector<std::string>{
                      ToUtf8(files[0]) + ": Not signed by this run (it still carries an earlier signature)",
                      ToUtf8(files[1]) + ": Not signed by this run (it still carries an earlier signature)",
                      "2 files: 2 not signed by this run"}));
        for (const std::wstring& file : files)
            EXPECT_EQ(ReadFileBytes(file), ReadFileBytes(signed_files::Path(L"timestamped.exe")));
    }
}

// --skip-signed: of a file signed and timestamped, one signed without a timestamp and an unsigned
// one, only the last two reach SignTool, per file and in one run. Each SignTool run is headed by
// what it signs, on the stream of SignTool's standard output (standard error with --json); the
// first file's line says it was left as it was, the summary counts it, and the exit code is 0.
// Once every file is signed, nothing starts at all.
TEST_F(ConsoleSignTest, SkipSignedSignsOnlyTheFilesNotSignedAlready) {
    TrustProgram(signTool_);
    const std::string timestamp =
        "TimeStamp=http://a.example/\r\nTimeStampRFC3161=Yes\r\nTimeStampSHA256=Yes\r\n";
    const std::string sign = "sign /a /tr \"http://a.example/\" /td sha256 /fd sha1 ";
    struct Mode {
        const char* name;
        std::string project;
        std::wstring options;
    };
    const Mode modes[] = {{"per file", "", L""},
                          {"one run", "OneRun=Yes\r\n", L""},
                          {"per file, --json", "", L" --json"},
                          {"the project's option", "SkipSigned=Yes\r\n", L""}};
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        DeleteFileW(record_.c_str());
        const std::wstring a = folder_.PathOf(L"a.exe");
        const std::wstring b = folder_.PathOf(L"b.exe");
        ASSERT_TRUE(CopyFileW(signed_files::Path(L"timestamped.exe").c_str(), a.c_str(), FALSE));
        ASSERT_TRUE(CopyFileW(signed_files::Path(L"signed.exe").c_str(), b.c_str(), FALSE));
        const std::wstring c = Unsigned(L"c.exe");
        Project({a, b, c}, timestamp + mode.project);
        const std::wstring skip = mode.project.find("SkipSigned") == 0 ? L"" : L" --skip-signed";
        const ConsoleRun run = Run(L"sign job.vlmr" + skip + mode.options);
        EXPECT_EQ(run.exitCode, 0u) << run.output << run.error;
        const bool oneRun = !mode.project.empty() && mode.project[0] == 'O';
        if (oneRun) {
            EXPECT_EQ(Calls(), std::vector<std::string>{Call(sign + Quoted(b) + " " + Quoted(c))});
        } else {
            EXPECT_EQ(Calls(), (std::vector<std::string>{Call(sign + Quoted(b)), Call(sign + Quoted(c))}));
        }
        EXPECT_EQ(ReadFileBytes(a), ReadFileBytes(signed_files::Path(L"timestamped.exe")));

        // The headings, each before what SignTool said of its files.
        const bool toDocument = !mode.options.empty();
        const std::string& log = toDocument ? run.error : run.output;
        const std::vector<std::string> logLines = LinesOf(log);
        auto lineAt = [&](const std::string& line) {
            return std::find(logLines.begin(), logLines.end(), line) - logLines.begin();
        };
        const auto signedB = lineAt("Successfully signed: " + ToUtf8(b));
        const auto signedC = lineAt("Successfully signed: " + ToUtf8(c));
        if (oneRun) {
            const auto heading = lineAt("[1-2/2] " + ToUtf8(b));
            EXPECT_EQ(lineAt("        " + ToUtf8(c)), heading + 1) << log;
            EXPECT_LT(heading, signedB) << log;
        } else {
            const auto first = lineAt("[1/2] " + ToUtf8(b));
            const auto second = lineAt("[2/2] " + ToUtf8(c));
            EXPECT_LT(first, signedB) << log;
            EXPECT_LT(signedB, second) << log;
            EXPECT_LT(second, signedC) << log;
        }
        EXPECT_LT(signedC, static_cast<std::ptrdiff_t>(logLines.size())) << log;
        EXPECT_EQ(log.find(ToUtf8(a) + "\r\n"), std::string::npos) << "no heading names the file left";

        const std::vector<std::string> lines = LinesOf(toDocument ? run.error : run.output);
        ASSERT_GE(lines.size(), 4u) << run.output << run.error;
        EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
                  (std::vector<std::string>{ToUtf8(a) + ": Signed (left as it was)", ToUtf8(b) + ": Signed",
                                            ToUtf8(c) + ": Signed", "3 files: 2 signed, 1 left as it was"}));
        if (toDocument) {
            for (const char* key : {"\"leftAsItWas\": true", "\"leftAsItWas\": false"})
                EXPECT_NE(run.output.find(key), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("[1/2]"), std::string::npos) << run.output;
        }
    }

    DeleteFileW(record_.c_str());
    const ConsoleRun again = Run(L"sign job.vlmr --skip-signed");
    EXPECT_EQ(again.exitCode, 0u) << again.output << again.error;
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(LinesOf(again.output),
              (std::vector<std::string>{ToUtf8(folder_.PathOf(L"a.exe")) + ": Signed (left as it was)",
                                        ToUtf8(folder_.PathOf(L"b.exe")) + ": Signed (left as it was)",
                                        ToUtf8(folder_.PathOf(L"c.exe")) + ": Signed (left as it was)",
                                        "3 files: 3 left as they were"}));
}

// Entries SignTool would read as its switches, beside files of those names, each reach it as a
// whole path; one file named three ways (a pattern, its whole path in upper case, a relative
// path) is signed once and gets one line, in both modes.
TEST_F(ConsoleSignTest, EveryFileReachesSignToolWholeAndEachFileOnce) {
    TrustProgram(signTool_);
    const std::vector<std::wstring> entries = {L"-dlib", L"evil.dll", L"-dmdf", L"meta.json", L"app.exe"};
    for (const std::wstring& entry : entries) folder_.WriteFile(entry, "MZ");
    std::string text = "SignTool=" + ToUtf8(signTool_) + "\r\n";
    for (size_t i = 0; i < entries.size(); ++i)
        text += "File" + std::to_string(i + 1) + "=" + ToUtf8(entries[i]) + "\r\n";
    for (const std::string mode : {"", "OneRun=Yes\r\n"}) {
        SCOPED_TRACE(mode.empty() ? "per file" : "one run");
        DeleteFileW(record_.c_str());
        folder_.WriteFile(L"job.vlmr", text + mode);
        const ConsoleRun run = Run(L"sign job.vlmr");
        std::vector<std::string> expected;
        std::string all = "sign /a /fd sha1";
        for (const std::wstring& entry : entries) {
            expected.push_back(Call("sign /a /fd sha1 " + Quoted(folder_.PathOf(entry))));
            all += " " + Quoted(folder_.PathOf(entry));
        }
        EXPECT_EQ(Calls(), mode.empty() ? expected : std::vector<std::string>{Call(all)}) << run.error;
    }

    CreateDirectoryW(folder_.PathOf(L"out").c_str(), nullptr);
    const std::wstring one = Unsigned(L"out\\one.exe");
    std::wstring upper = one;
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    for (const std::string mode : {"", "OneRun=Yes\r\n"}) {
        SCOPED_TRACE(mode.empty() ? "per file, three names" : "one run, three names");
        DeleteFileW(record_.c_str());
        Unsigned(L"out\\one.exe");
        folder_.WriteFile(L"job.vlmr", "SignTool=" + ToUtf8(signTool_) + "\r\n" + mode);
        const ConsoleRun run = Run(L"sign job.vlmr out\\*.exe \"" + upper + L"\" out\\one.exe");
        EXPECT_EQ(run.exitCode, 0u) << run.output << run.error;
        EXPECT_EQ(Calls(), std::vector<std::string>{Call("sign /a /fd sha1 " + Quoted(one))});
        const std::vector<std::string> lines = LinesOf(run.output);
        ASSERT_GE(lines.size(), 2u) << run.output;
        EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
                  (std::vector<std::string>{ToUtf8(one) + ": Signed, no timestamp",
                                            "1 file: 1 signed without a timestamp"}));
    }
}

// A timestamp service that does not answer: without the option the same one again, with it the
// next of the user's Timestamp Servers list; the last line says what the services did.
TEST_F(ConsoleSignTest, ADownTimestampServiceIsMendedWithAndWithoutTheOption) {
    TrustProgram(signTool_);
    WriteSetting(L"TSServers", L"http://a.example/\r\nhttp://b.example/\r\n");
    const std::string timestamp =
        "TimeStamp=http://a.example/\r\nTimeStampRFC3161=Yes\r\nTimeStampSHA256=Yes\r\n";
    const std::string sign = "sign /a /tr \"http://a.example/\" /td sha256 /fd sha1 ";
    {
        SCOPED_TRACE("without the option: the same service, which answers the second time");
        const std::wstring a = Unsigned(L"a.exe");
        Project({a}, timestamp);
        const ConsoleRun run = Run(L"sign job.vlmr", {{L"VELLUMOR_FAKE_SIGNTOOL_DOWN", L"http://a.example/"},
                                                      {L"VELLUMOR_FAKE_SIGNTOOL_DOWN_UNTIL_CALL", L"2"}});
        EXPECT_EQ(run.exitCode, 0u) << run.output << run.error;
        EXPECT_EQ(Calls(), (std::vector<std::string>{
                               Call(sign + Quoted(a)),
                               Call("timestamp /tr \"http://a.example/\" /td sha256 " + Quoted(a))}));
        EXPECT_EQ(LinesOf(run.output).back(), "1 file: 1 signed");
    }
    {
        SCOPED_TRACE("with the option: the next service");
        DeleteFileW(record_.c_str());
        const std::wstring a = Unsigned(L"a.exe");
        Project({a}, timestamp + "TimestampFallback=Yes\r\n");
        const ConsoleRun run =
            Run(L"sign job.vlmr", {{L"VELLUMOR_FAKE_SIGNTOOL_DOWN", L"http://a.example/"}});
        EXPECT_EQ(run.exitCode, 0u) << run.output << run.error;
        EXPECT_EQ(Calls(), (std::vector<std::string>{
                               Call(sign + Quoted(a)),
                               Call("timestamp /tr \"http://b.example/\" /td sha256 " + Quoted(a))}));
        EXPECT_EQ(LinesOf(run.output).back(),
                  "1 file: 1 signed; http://a.example/ did not answer; timestamped by http://b.example/");
    }
    {
        SCOPED_TRACE("a service that stays down");
        DeleteFileW(record_.c_str());
        const std::wstring a = Unsigned(L"a.exe");
        Project({a}, timestamp);
        const ConsoleRun run =
            Run(L"sign job.vlmr", {{L"VELLUMOR_FAKE_SIGNTOOL_DOWN", L"http://a.example/"}});
        EXPECT_EQ(run.exitCode, 1u);
        EXPECT_EQ(Calls().size(), 3u);
        EXPECT_EQ(LinesOf(run.output).back(),
                  "1 file: 1 signed without a timestamp; http://a.example/ did not answer");
    }
}

// SignTool's warning over its two lines, the file left as it was: a failed timestamp, so the
// click's own command runs again; the warning reaches standard error as SignTool wrote it, and
// standard output holds none of it.
TEST_F(ConsoleSignTest, SignToolsWarningOverTwoLinesIsAFailedTimestamp) {
    TrustProgram(signTool_);
    const std::wstring a = Unsigned(L"a.exe");
    Project({a}, "TimeStamp=http://a.example/\r\nTimeStampRFC3161=Yes\r\nTimeStampSHA256=Yes\r\n");
    const ConsoleRun run = Run(L"sign job.vlmr", {{L"VELLUMOR_FAKE_SIGNTOOL_EXITS", L"1"},
                                                  {L"VELLUMOR_FAKE_SIGNTOOL_ERRORS", L"warning"}});
    EXPECT_EQ(run.exitCode, 0u) << run.output << run.error;
    const std::string sign = "sign /a /tr \"http://a.example/\" /td sha256 /fd sha1 " + Quoted(a);
    EXPECT_EQ(Calls(), (std::vector<std::string>{Call(sign), Call(sign)}));
    const std::string warning =
        "SignTool Warning: Signing succeeded, but an error occurred while attempting to\r\n"
        "\ttimestamp: " +
        ToUtf8(a) + "\r\n";
    EXPECT_NE(run.error.find(warning), std::string::npos) << run.error;
    EXPECT_EQ(run.output.find("SignTool Warning"), std::string::npos) << run.output;
    EXPECT_EQ(LinesOf(run.output).back(), "1 file: 1 signed");
}

}  // namespace
}  // namespace vellumor::e2e
