// Vellumor.com as a build's release gate, end to end: --json, --signer and the annotations of a
// build service, over the build's real signed files (osslsigncode, tests/signed_files/) and
// Wine's verification, with output and error in pipes as a CI runner has them.
#include <gtest/gtest.h>
#include <windows.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../win32/signed_files.h"
#include "driver/driver.h"
#include "windowless_run.h"

namespace vellumor::e2e {
namespace {

using nlohmann::json;

// Standard output must be one JSON document and nothing else: UTF-8 without a byte-order mark.
json ParsedDocument(const ConsoleRun& run) {
    EXPECT_FALSE(run.output.starts_with("\xEF\xBB\xBF"));
    EXPECT_EQ(run.output.rfind("{", 0), 0u) << run.output;
    return json::parse(run.output);  // throws, failing the test, on anything else
}

class ReleaseGateTest : public ConsoleFolderTest {
  protected:
    std::wstring Named(const std::vector<std::wstring>& files) {
        std::wstring arguments;
        for (const std::wstring& file : files) arguments += L" " + Quoted(file);
        return arguments;
    }
};

TEST_F(ReleaseGateTest, VerifyJsonIsOneDocumentWithEachRealFilesResult) {
    const std::wstring international = Copy(L"timestamped.exe", L"Pr\u00fcfung \u7f72\u540d \u0436.exe");
    struct Expected {
        std::wstring path;
        const char* result;
    };
    const Expected files[] = {
        {signed_files::Path(L"timestamped.exe"), "signed"},
        {signed_files::Path(L"signed.exe"), "signed-no-timestamp"},
        {signed_files::Path(L"unsigned.exe"), "not-signed"},
        {signed_files::Path(L"changed.exe"), "changed"},
        // Wine's verification says nothing of the signer's validity: the program's own look at
        // the dates does.
        {signed_files::Path(L"expired.exe"), "expired"},
        {signed_files::Path(L"expired-timestamped.exe"), "expired"},
        {signed_files::Path(L"text.txt"), "cannot-be-signed"},
        {folder_.PathOf(L"gone.exe"), "cannot-open"},
        {international, "signed"},
        {signed_files::Path(L"soon.exe"), "signed-no-timestamp"},
    };
    // A project's list: a file that is gone gets its line too.
    std::string project = "\xEF\xBB\xBF";  // UTF-8, so that every name stays whole
    for (size_t i = 0; i < std::size(files); ++i)
        project += "File" + std::to_string(i + 1) + "=" + ToUtf8(files[i].path) + "\r\n";
    folder_.WriteFile(L"release.vlmr", project);

    const ConsoleRun run = Run(L"verify release.vlmr --json");
    EXPECT_EQ(run.exitCode, 1u) << run.error;
    const json document = ParsedDocument(run);
    EXPECT_EQ(document["version"], 1);
    EXPECT_EQ(document["exitCode"], 1);
    ASSERT_EQ(document["files"].size(), std::size(files)) << run.output;
    for (size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(ToUtf8(files[i].path));
        EXPECT_EQ(FromUtf8(document["files"][i]["path"].get<std::string>()), files[i].path);
        EXPECT_EQ(document["files"][i]["result"], files[i].result);
    }
    const json& stamped = document["files"][0];
    EXPECT_EQ(stamped["signer"], "Vellumor Test Signer");
    EXPECT_EQ(stamped["issuer"], "Vellumor Test Root");
    EXPECT_EQ(stamped["expires"], "2098-12-31T12:00:00Z");
    EXPECT_TRUE(stamped["timestamp"].is_string());
    EXPECT_EQ(stamped["digests"], json::array({"sha256"}));
    EXPECT_EQ(stamped["thumbprint"].get<std::string>().size(), 40u);
    EXPECT_EQ(stamped["sha256"].get<std::string>().size(), 64u);
    // The same content under another name: the same digest.
    EXPECT_EQ(document["files"][8]["sha256"], stamped["sha256"]);
    EXPECT_NE(document["files"][1]["sha256"], stamped["sha256"]);
    const json& plain = document["files"][2];
    for (const char* key : {"signer", "issuer", "thumbprint", "expires", "timestamp", "reason"})
        EXPECT_TRUE(plain[key].is_null()) << key;
    EXPECT_TRUE(document["files"][7]["sha256"].is_null());
    EXPECT_TRUE(document["files"][7]["reason"].is_string());
    EXPECT_EQ(document["files"][4]["text"], "Certificate expired");
    EXPECT_EQ(document["summary"]["files"], std::size(files));
    EXPECT_EQ(document["summary"]["expired"], 2);

    // The soon-ending signer of a file without a timestamp is warned of, on standard error too.
    ASSERT_EQ(document["warnings"].size(), 1u) << run.output;
    const std::string warning = document["warnings"][0];
    EXPECT_EQ(warning.rfind(ToUtf8(signed_files::Path(L"soon.exe")) +
                                ": the certificate \"Vellumor Test Soon Signer\" expires on ",
                            0),
              0u)
        << warning;
    EXPECT_NE(run.error.find("warning: " + warning + "\r\n"), std::string::npos) << run.error;
    // The lines of a run without --json, on standard error.
    EXPECT_NE(run.error.find(ToUtf8(signed_files::Path(L"unsigned.exe")) + ": Not signed\r\n"),
              std::string::npos);
}

TEST_F(ReleaseGateTest, ASignerNamedOnTheCommandLineIsTheOnlyOneThatPasses) {
    const std::wstring stamped = signed_files::Path(L"timestamped.exe");
    const json first = ParsedDocument(Run(L"verify --json" + Named({stamped})));
    const std::string thumbprint = first["files"][0]["thumbprint"];
    std::wstring spaced;  // lower case, in groups of eight, as a person may copy it
    for (size_t i = 0; i < thumbprint.size(); ++i) {
        if (i > 0 && i % 8 == 0) spaced += L' ';
        spaced += static_cast<wchar_t>(std::tolower(static_cast<unsigned char>(thumbprint[i])));
    }
    const std::wstring ours = FromUtf8(thumbprint);
    const std::wstring theirs(40, L'E');

    const ConsoleRun right = Run(L"verify" + Named({stamped}) + L" --signer " + ours);
    EXPECT_EQ(right.exitCode, 0u) << right.output << right.error;
    const ConsoleRun spacedRun = Run(L"verify" + Named({stamped}) + L" --signer " + Quoted(spaced));
    EXPECT_EQ(spacedRun.exitCode, 0u) << spacedRun.output << spacedRun.error;

    const std::wstring soon = signed_files::Path(L"soon.exe");
    const ConsoleRun wrong = Run(L"verify" + Named({stamped, soon}) + L" --signer " + theirs + L" --json");
    EXPECT_EQ(wrong.exitCode, 1u);
    const json document = ParsedDocument(wrong);
    EXPECT_EQ(document["files"][0]["result"], "other-signer");
    EXPECT_EQ(document["files"][0]["text"], "Signed by someone else");
    EXPECT_EQ(document["files"][1]["result"], "other-signer");

    const ConsoleRun bad = Run(L"verify" + Named({stamped}) + L" --signer 12345");
    EXPECT_EQ(bad.exitCode, 2u);
    EXPECT_EQ(bad.output, "");
    EXPECT_EQ(bad.error,
              "error: --signer needs a certificate thumbprint of 40 hex digits, not \"12345\"\r\n");
}

// Under GitHub Actions and Azure Pipelines each file that fails the gate and each warning get
// the service's own line on standard output.
TEST_F(ReleaseGateTest, BuildServicesGetTheirAnnotations) {
    const std::wstring unsignedFile = Copy(L"unsigned.exe", L"a;b]c,d.exe");
    const std::wstring soon = signed_files::Path(L"soon.exe");
    const std::string path = ToUtf8(unsignedFile);
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
            text.replace(at, from.size(), to);
        return text;
    };

