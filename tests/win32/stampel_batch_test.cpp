// The two batch files on their own, run by cmd.exe as the shell runs them, with their
// console output captured: retries of a failed timestamp, the closing line, and whether
// the window waits for a key.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/win32/wide.h"
#include "test_files.h"

namespace vellumor::win32 {
namespace {

using test_files::FromLinux;
using test_files::ReadFileBytes;
using test_files::TempFolder;

// Lines without their ends; blank lines left out.
std::vector<std::string> TextLines(const std::string& bytes) {
    std::vector<std::string> lines;
    for (const Text& line : SplitLines(Utf8ToText(bytes))) {
        if (!Trim(line).empty()) lines.push_back(TextToUtf8(line));
    }
    return lines;
}

class HandleCloser {
public:
    explicit HandleCloser(HANDLE handle) : handle_(handle) {}
    ~HandleCloser() {
        if (handle_ != INVALID_HANDLE_VALUE && handle_) CloseHandle(handle_);
    }
    HandleCloser(const HandleCloser&) = delete;
    HandleCloser& operator=(const HandleCloser&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

struct BatchResult {
    DWORD exitCode = 0;
    std::vector<std::string> output;  // the console's lines, blank ones left out
    std::vector<std::string> calls;   // the command lines SignTool received
};

class StampelBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        work = TempFolder() + u"batch test " + Utf8ToText(std::to_string(GetTickCount())) + u"\\";
        ASSERT_TRUE(CreateDirectoryW(Wide(work), nullptr));
        signTool = work + u"sign tool.exe";
        ASSERT_TRUE(
            CopyFileW(Wide(FromLinux(VELLUMOR_BUILD_DIR "/tools/fake_signtool.exe")), Wide(signTool), FALSE));
        record = work + u"record.txt";
        SetEnvironmentVariableW(L"VELLUMOR_FAKE_SIGNTOOL_RECORD", Wide(record));
        SetEnvironmentVariableW(L"VELLUMOR_TEST_RETRY_SECONDS", L"0");
        SetEnvironmentVariableW(L"VELLUMOR_TEST_NO_PAUSE", L"1");
    }

