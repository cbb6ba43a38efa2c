// SignTool run by the console program, here the stand-in printing SignTool's own texts: its
// standard output and standard error read apart, each passed on line by line to the same
// stream of this program, and each read on its own for a failed timestamp.
#include "platform/win32/console_signtool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "dispatch_until.h"
#include "fakes/console_fakes.h"
#include "fixtures/signtool_texts.h"
#include "platform/win32/wide.h"
#include "platform/win32/windows_console_output.h"
#include "signing/command_lines.h"
#include "signing/signtool_output.h"
#include "test_files.h"

namespace vellumor::win32 {
namespace {

using test_files::FromLinux;
using test_files::ReadFileBytes;
using test_files::TempFolder;
using test_files::UniqueSuffix;

// What the rule was given for each run, SignTool's two streams as the reader kept them.
struct ConsoleSignToolRead {
    std::string standardOutput;
    std::string standardError;
};
std::vector<ConsoleSignToolRead> consoleSignToolReads;

uint32_t RecordingExitCodeRule(uint32_t code, TextView commandLine, std::string_view standardOutput,
                               std::string_view standardError) {
    consoleSignToolReads.push_back({std::string(standardOutput), std::string(standardError)});
    return ExitCodeOfRun(code, commandLine, standardOutput, standardError);
}

class ConsoleSignToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        consoleSignToolReads.clear();
        work = TempFolder() + u"console signtool " + UniqueSuffix() + u"\\";
        ASSERT_TRUE(CreateDirectoryW(Wide(work), nullptr));
        signTool = work + u"signtool.exe";
        ASSERT_TRUE(
            CopyFileW(Wide(FromLinux(VELLUMOR_BUILD_DIR "/tools/fake_signtool.exe")), Wide(signTool), FALSE));
        record = work + u"record.txt";
        SetEnvironmentVariableW(L"VELLUMOR_FAKE_SIGNTOOL_RECORD", Wide(record));
        SetEnvironmentVariableW(L"VELLUMOR_FAKE_SIGNTOOL_EXITS", L"1");
        keptOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        keptError = GetStdHandle(STD_ERROR_HANDLE);
        ASSERT_TRUE(mailbox.Open());
    }

    void TearDown() override {
        SetStdHandle(STD_OUTPUT_HANDLE, keptOutput);
        SetStdHandle(STD_ERROR_HANDLE, keptError);
        SetEnvironmentVariableW(L"VELLUMOR_FAKE_SIGNTOOL_ERRORS", nullptr);
    }