    const ConsoleRun github = Run(L"verify" + Named({unsignedFile, soon}), {{L"GITHUB_ACTIONS", L"true"}});
    EXPECT_EQ(github.exitCode, 1u);
    const std::vector<std::string> lines = LinesOf(github.output);
    ASSERT_GE(lines.size(), 5u) << github.output;
    EXPECT_EQ(lines[0], path + ": Not signed");
    EXPECT_EQ(lines[1], "::error file=" + replaced(replaced(path, ":", "%3A"), ",", "%2C") + "::" + path +
                            ": Not signed");
    EXPECT_EQ(lines[3].rfind("::error file=", 0), 0u) << lines[3];
    EXPECT_EQ(
        lines[4].rfind("::warning::" + ToUtf8(soon) + ": the certificate \"Vellumor Test Soon Signer\"", 0),
        0u)
        << lines[4];

    const ConsoleRun azure = Run(L"verify" + Named({unsignedFile}), {{L"TF_BUILD", L"True"}});
    EXPECT_EQ(LinesOf(azure.output),
              (std::vector<std::string>{path + ": Not signed",
                                        "##vso[task.logissue type=error;sourcepath=" +
                                            replaced(replaced(path, ";", "%3B"), "]", "%5D") + "]" + path +
                                            ": Not signed",
                                        "1 file: 1 not signed"}));