    // Runs the batch file the way ShellExecuteW has cmd.exe run it, with the parameters
    // after the quoted SignTool path, and a key ready on the input for a pause.
    BatchResult RunBatch(const char16_t* batch, const Text& options, const std::string& exitCodes) {
        SetEnvironmentVariableW(L"VELLUMOR_FAKE_SIGNTOOL_EXITS", Wide(Utf8ToText(exitCodes)));
        // Fresh files for every run: a console helper of the previous run may still hold its
        // handles for a moment, and a reused output file would then show the old output.
        const Text run = Utf8ToText(std::to_string(++runs));
        const Text input = work + u"input " + run + u".txt";
        const Text output = work + u"output " + run + u".txt";
        {
            HandleCloser file(CreateFileW(Wide(input), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
            DWORD written = 0;
            WriteFile(file.get(), "\r\n\r\n", 4, &written, nullptr);
        }
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HandleCloser in(
            CreateFileW(Wide(input), GENERIC_READ, FILE_SHARE_READ, &inheritable, OPEN_EXISTING, 0, nullptr));
        HandleCloser out(CreateFileW(Wide(output), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                                     CREATE_ALWAYS, 0, nullptr));
        BatchResult result;
        if (in.get() == INVALID_HANDLE_VALUE || out.get() == INVALID_HANDLE_VALUE) {
            ADD_FAILURE() << "the batch file's input or output cannot be opened";
            return result;
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in.get();
        startup.hStdOutput = out.get();
        startup.hStdError = out.get();
        const Text batchPath = FromLinux(VELLUMOR_SOURCE_DIR "/resources/") + batch;
        std::wstring commandLine = ToWide(u"cmd.exe /s /c \"\"" + batchPath + u"\" \"" + signTool +
                                          u"\" sign /a " + options + u"\"C:\\app.exe\"\"");
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                            nullptr, &startup, &process)) {
            ADD_FAILURE() << "cmd.exe not started: " << TextToUtf8(ErrorText(GetLastError()));
            return result;
        }
        HandleCloser thread(process.hThread);
        HandleCloser cmd(process.hProcess);
        if (WaitForSingleObject(cmd.get(), 60000) != WAIT_OBJECT_0) {
            TerminateProcess(cmd.get(), 1);
            ADD_FAILURE() << "the batch file did not end";
        }
        GetExitCodeProcess(cmd.get(), &result.exitCode);
        result.output = TextLines(ReadFileBytes(output));
        result.calls = TextLines(ReadFileBytes(record));
        return result;
    }

    std::string Command(const Text& options) {
        return TextToUtf8(u"\"" + signTool + u"\" sign /a " + options + u"\"C:\\app.exe\"");
    }

    Text work;
    Text signTool;
    Text record;
    int runs = 0;
};

constexpr char kSigned[] = "Signed.";
constexpr char kWarnings[] = "Signed with warnings (SignTool exit code 2).";
constexpr char kFailed[] = "FAILED: SignTool exit code 1. The file was not signed.";
constexpr char kKeepOpen[] = "Press any key to close this window.";

TEST_F(StampelBatchTest, FailedTimestampIsTriedAgainAndEndsSigned) {
    const Text options = u"/tr \"http://ts.example/\" /td sha1 /fd sha1 ";
    BatchResult result = RunBatch(u"Stampel.bat", options, "1,0");
    EXPECT_EQ(result.calls, (std::vector<std::string>{Command(options), Command(options)}));
    ASSERT_FALSE(result.output.empty());
    EXPECT_EQ(result.output.back(), kSigned);
    EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(StampelBatchTest, GivesUpAfterTwoMoreAttempts) {
    const Text options = u"/t \"http://ts.example/\" /fd sha1 ";
    BatchResult result = RunBatch(u"Stampel.bat", options, "1,1,1,0");
    EXPECT_EQ(result.calls, std::vector<std::string>(3, Command(options)));
    ASSERT_FALSE(result.output.empty());
    EXPECT_EQ(result.output.back(), kFailed);
    EXPECT_EQ(result.exitCode, 1u);
}

TEST_F(StampelBatchTest, TriesOnceWhenNoTimestampIsAskedOrTheFailureIsAnother) {
    struct Case {
        Text options;
        std::string exitCodes;
        std::string last;
        DWORD exitCode;
    };
    const Case cases[] = {
        {u"/fd sha256 ", "1,0", kFailed, 1},
        {u"/d \"title with /t in it\" /fd sha256 ", "1,0", kFailed, 1},
        {u"/tr \"http://ts.example/\" /td sha256 /fd sha256 ", "2,0", kWarnings, 2},
        {u"/t \"http://ts.example/\" /fd sha1 ", "5,0",
         "FAILED: SignTool exit code 5. The file was not signed.", 5},
    };
    for (const Case& c : cases) {
        DeleteFileW(Wide(record));
        BatchResult result = RunBatch(u"Stampel.bat", c.options, c.exitCodes);
        EXPECT_EQ(result.calls, std::vector<std::string>{Command(c.options)}) << TextToUtf8(c.options);
        ASSERT_FALSE(result.output.empty());
        EXPECT_EQ(result.output.back(), c.last);
        EXPECT_EQ(result.exitCode, c.exitCode);
    }
}

// Without the tests' switch the window waits for a key unless all went well; the verbose
// batch file always waits.
TEST_F(StampelBatchTest, WindowStaysOpenWhenSigningDidNotSucceed) {
    SetEnvironmentVariableW(L"VELLUMOR_TEST_NO_PAUSE", nullptr);
    struct Case {
        const char16_t* batch;
        std::string exitCodes;
        std::vector<std::string> ending;
    };
    const Case cases[] = {
        {u"Stampel.bat", "0", {kSigned}},
        {u"Stampel.bat", "1", {kFailed, kKeepOpen}},
        {u"Stampel.bat", "2", {kWarnings, kKeepOpen}},
        {u"StampelCL.bat", "0", {kSigned, kKeepOpen}},
        {u"StampelCL.bat", "1", {kFailed, kKeepOpen}},
    };
    for (const Case& c : cases) {
        DeleteFileW(Wide(record));
        BatchResult result = RunBatch(c.batch, u"/fd sha1 /v ", c.exitCodes);
        ASSERT_GE(result.output.size(), c.ending.size());
        EXPECT_EQ(std::vector<std::string>(result.output.end() - c.ending.size(), result.output.end()),
                  c.ending)
            << TextToUtf8(c.batch) << " exit " << c.exitCodes;
        EXPECT_EQ(result.calls.size(), 1u);
    }
}

}  // namespace
}  // namespace vellumor::win32