    // This program's standard output and error go to these files (one file for both when the
    // names are the same) while SignTool runs.
    void PassOnTo(const Text& outputName, const Text& errorName) {
        auto open = [](const Text& path) {
            return CreateFileW(Wide(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               CREATE_ALWAYS, 0, nullptr);
        };
        outputFile = open(work + outputName);
        errorFile = outputName == errorName ? outputFile : open(work + errorName);
        ASSERT_NE(outputFile, INVALID_HANDLE_VALUE);
        ASSERT_NE(errorFile, INVALID_HANDLE_VALUE);
        SetStdHandle(STD_OUTPUT_HANDLE, outputFile);
        SetStdHandle(STD_ERROR_HANDLE, errorFile);
    }

    void ClosePassedOn() {
        SetStdHandle(STD_OUTPUT_HANDLE, keptOutput);
        SetStdHandle(STD_ERROR_HANDLE, keptError);
        if (errorFile != outputFile) CloseHandle(errorFile);
        CloseHandle(outputFile);
    }

    // Runs the stand-in with the command's words after its path, saying what `errors` names,
    // headed by `heading` (SignTool's standard output to this program's standard error when
    // `outputToError`); the exit code the console program reads, once SignTool's streams are
    // read to their end.
    std::optional<uint32_t> Run(const char* errors, std::vector<Text> heading = {},
                                bool outputToError = false) {
        SetEnvironmentVariableW(L"VELLUMOR_FAKE_SIGNTOOL_ERRORS", Wide(Utf8ToText(errors)));
        testing::FakeStopRequest stop;
        std::optional<CommandProcessor::ExitCodes> told;
        {
            // This program's streams as they are now, as the console program looks at them.
            WindowsConsoleOutput output;
            ConsoleSignTool tool(mailbox, stop, output, &RecordingExitCodeRule);
            const Text line = u"\"" + signTool + u"\" " + Text(kCommand);
            if (outputToError) tool.ToErrorStream();
            if (!heading.empty()) {
                // What is left of an earlier attempt's headings goes.
                tool.HeadRuns({{u"\"other\" sign", {u"never written"}}});
                tool.HeadRuns({{line, heading}});
            }
            const bool started = tool.StartOneAfterAnother(
                std::vector<Text>{line}, [] { ADD_FAILURE() << "no later line"; },
                [&](const CommandProcessor::ExitCodes& codes) { told = codes; }, {});
            EXPECT_TRUE(started);
            if (started) {
                EXPECT_TRUE(test_windows::DispatchUntil(
                    [&] { return told.has_value(); }, "SignTool's end to be told",
                    [&] {
                        return "the stand-in's record held \"" + ReadFileBytes(record) +
                               "\"; the exit code rule had read " +
                               std::to_string(consoleSignToolReads.size()) + " runs";
                    },
                    30000));
            }
        }
        if (!told || told->size() != 1) {
            ADD_FAILURE() << "SignTool's one exit code was not told: it was told "
                          << (told ? std::to_string(told->size()) + " exit codes" : "nothing");
            return std::nullopt;
        }
        return told->front();
    }

    std::string Warning() const {
        return signtool_texts::Filled(signtool_texts::kSignedWithoutTimestamp, {{"file", "C:\\app.exe"}});
    }

    static constexpr TextView kCommand =
        u"sign /a /tr \"http://ts.example/\" /td sha256 /fd sha256 \"C:\\app.exe\"";

    Text work;
    Text signTool;
    Text record;
    ThreadMailbox mailbox;
    HANDLE keptOutput = nullptr;
    HANDLE keptError = nullptr;
    HANDLE outputFile = INVALID_HANDLE_VALUE;
    HANDLE errorFile = INVALID_HANDLE_VALUE;
};

// The stand-in writes its output in pieces around the lines of its warning, as SignTool's full
// output buffer is written mid-line: each stream, read on its own, is what SignTool said, and
// its warning over two lines is a failed timestamp.
TEST_F(ConsoleSignToolTest, ReadsTheTwoStreamsApartAndPassesEachOnToItsOwn) {
    PassOnTo(u"output.txt", u"error.txt");
    const std::optional<uint32_t> code = Run("interleaved");
    ClosePassedOn();
    EXPECT_EQ(code, kTimestampFailedExitCode);
    const std::string output =
        "fake SignTool: call 1, exit code 1\r\nDone Adding Additional Store\r\n"
        "Number of errors: 1\r\n";
    EXPECT_EQ(ReadFileBytes(work + u"output.txt"), output);
    EXPECT_EQ(ReadFileBytes(work + u"error.txt"), Warning());
    ASSERT_EQ(consoleSignToolReads.size(), 1u);
    EXPECT_EQ(consoleSignToolReads[0].standardOutput, output);
    EXPECT_EQ(consoleSignToolReads[0].standardError, Warning());
}

// With the JSON document on standard output, SignTool's standard output is passed on to
// standard error beside its errors: what each of SignTool's streams said is still read apart,
// so its warning over two lines is still a failed timestamp.
TEST_F(ConsoleSignToolTest, ReadsTheTwoStreamsApartAlsoWhenBothGoToStandardError) {
    PassOnTo(u"output.txt", u"error.txt");
    const std::optional<uint32_t> code = Run("interleaved", {}, /*outputToError=*/true);
    ClosePassedOn();
    EXPECT_EQ(code, kTimestampFailedExitCode);
    EXPECT_EQ(ReadFileBytes(work + u"output.txt"), "");
    const std::string output =
        "fake SignTool: call 1, exit code 1\r\nDone Adding Additional Store\r\n"
        "Number of errors: 1\r\n";
    ASSERT_EQ(consoleSignToolReads.size(), 1u);
    EXPECT_EQ(consoleSignToolReads[0].standardOutput, output);
    EXPECT_EQ(consoleSignToolReads[0].standardError, Warning());
}

// The heading given for a line is written, through the program's own output, to the stream that
// SignTool's standard output goes to, before anything of SignTool's.
TEST_F(ConsoleSignToolTest, WritesARunsHeadingBeforeSignToolsOwnLines) {
    const std::vector<Text> heading = {u"[1-2/3] C:\\dist\\a.exe", u"        C:\\dist\\\u00e9t\u00e9.exe"};
    const std::string written = "[1-2/3] C:\\dist\\a.exe\r\n        C:\\dist\\\xC3\xA9t\xC3\xA9.exe\r\n";
    const std::string output =
        "fake SignTool: call 1, exit code 1\r\nDone Adding Additional Store\r\nNumber of errors: 1\r\n";
    PassOnTo(u"output.txt", u"error.txt");
    EXPECT_EQ(Run("interleaved", heading), kTimestampFailedExitCode);
    ClosePassedOn();
    EXPECT_EQ(ReadFileBytes(work + u"output.txt"), written + output);
    EXPECT_EQ(ReadFileBytes(work + u"error.txt"), Warning());

    // With SignTool's standard output on standard error (--json), the heading goes there too.
    DeleteFileW(Wide(record));
    PassOnTo(u"output 2.txt", u"error 2.txt");
    EXPECT_EQ(Run("", heading, true), 1u);
    ClosePassedOn();
    EXPECT_EQ(ReadFileBytes(work + u"output 2.txt"), "");
    const std::string error = ReadFileBytes(work + u"error 2.txt");
    EXPECT_EQ(error.rfind(written + "fake SignTool: call 1, exit code 1\r\n", 0), 0u) << error;
}

// Where this program's two streams reach one place (a build log), every line is whole: a line
// of one stream never breaks up a line of the other.
TEST_F(ConsoleSignToolTest, PassesOnWholeLinesWhereBothStreamsMeet) {
    PassOnTo(u"log.txt", u"log.txt");
    EXPECT_EQ(Run("interleaved"), kTimestampFailedExitCode);
    ClosePassedOn();
    std::vector<std::string> lines;
    for (const std::string& line : test_files::Lines(ReadFileBytes(work + u"log.txt"))) {
        if (!line.empty()) lines.push_back(line);
    }
    std::vector<std::string> expected = {
        "fake SignTool: call 1, exit code 1", "Done Adding Additional Store", "Number of errors: 1",
        "SignTool Warning: Signing succeeded, but an error occurred while attempting to",
        "\ttimestamp: C:\\app.exe"};
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
}

// SignTool's real texts: its split warning, alone or after the service's error, is a failed
// timestamp; a wrong password is not.
TEST_F(ConsoleSignToolTest, TellsAFailedTimestampBySignToolsOwnWords) {
    PassOnTo(u"output.txt", u"error.txt");
    struct Case {
        const char* errors;
        uint32_t exitCode;
    };
    const Case cases[] = {{"warning", kTimestampFailedExitCode},
                          {"kept", kTimestampFailedExitCode},
                          {"unreachable", kTimestampFailedExitCode},
                          {"password", 1},
                          {"certificate", 1}};
    for (const Case& c : cases) {
        DeleteFileW(Wide(record));
        EXPECT_EQ(Run(c.errors), c.exitCode) << c.errors;
    }
    ClosePassedOn();
}

}  // namespace
}  // namespace vellumor::win32