    // With --json standard output is the document's alone.
    const ConsoleRun document = Run(L"verify --json" + Named({unsignedFile}), {{L"GITHUB_ACTIONS", L"true"}});
    EXPECT_EQ(ParsedDocument(document)["exitCode"], 1);
    EXPECT_EQ(document.output.find("::error"), std::string::npos);
}

// sign --json with the stand-in SignTool: the document on standard output, SignTool's own
// output on standard error, and the warning of the PFX file's certificate that ends soon.
TEST_F(ReleaseGateTest, SignJsonKeepsSignToolsOutputOffTheDocumentAndWarnsOfTheCertificate) {
    ClearSettings();
    const std::wstring signTool = folder_.PathOf(L"signtool.exe");
    ASSERT_TRUE(CopyFileW(ToolPath(L"fake_signtool.exe").c_str(), signTool.c_str(), FALSE));
    TrustProgram(signTool);
    const std::wstring file = Copy(L"unsigned.exe", L"app.exe");
    const std::wstring pfx = Copy(L"soon.pfx", L"release.pfx");
    const std::string password = ReadFileBytes(signed_files::Path(L"soon.password")).value_or("");
    folder_.WriteFile(L"job.vlmr", ProjectText({"SignTool=" + ToUtf8(signTool), "PFX=" + ToUtf8(pfx),
                                                "File1=" + ToUtf8(file)}));
    ConsoleLaunch launch;
    launch.arguments = L"sign job.vlmr --json --password-env RELEASE_PFX_PASSWORD";
    launch.workingFolder = folder_.Path();
    launch.environment = {{L"VELLUMOR_FAKE_SIGNTOOL_RECORD", folder_.PathOf(L"record.txt")},
                          {L"VELLUMOR_FAKE_SIGNTOOL_COPIES", signed_files::Folder()},
                          {L"RELEASE_PFX_PASSWORD", FromUtf8(password)}};
    launch.timeout = Duration(90000);
    const ConsoleRun run = RunWindowless(launch);
    EXPECT_EQ(run.exitCode, 0u) << run.output << run.error;  // no timestamp was asked for
    const json document = ParsedDocument(run);
    EXPECT_NE(run.error.find("Successfully signed: "), std::string::npos) << run.error;
    const json& signedFile = document["files"][0];
    EXPECT_EQ(signedFile["result"], "signed-no-timestamp");
    EXPECT_EQ(signedFile["attempts"], 1);
    EXPECT_EQ(signedFile["sha256Before"].get<std::string>().size(), 64u);
    EXPECT_NE(signedFile["sha256Before"], signedFile["sha256"]);
    EXPECT_EQ(signedFile["signedByThisRun"], true);
    EXPECT_EQ(signedFile["leftAsItWas"], false);
    ASSERT_EQ(document["warnings"].size(), 1u) << run.output;
    EXPECT_EQ(document["warnings"][0].get<std::string>().rfind(
                  "the certificate \"Vellumor Test Soon Signer\" expires on ", 0),
              0u);
    EXPECT_EQ(run.error.rfind("warning: the certificate \"Vellumor Test Soon Signer\"", 0), 0u) << run.error;
    EXPECT_EQ(run.output.find(password), std::string::npos);
    EXPECT_EQ(run.error.find(password), std::string::npos);
}

}  // namespace
}  // namespace vellumor::e2e
