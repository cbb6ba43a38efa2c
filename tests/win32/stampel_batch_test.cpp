// The two batch files on their own, run by the system's cmd.exe with the switches the program
// uses, with their console output captured: SignTool run once, a failed timestamp told apart
// by the exit code, SignTool's output, the closing line, whether the window waits for a key,
// and that nothing in the current folder or the environment takes the place of what the
// batch file runs.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/text.h"
#include "fixtures/signtool_output_cases.h"
#include "platform/win32/patient_start.h"
#include "platform/win32/wide.h"
#include "signing/sign_command.h"
#include "signing/signtool_output.h"
#include "test_files.h"

namespace vellumor::win32 {
namespace {

using test_files::FromLinux;
using test_files::ReadFileBytes;
using test_files::TempFolder;
using test_files::UniqueSuffix;
using test_files::WriteFileBytes;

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

std::string JoinedLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) joined += line + "\n";
    return joined;
}

struct BatchResult {
    DWORD exitCode = 0;
    std::vector<std::string> output;  // the console's lines, blank ones left out
    std::vector<std::string> calls;   // the command lines SignTool received
};

class StampelBatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        userTemp = TempFolder();
        work = userTemp + u"batch test " + UniqueSuffix() + u"\\";
        ASSERT_TRUE(CreateDirectoryW(Wide(work), nullptr));
        signTool = work + u"sign tool.exe";
        ASSERT_TRUE(
            CopyFileW(Wide(FromLinux(VELLUMOR_BUILD_DIR "/tools/fake_signtool.exe")), Wide(signTool), FALSE));
        record = work + u"record.txt";
        SetEnvironmentVariableW(L"VELLUMOR_FAKE_SIGNTOOL_RECORD", Wide(record));
        SetEnvironmentVariableW(L"VELLUMOR_TEST_NO_PAUSE", L"1");
        SetEnvironmentVariableW(L"VELLUMOR_AFTER_TIMESTAMP_FAILURE", nullptr);
        SetEnvironmentVariableW(L"VELLUMOR_FAKE_SIGNTOOL_ERRORS", nullptr);
        SetEnvironmentVariableW(L"VELLUMOR_FAKE_SIGNTOOL_SAYS", nullptr);
        SetEnvironmentVariableW(L"VELLUMOR_FAKE_SIGNTOOL_FILE_SAID", nullptr);
        // The batch file's own TEMP folder, with characters cmd.exe reads as commands outside
        // quotes, to see that it is used safely and left empty.
        temp = work + u"temp & (x86)";
        ASSERT_TRUE(CreateDirectoryW(Wide(temp), nullptr));
        SetEnvironmentVariableW(L"TEMP", Wide(temp));
        SetEnvironmentVariableW(L"TMP", Wide(temp));
    }

    void TearDown() override {
        SetEnvironmentVariableW(L"TEMP", Wide(userTemp));
        SetEnvironmentVariableW(L"TMP", Wide(userTemp));
    }

    // Runs the batch file the way the program has cmd.exe run it, with the parameters after
    // the quoted SignTool path, in the given current folder (the test's when empty), and a
    // key ready on the input for a pause. errors: what SignTool says in each call.
    BatchResult RunBatch(const char16_t* batch, const Text& options, const std::string& exitCodes,
                         const std::string& errors = "", const Text& currentFolder = Text()) {
        SetEnvironmentVariableW(L"VELLUMOR_FAKE_SIGNTOOL_EXITS", Wide(Utf8ToText(exitCodes)));
        SetEnvironmentVariableW(L"VELLUMOR_FAKE_SIGNTOOL_ERRORS", Wide(Utf8ToText(errors)));
        // Fresh files for every run: a console helper of the previous run may still hold its
        // handles for a moment, and a reused output file would then show the old output.
        const Text run = Utf8ToText(std::to_string(++runs));
        const Text input = work + u"input " + run + u".txt";
        const Text output = work + u"output " + run + u".txt";
        EXPECT_TRUE(WriteFileBytes(input, "\r\n\r\n"));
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
        const Text batchPath = FromLinux(VELLUMOR_BUILD_DIR "/") + batch;
        const std::wstring commandLine = ToWide(
            CommandProcessorLine(batchPath, u"\"" + signTool + u"\" " + command + options + Quoted(file)));
        PROCESS_INFORMATION process{};
        // As the program starts its runs: Wine now and then refuses a start right after
        // another process ended.
        const bool started = CreateProcessPatiently([&] {
            std::wstring writable = commandLine;
            return CreateProcessW(Wide(SystemFolder() + u"\\cmd.exe"), writable.data(), nullptr, nullptr,
                                  TRUE, CREATE_NO_WINDOW, nullptr,
                                  currentFolder.empty() ? nullptr : Wide(currentFolder), &startup, &process);
        });
        if (!started) {
            ADD_FAILURE() << "cmd.exe not started: " << TextToUtf8(ErrorText(GetLastError()));
            return result;
        }
        HandleCloser thread(process.hThread);
        HandleCloser cmd(process.hProcess);
        if (WaitForSingleObject(cmd.get(), 60000) != WAIT_OBJECT_0) {
            TerminateProcess(cmd.get(), 1);
            ADD_FAILURE() << "waited 60 s for the batch file to end; it had written \""
                          << ReadFileBytes(output) << "\" and the stand-in recorded \""
                          << ReadFileBytes(record) << "\"";
        }
        GetExitCodeProcess(cmd.get(), &result.exitCode);
        result.output = TextLines(ReadFileBytes(output));
        result.calls = TextLines(ReadFileBytes(record));
        return result;
    }

    std::string Command(const Text& options) {
        return TextToUtf8(u"\"" + signTool + u"\" " + command + options + Quoted(file));
    }

    static Text Quoted(const Text& value) { return u"\"" + value + u"\""; }

    static Text SystemFolder() {
        wchar_t buffer[MAX_PATH];
        return FromWide(std::wstring_view(buffer, GetSystemDirectoryW(buffer, MAX_PATH)));
    }

    // What is left in the batch file's TEMP folder.
    std::vector<std::string> TempEntries() {
        std::vector<std::string> names;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(Wide(temp + u"\\*"), &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            const std::string name = TextToUtf8(FromWide(found.cFileName));
            if (name != "." && name != "..") names.push_back(name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }

    Text work;
    Text userTemp;
    Text temp;
    Text signTool;
    Text record;
    Text file = u"C:\\app.exe";
    Text command = u"sign /a ";  // SignTool's command and the switches before the options
    int runs = 0;
};

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

constexpr char kSigned[] = "Signed.";
constexpr char kWarnings[] = "Signed with warnings (SignTool exit code 2).";
constexpr char kFailed[] = "FAILED: SignTool exit code 1. The file was not signed.";
constexpr char kKept[] = "FAILED: SignTool exit code 1. The file was signed without a timestamp.";
constexpr char kKeepOpen[] = "Press any key to close this window.";

// SignTool runs once, whatever happens: every further attempt is the program's. A failure that
// SignTool's own output puts down to the timestamp (either of its two ways of saying so) ends
// with 3; the last line says whether the file was signed all the same.
TEST_F(StampelBatchTest, RunsSignToolOnceAndTellsAFailedTimestampByItsExitCode) {
    const Text options = u"/tr \"http://ts.example/\" /td sha1 /fd sha1 ";
    struct Case {
        std::string errors;
        std::string last;
    };
    // SignTool's own texts: its warning broken over two lines, after the service's error or
    // alone.
    const Case cases[] = {
        {"timestamp", kFailed},
        {"unreachable", kFailed},
        {"kept", kKept},
        {"warning", kKept},
    };
    for (const Case& c : cases) {
        DeleteFileW(Wide(record));
        BatchResult result = RunBatch(u"Stampel.bat", options, "1,0", c.errors);
        EXPECT_EQ(result.calls, std::vector<std::string>{Command(options)}) << c.errors;
        ASSERT_FALSE(result.output.empty());
        EXPECT_EQ(result.output.back(), c.last) << c.errors;
        EXPECT_EQ(result.exitCode, 3u) << c.errors;
    }
}

// "timestamp" adds a timestamp to a signature made before: the last line speaks of
// timestamping.
TEST_F(StampelBatchTest, TimestampCommandSaysTimestamped) {
    command = u"timestamp ";
    const Text options = u"/tr \"http://ts.example/\" /td sha256 /tp 1 ";
    struct Case {
        std::string exitCodes;
        std::string errors;
        std::string last;
        DWORD exitCode;
    };
    const Case cases[] = {
        {"0", "", "Timestamped.", 0},
        {"1", "unreachable", "FAILED: SignTool exit code 1. The file was not timestamped.", 3},
        {"2", "", "Timestamped with warnings (SignTool exit code 2).", 2},
    };
    for (const Case& c : cases) {
        DeleteFileW(Wide(record));
        BatchResult result = RunBatch(u"Stampel.bat", options, c.exitCodes, c.errors);
        EXPECT_EQ(result.calls, std::vector<std::string>{Command(options)}) << c.exitCodes;
        ASSERT_FALSE(result.output.empty());
        EXPECT_EQ(result.output.back(), c.last);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.exitCodes;
    }
}

// Only a failure that SignTool itself puts down to the timestamp, of a command that asked for
// one with the switch (not a quoted value that happens to read /t), ends with 3: the program
// tries nothing again after a wrong password or PIN, which could lock a hardware token.
TEST_F(StampelBatchTest, OnlyAFailedTimestampEndsWithThree) {
    struct Case {
        Text options;
        std::string exitCodes;
        std::string errors;
        std::string last;
        DWORD exitCode;
    };
    const Case cases[] = {
        {u"/t \"http://ts.example/\" /fd sha1 ", "1", "password", kFailed, 1},
        {u"/tr \"http://ts.example/\" /td sha256 /fd sha256 ", "1", "", kFailed, 1},
        {u"/fd sha256 ", "1", "timestamp", kFailed, 1},
        {u"/d \"/t\" /fd sha256 ", "1", "timestamp", kFailed, 1},
        {u"/p \"/tr\" /d \"/TR\" /du \"/t\" /fd sha256 ", "1", "unreachable", kFailed, 1},
        {u"/d \"title with /t in it\" /fd sha256 ", "1", "timestamp", kFailed, 1},
        {u"/tr \"http://ts.example/\" /td sha256 /fd sha256 ", "2", "timestamp", kWarnings, 2},
        {u"/t \"http://ts.example/\" /fd sha1 ", "5", "timestamp",
         "FAILED: SignTool exit code 5. The file was not signed.", 5},
        {u"/tr \"http://ts.example/\" /td sha256 /fd sha256 ", "1", "certificate", kFailed, 1},
    };
    // A file name that speaks of timestamps, in SignTool's error line after a certificate that
    // may not sign.
    file = u"C:\\SignTool Error\\An error occurred while attempting to timestamp.exe";
    for (const Case& c : cases) {
        DeleteFileW(Wide(record));
        BatchResult result = RunBatch(u"Stampel.bat", c.options, c.exitCodes, c.errors);
        EXPECT_EQ(result.calls, std::vector<std::string>{Command(c.options)}) << TextToUtf8(c.options);
        ASSERT_FALSE(result.output.empty());
        EXPECT_EQ(result.output.back(), c.last);
        EXPECT_EQ(result.exitCode, c.exitCode) << TextToUtf8(c.options);
    }
}

// Several files in one run: SignTool's output names each one; the last line does not guess.
TEST_F(StampelBatchTest, SeveralFilesInOneRunPointToSignToolsOutput) {
    const Text options = u"/tr \"http://ts.example/\" /td sha256 /as /fd sha256 \"C:\\first.exe\" ";
    BatchResult result = RunBatch(u"Stampel.bat", options, "1", "kept");
    EXPECT_EQ(result.calls, std::vector<std::string>{Command(options)});
    ASSERT_FALSE(result.output.empty());
    EXPECT_EQ(
        result.output.back(),
        "FAILED: SignTool exit code 1. Not every file was signed; SignTool's output above names each one.");
    EXPECT_EQ(result.exitCode, 3u);
}

// SignTool's output is kept in a file of the batch file's own while it runs, shown when it
// has finished, and removed with its folder before the result.
TEST_F(StampelBatchTest, ShowsSignToolsOutputAndLeavesNoFileBehind) {
    for (const char16_t* batch : {u"Stampel.bat", u"StampelCL.bat"}) {
        DeleteFileW(Wide(record));
        BatchResult result = RunBatch(batch, u"/t \"http://ts.example/\" /fd sha1 ", "1", "password");
        EXPECT_EQ(result.calls.size(), 1u);
        for (const std::string& line : std::vector<std::string>{
                 "fake SignTool: call 1, exit code 1",
                 "SignTool Error: The specified PFX password is not correct.", std::string(kFailed)}) {
            EXPECT_TRUE(Contains(result.output, line)) << TextToUtf8(batch) << ": " << line;
        }
        EXPECT_EQ(TempEntries(), std::vector<std::string>{}) << TextToUtf8(batch);
    }
}

// A variable named like cmd.exe's dynamic one would otherwise stand in for SignTool's exit code.
TEST_F(StampelBatchTest, ErrorLevelInTheEnvironmentDoesNotHideAFailure) {
    SetEnvironmentVariableW(L"ERRORLEVEL", L"0");
    BatchResult result = RunBatch(u"Stampel.bat", u"/fd sha1 ", "1");
    SetEnvironmentVariableW(L"ERRORLEVEL", nullptr);
    ASSERT_FALSE(result.output.empty());
    EXPECT_EQ(result.output.back(), kFailed);
    EXPECT_EQ(result.exitCode, 1u);
}

// cmd.exe looks in the current folder before PATH, and the current folder may be the one a
// downloaded project came from: what is planted there under the name of a program or command
// the batch file uses never runs.
TEST_F(StampelBatchTest, ProgramsInTheCurrentFolderNeverRun) {
    const Text planted = work + u"planted\\";
    ASSERT_TRUE(CreateDirectoryW(Wide(planted), nullptr));
    const Text marker = work + u"planted ran.txt";
    const std::string script = "@echo planted>>\"" + TextToUtf8(marker) + "\"\r\n";
    for (const char16_t* name : {u"ping", u"findstr", u"find", u"timeout", u"echo", u"type", u"md", u"rd"}) {
        for (const char16_t* extension : {u".bat", u".cmd"}) {
            ASSERT_TRUE(WriteFileBytes(planted + name + extension, script));
        }
    }
    // Programs too: the stand-in records a call when one of them runs.
    for (const char16_t* name : {u"ping.exe", u"findstr.exe", u"find.exe"}) {
        ASSERT_TRUE(CopyFileW(Wide(signTool), Wide(planted + name), FALSE));
    }
    const Text options = u"/tr \"http://ts.example/\" /td sha256 /fd sha256 ";
    BatchResult result = RunBatch(u"StampelCL.bat", options, "1", "unreachable", planted);
    EXPECT_EQ(result.calls, std::vector<std::string>{Command(options)});
    EXPECT_EQ(result.exitCode, 3u);
    EXPECT_EQ(GetFileAttributesW(Wide(marker)), INVALID_FILE_ATTRIBUTES);
}

// Without the tests' switch the window waits for a key unless all went well (the verbose batch
// file always waits), and after a failed timestamp unless the program says it takes over.
TEST_F(StampelBatchTest, WindowStaysOpenUnlessSigningSucceededOrTheProgramTakesOver) {
    SetEnvironmentVariableW(L"VELLUMOR_TEST_NO_PAUSE", nullptr);
    const Text timestamp = u"/t \"http://ts.example/\" /fd sha1 /v ";
    const std::string takesOver = "Timestamping failed: Vellumor takes over from here.";
    struct Case {
        const char16_t* batch;
        Text options;
        std::string exitCodes;
        std::string errors;
        const wchar_t* afterTimestampFailure;  // the program's word; none when missing
        std::vector<std::string> ending;
    };
    const Case cases[] = {
        {u"Stampel.bat", u"/fd sha1 /v ", "0", "", nullptr, {kSigned}},
        {u"Stampel.bat", u"/fd sha1 /v ", "1", "", L"close", {kFailed, kKeepOpen}},
        {u"Stampel.bat", u"/fd sha1 /v ", "2", "", nullptr, {kWarnings, kKeepOpen}},
        {u"StampelCL.bat", u"/fd sha1 /v ", "0", "", nullptr, {kSigned, kKeepOpen}},
        {u"StampelCL.bat", u"/fd sha1 /v ", "1", "", nullptr, {kFailed, kKeepOpen}},
        {u"Stampel.bat", timestamp, "1", "timestamp", L"close", {kFailed, takesOver}},
        {u"StampelCL.bat", timestamp, "1", "timestamp", L"CLOSE", {kFailed, takesOver}},
        {u"Stampel.bat", timestamp, "1", "timestamp", L"wait", {kFailed, kKeepOpen}},
        {u"Stampel.bat", timestamp, "1", "timestamp", nullptr, {kFailed, kKeepOpen}},
        {u"Stampel.bat", timestamp, "1", "password", L"close", {kFailed, kKeepOpen}},
        // SignTool's warning alone, over its two lines: the program takes over when it says so.
        {u"Stampel.bat", timestamp, "1", "warning", L"close", {kKept, takesOver}},
        {u"StampelCL.bat", timestamp, "1", "warning", L"close", {kKept, takesOver}},
        {u"Stampel.bat", timestamp, "1", "warning", L"wait", {kKept, kKeepOpen}},
    };
    for (const Case& c : cases) {
        DeleteFileW(Wide(record));
        SetEnvironmentVariableW(L"VELLUMOR_AFTER_TIMESTAMP_FAILURE", c.afterTimestampFailure);
        BatchResult result = RunBatch(c.batch, c.options, c.exitCodes, c.errors);
        ASSERT_GE(result.output.size(), c.ending.size());
        EXPECT_EQ(std::vector<std::string>(result.output.end() - c.ending.size(), result.output.end()),
                  c.ending)
            << TextToUtf8(c.batch) << " exit " << c.exitCodes << " " << c.errors;
        EXPECT_EQ(result.calls.size(), 1u)
            << TextToUtf8(c.batch) << " ended with " << result.exitCode << " after writing:\n"
            << JoinedLines(result.output);
    }
    SetEnvironmentVariableW(L"VELLUMOR_AFTER_TIMESTAMP_FAILURE", nullptr);
}

// The batch files read SignTool's output by the console program's rule: every text of the
// rule's table (SignTool's own, the one-line forms, the edges) ends with 3 exactly when the rule
// says that the timestamp failed.
TEST_F(StampelBatchTest, ReadsSignToolsOutputByTheSameRuleAsTheConsoleProgram) {
    const Text options = u"/tr \"http://ts.example/\" /td sha256 /fd sha256 ";
    const Text says = work + u"says.txt";
    SetEnvironmentVariableW(L"VELLUMOR_FAKE_SIGNTOOL_SAYS", Wide(says));
    for (const signtool_texts::OutputCase& c : signtool_texts::OutputCases()) {
        ASSERT_TRUE(WriteFileBytes(says, c.text));
        ASSERT_EQ(SaysTimestampFailed(c.text), c.timestampFailed) << c.what;
        DeleteFileW(Wide(record));
        BatchResult result = RunBatch(u"Stampel.bat", options, "1");
        EXPECT_EQ(result.exitCode, c.timestampFailed ? 3u : 1u) << c.what << ":\n" << c.text;
        EXPECT_EQ(result.calls.size(), 1u) << c.what;
    }
    EXPECT_EQ(TempEntries(), std::vector<std::string>{});
}

// A file name in SignTool's lines, here in the continuation of its warning, is only read: what
// cmd.exe would take for a command, a variable or a block, outside quotes or read twice, does
// nothing. The name is shown as SignTool wrote it and the result is the warning's.
TEST_F(StampelBatchTest, NothingOfAFileNameInSignToolsOutputIsRunOrExpanded) {
    SetEnvironmentVariableW(L"VELLUMOR_TEST_NO_PAUSE", nullptr);
    SetEnvironmentVariableW(L"VELLUMOR_AFTER_TIMESTAMP_FAILURE", L"close");
    const Text planted = work + u"planted\\";
    ASSERT_TRUE(CreateDirectoryW(Wide(planted), nullptr));
    const Text marker = work + u"planted ran.txt";
    ASSERT_TRUE(
        WriteFileBytes(planted + u"planted.bat", "@echo planted>>\"" + TextToUtf8(marker) + "\"\r\n"));
    // Read a second time, the variable would bring in a command of its own.
    SetEnvironmentVariableW(L"PLANT", L"&planted&");
    const std::string said = "C:\\out\\100% &planted& %PLANT% !PLANT! ^&planted (x86)\\app.exe";
    SetEnvironmentVariableW(L"VELLUMOR_FAKE_SIGNTOOL_FILE_SAID", Wide(Utf8ToText(said)));
    const Text options = u"/tr \"http://ts.example/\" /td sha256 /fd sha256 ";
    for (const char16_t* batch : {u"Stampel.bat", u"StampelCL.bat"}) {
        DeleteFileW(Wide(record));
        BatchResult result = RunBatch(batch, options, "1", "kept", planted);
        EXPECT_EQ(result.exitCode, 3u) << TextToUtf8(batch);
        ASSERT_GE(result.output.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(result.output.end() - 2, result.output.end()),
                  (std::vector<std::string>{kKept, "Timestamping failed: Vellumor takes over from here."}))
            << TextToUtf8(batch);
        EXPECT_TRUE(Contains(result.output, "\ttimestamp: " + said)) << TextToUtf8(batch);
    }
    SetEnvironmentVariableW(L"PLANT", nullptr);
    SetEnvironmentVariableW(L"VELLUMOR_AFTER_TIMESTAMP_FAILURE", nullptr);
    EXPECT_EQ(GetFileAttributesW(Wide(marker)), INVALID_FILE_ATTRIBUTES) << "a planted command ran";
    EXPECT_EQ(TempEntries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vellumor::win32
