// Vellumor.com end to end: the console program run as a build script runs it (output and
// error in pipes, a console without a window), over real signed files made by the build
// (osslsigncode) and the system's verification (Wine's). Every run is watched for windows:
// the console program never creates one.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "../win32/signed_files.h"
#include "driver/driver.h"
#include "ui/control_ids.h"
#include "windowless_run.h"

namespace vellumor::e2e {
namespace {

constexpr wchar_t kApprovedPrograms[] = L"Software\\Tarnwick\\Vellumor\\Trusted Programs";

std::optional<std::wstring> ApprovedDigest(const std::wstring& path) {
    wchar_t data[128] = {};
    DWORD size = sizeof data;
    if (RegGetValueW(HKEY_CURRENT_USER, kApprovedPrograms, path.c_str(), RRF_RT_REG_SZ, nullptr, data,
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(data);
}

class ConsoleProgramTest : public ConsoleFolderTest {
  protected:
    std::wstring ProjectOf(const std::vector<std::wstring>& files, const std::string& extra = {}) {
        std::string text = "\xEF\xBB\xBF";  // UTF-8, so that every name stays whole
        for (size_t i = 0; i < files.size(); ++i) {
            text += "File" + std::to_string(i + 1) + "=" + ToUtf8(files[i]) + "\r\n";
        }
        return folder_.WriteFile(L"job.vlmr", text + extra);
    }
};

TEST_F(ConsoleProgramTest, VerifyPrintsEachFilesResultAndTheSummaryAndExitsOneWhenSomeFileIsNotSigned) {
    const std::wstring international =
        Copy(L"timestamped.exe", L"\u00e9t\u00e9 \u65e5\u672c \u043f\u0440\u043e\u0431\u0430.exe");
    const std::vector<std::wstring> files = {
        signed_files::Path(L"timestamped.exe"),
        signed_files::Path(L"signed.exe"),
        signed_files::Path(L"changed.exe"),
        signed_files::Path(L"unsigned.exe"),
        international,
        folder_.PathOf(L"gone.exe"),
    };
    ProjectOf(files);
    const ConsoleRun verified = Run(L"verify job.vlmr");
    EXPECT_EQ(verified.exitCode, 1u);
    EXPECT_EQ(verified.error, "");
    const std::vector<std::wstring> lines = WideLinesOf(verified.output);
    ASSERT_EQ(lines.size(), files.size() + 1) << verified.output;
    const wchar_t* results[] = {L"Signed", L"Signed, no timestamp", L"Changed after signing", L"Not signed",
                                L"Signed"};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(lines[i], files[i] + L": " + results[i]);
    // The system's reason follows where the window shows one.
    EXPECT_EQ(lines[5].rfind(files[5] + L": Cannot open the file (", 0), 0u) << ToUtf8(lines[5]);
    EXPECT_EQ(lines.back(),
              L"6 files: 2 signed, 1 signed without a timestamp, 1 not signed, 1 changed after signing, "
              L"1 could not be opened");
    // UTF-8 in the pipe: the name outside the ANSI code page is whole.
    EXPECT_NE(verified.output.find(ToUtf8(international)), std::string::npos);
}

// Many files, checked side by side on the checks' threads: the lines still come in the order
// of the list, each file's with its own result.
TEST_F(ConsoleProgramTest, VerifyOfManyFilesPrintsTheirLinesInTheListsOrder) {
    struct Kind {
        const wchar_t* file;
        const wchar_t* extension;
        const wchar_t* result;
    };
    const Kind kinds[] = {{L"timestamped.exe", L".exe", L"Signed"},
                          {L"unsigned.exe", L".exe", L"Not signed"},
                          {L"signed.exe", L".dll", L"Signed, no timestamp"},
                          {L"changed.exe", L".exe", L"Changed after signing"},
                          {L"text.txt", L".txt", L"Cannot be signed"}};
    std::vector<std::wstring> files;
    std::vector<std::wstring> expected;
    for (int i = 0; i < 30; ++i) {
        const Kind& kind = kinds[i % std::size(kinds)];
        files.push_back(Copy(kind.file, L"file" + std::to_wstring(i) + kind.extension));
        expected.push_back(files.back() + L": " + kind.result);
    }
    expected.push_back(
        L"30 files: 6 signed, 6 signed without a timestamp, 6 not signed, 6 changed after signing, "
        L"6 cannot be signed");
    ProjectOf(files);
    const ConsoleRun run = Run(L"verify job.vlmr");
    EXPECT_EQ(run.exitCode, 1u) << run.error;
    EXPECT_EQ(WideLinesOf(run.output), expected);
}

TEST_F(ConsoleProgramTest, VerifyExitsZeroWhenEveryFileIsSigned) {
    ProjectOf({signed_files::Path(L"timestamped.exe"), signed_files::Path(L"timestamped-authenticode.exe")});
    const ConsoleRun run = Run(L"verify job.vlmr");
    EXPECT_EQ(run.exitCode, 0u) << run.output << run.error;
    EXPECT_EQ(WideLinesOf(run.output).back(), L"2 files: 2 signed");
}

TEST_F(ConsoleProgramTest, NamedFilesAndPatternsTakeTheProjectsPlaceInNameOrder) {
    CreateDirectoryW(folder_.PathOf(L"dist").c_str(), nullptr);
    CreateDirectoryW(folder_.PathOf(L"dist\\sub.exe").c_str(), nullptr);  // a folder: never taken
    Copy(L"timestamped.exe", L"dist\\b.exe");
    Copy(L"unsigned.exe", L"dist\\A.exe");
    Copy(L"signed.exe", L"dist\\a1.exe");
    Copy(L"timestamped.exe", L"dist\\b.exe.config");
    Copy(L"timestamped.exe", L"lib.dll");
    ProjectOf({signed_files::Path(L"unsigned.exe")});

    const ConsoleRun run = Run(L"verify job.vlmr \"dist\\*.exe\" lib.dll");
    EXPECT_EQ(run.exitCode, 1u);
    const std::wstring dist = folder_.PathOf(L"dist\\");
    EXPECT_EQ(WideLinesOf(run.output), (std::vector<std::wstring>{
                                           dist + L"A.exe: Not signed",
                                           dist + L"a1.exe: Signed, no timestamp",
                                           dist + L"b.exe: Signed",
                                           folder_.PathOf(L"lib.dll") + L": Signed",
                                           L"4 files: 2 signed, 1 signed without a timestamp, 1 not signed",
                                       }));
    // Without a project, and with ? for one character.
    const ConsoleRun signedOnes = Run(L"verify dist\\b.exe dist\\a?.exe");
    EXPECT_EQ(WideLinesOf(signedOnes.output).back(), L"2 files: 1 signed, 1 signed without a timestamp");
}

TEST_F(ConsoleProgramTest, NothingIsCheckedWhenTheCommandLineOrItsFilesAreWrong) {
    ProjectOf({signed_files::Path(L"signed.exe")});
    folder_.WriteFile(L"a.exe", "MZ");
    struct Case {
        std::wstring arguments;
        std::wstring error;
    };
    const Case cases[] = {
        {L"verify a.exe dist\\*.exe", L"error: No file matches dist\\*.exe ("},
        {L"verify a.exe *.dll", L"error: No file matches *.dll"},
        {L"verify a.exe b.exe", L"error: Cannot find b.exe"},
        {L"verify other.vlmr", L"error: Error opening other.vlmr"},
        {L"verify", L"error: verify needs a project file or the files to check"},
        {L"frobnicate job.vlmr",
         L"error: Unknown command \"frobnicate\"; vellumor --help lists the commands"},
        {L"sign job.vlmr --password-env VELLUMOR_UNSET_PASSWORD",
         L"error: The environment variable VELLUMOR_UNSET_PASSWORD is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.arguments));
        const ConsoleRun run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(FromUtf8(run.error).rfind(c.error, 0), 0u) << run.error;
        EXPECT_EQ(WideLinesOf(run.error).size(), 1u) << run.error;
    }
}

TEST_F(ConsoleProgramTest, TrustApprovesAsAYesWouldAndTheWindowThenRunsThatSignTool) {
    // The stand-in SignTool that carries no signature, which Sign Files asks about.
    const std::wstring signTool = folder_.PathOf(L"tools\\signtool.exe");
    CreateDirectoryW(folder_.PathOf(L"tools").c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(ToolPath(L"fake_signtool_unsigned.exe").c_str(), signTool.c_str(), FALSE));
    ClearSettings();

    const ConsoleRun run = Run(L"trust tools\\signtool.exe");
    EXPECT_EQ(run.exitCode, 0u) << run.error;
    const std::vector<std::wstring> lines = WideLinesOf(run.output);
    ASSERT_EQ(lines.size(), 3u) << run.output;
    EXPECT_EQ(lines[0], L"Approved: " + signTool);
    EXPECT_EQ(lines[1], L"Signer: no valid signature");
    ASSERT_EQ(lines[2].rfind(L"SHA-256: ", 0), 0u);
    const std::wstring digest = lines[2].substr(9);
    EXPECT_EQ(digest.size(), 64u);
    EXPECT_EQ(ApprovedDigest(signTool), digest);

    // A signed file says who signed it.
    const ConsoleRun signedOne = Run(L"trust " + Quoted(signed_files::Path(L"signed.exe")));
    EXPECT_EQ(WideLinesOf(signedOne.output)[1], L"Signer: Vellumor Test Signer");

    // Sign Files in the window now runs that SignTool without a question.
    const std::wstring record = folder_.PathOf(L"signtool-calls.txt");
    const std::wstring file = folder_.WriteFile(L"app.exe", "MZ");
    const std::wstring project = folder_.WriteFile(
        L"trusted.vlmr", ProjectText({"SignTool=tools\\signtool.exe", "File1=" + ToUtf8(file)}));
    LaunchOptions options;
    options.arguments = Quoted(project);
    options.environment = StandInSigningEnvironment(record);
    options.workingFolder = folder_.Path();
    App app = App::Start(options);
    app.WaitForCaption(L"Vellumor 1.20 - trusted.vlmr");
    app.Click(ids::SignBtn);  // a question would stay open and fail this step
    EXPECT_EQ(CountLines(WaitForFile(record, {}, kStartTimeout)), 1u);
}

TEST_F(ConsoleProgramTest, AProjectAloneOpensTheWindowAndTheConsoleProgramReturnsAtOnce) {
    folder_.WriteFile(L"job one.vlmr", ProjectText({"ProgramTitle=Opened from the console"}));
    const ConsoleRun run = Run(L"\"job one.vlmr\"");
    EXPECT_EQ(run.exitCode, 0u) << run.error;
    EXPECT_EQ(run.output + run.error, "");

    // The window program, started beside the console program, in the same folder.
    HWND main = nullptr;
    WaitUntil([&] { return (main = FindWindowW(L"TMainForm", L"Vellumor 1.20 - job one.vlmr")) != nullptr; },
              "the main window of the project", kStartTimeout);
    DWORD processId = 0;
    GetWindowThreadProcessId(main, &processId);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    ASSERT_NE(process, nullptr);
    wchar_t image[MAX_PATH * 4] = {};
    DWORD size = MAX_PATH * 4;
    QueryFullProcessImageNameW(process, 0, image, &size);
    EXPECT_EQ(std::wstring(image, size), BuildDir() + L"\\Vellumor.exe");
    Window window(main, processId, L"main window");
    EXPECT_EQ(window.Text(ids::ProgramTitle), L"Opened from the console");

    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(process, static_cast<DWORD>(kWaitTimeout.count())),
              static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(process);
}

TEST_F(ConsoleProgramTest, HelpAndVersionAnswerOnStandardOutput) {
    for (const wchar_t* help : {L"--help", L"/?"}) {
        const ConsoleRun run = Run(help);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(run.output.rfind("Vellumor 1.20: ", 0), 0u) << run.output;
        EXPECT_NE(run.output.find(
                      "vellumor sign PROJECT [FILE...] [--exclude PATTERN]... [--password-env NAME]\r\n"),
                  std::string::npos);
        EXPECT_EQ(run.error, "");
    }
    const ConsoleRun version = Run(L"--version");
    EXPECT_EQ(version.exitCode, 0u);
    EXPECT_EQ(version.output, "Vellumor 1.20\r\n");
}

TEST_F(ConsoleProgramTest, CmdExeFindsTheConsoleProgramFirstAndWaitsForItsExitCode) {
    // "vellumor" in the program's folder: .COM comes before .EXE in PATHEXT. cmd.exe /c ends
    // with the exit code of its command, which it has waited for.
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    ConsoleLaunch launch;
    launch.program = std::wstring(system) + L"\\cmd.exe";
    launch.arguments = L"/d /c vellumor verify " + Quoted(folder_.PathOf(L"missing.exe"));
    const ConsoleRun run = RunConsoleProgram(launch);
    EXPECT_EQ(run.exitCode, 2u) << run.output << run.error;
    EXPECT_EQ(run.error, "error: Cannot find " + ToUtf8(folder_.PathOf(L"missing.exe")) + "\r\n");
}

}  // namespace
}  // namespace vellumor::e2e
