// The system's verdict on real signed files: programs signed at build time by osslsigncode
// with throw-away certificates (tests/signed_files/make-signed-files.sh), checked through
// Wine's wintrust and crypt32.
#include "platform/win32/windows_signature_checker.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>

#include <cstdio>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "fakes/clock_fakes.h"
#include "platform/version_resource.h"
#include "platform/win32/desktop_first_checker.h"
#include "platform/win32/local_time.h"
#include "platform/win32/wide.h"
#include "signed_files.h"
#include "signing/certificate_expiry.h"
#include "signing/signature_table.h"
#include "test_files.h"

namespace vellumor::win32 {
namespace {

using test_files::FromLinux;
using test_files::ReadFileBytes;
using test_files::TempFolder;
using test_files::UniqueSuffix;

Text SignedFile(const wchar_t* name) { return FromWide(signed_files::Path(name)); }

std::string Show(const SignatureCheck& check) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(check.code));
    std::string digests;
    for (const Text& digest : check.digests) digests += TextToUtf8(digest) + " ";
    return std::string(check.opened ? "" : "not opened, ") + code + " \"" + TextToUtf8(check.reason) +
           "\" by \"" + TextToUtf8(check.signedBy) + "\" from \"" + TextToUtf8(check.issuedBy) +
           "\" expires " + TextToUtf8(check.expires) + " timestamp \"" + TextToUtf8(check.timestampText) +
           "\" digests " + digests;
}

constexpr uint32_t kNoSignature = 0x800B0100;  // TRUST_E_NOSIGNATURE
constexpr uint32_t kBadDigest = 0x80096010;    // TRUST_E_BAD_DIGEST
constexpr uint32_t kUnknownForm = 0x800B0003;  // TRUST_E_SUBJECT_FORM_UNKNOWN
constexpr CertificateDate kSignerExpiry{2098, 12, 31};
constexpr CertificateDate kExpiredSignerExpiry{2020, 6, 30};

struct Case {
    const wchar_t* file;
    uint32_t code;
    const char16_t* signedBy;  // nullptr: no signer described
    std::optional<CertificateDate> expiry;
    std::vector<Text> digests;
    std::vector<bool> timestamped;  // each signature's, primary first
};

const Case kCases[] = {
    {L"signed.exe", 0, u"Vellumor Test Signer", kSignerExpiry, {u"SHA256"}, {false}},
    // The signer is still described when the file no longer matches its signature.
    {L"changed.exe", kBadDigest, u"Vellumor Test Signer", kSignerExpiry, {u"SHA256"}, {false}},
    {L"sha1.exe", 0, u"Vellumor Test Signer", kSignerExpiry, {u"SHA1"}, {false}},
    {L"appended.exe", 0, u"Vellumor Test Signer", kSignerExpiry, {u"SHA1", u"SHA256"}, {false, false}},
    // The timestamp of an appended signature is its own: the primary one has none.
    {L"appended-timestamped.exe",
     0,
     u"Vellumor Test Signer",
     kSignerExpiry,
     {u"SHA1", u"SHA256"},
     {false, true}},
    {L"timestamped.exe", 0, u"Vellumor Test Signer", kSignerExpiry, {u"SHA256"}, {true}},
    {L"timestamped-authenticode.exe", 0, u"Vellumor Test Signer", kSignerExpiry, {u"SHA256"}, {true}},
    // Wine does not check the signer's validity period.
    {L"expired.exe", 0, u"Vellumor Test Expired Signer", kExpiredSignerExpiry, {u"SHA256"}, {false}},
    {L"unsigned.exe", kNoSignature, nullptr, std::nullopt, {}, {}},
    {L"text.txt", kUnknownForm, nullptr, std::nullopt, {}, {}},
    {L"empty.exe", kUnknownForm, nullptr, std::nullopt, {}, {}},
};

TEST(WindowsSignatureCheckerTest, AnswersWhatTheSystemFindsInEachFile) {
    const std::string signerDer = ReadFileBytes(SignedFile(L"signer.cer"));
    ASSERT_FALSE(signerDer.empty()) << "no signed files in " << TextToUtf8(FromWide(signed_files::Folder()));
    for (const Case& c : kCases) {
        SCOPED_TRACE(TextToUtf8(FromWide(c.file)));
        const SignatureCheck check = WindowsSignatureChecker().Check(SignedFile(c.file));
        std::printf("%ls: %s\n", c.file, Show(check).c_str());
        EXPECT_TRUE(check.opened);
        EXPECT_EQ(check.code, c.code);
        EXPECT_EQ(check.reason.empty(), c.code == 0) << TextToUtf8(check.reason);
        EXPECT_EQ(check.signedBy, c.signedBy ? Text(c.signedBy) : Text());
        EXPECT_EQ(check.issuedBy, c.signedBy ? Text(u"Vellumor Test Root") : Text());
        EXPECT_EQ(check.expiryDate, c.expiry);
        EXPECT_EQ(check.expires.empty(), !c.expiry);
        EXPECT_EQ(check.digests, c.digests);
        EXPECT_EQ(check.timestamped, c.timestamped);
        // The Timestamp column's: the primary signature's.
        const bool primaryStamped = !c.timestamped.empty() && c.timestamped.front();
        EXPECT_EQ(check.timestamp.has_value(), primaryStamped);
        EXPECT_EQ(check.timestampText.empty(), !primaryStamped);
        if (c.signedBy && c.expiry == kSignerExpiry) {
            EXPECT_EQ(std::string(check.signerCertificate.begin(), check.signerCertificate.end()), signerDer);
        }
        if (!c.signedBy) {
            EXPECT_TRUE(check.signerCertificate.empty());
        }
    }
}

// The file's timestamp, in local time, is within a minute before the moment the build wrote
// the file: the service's clock at signing time.
void ExpectStampedWhenWritten(const Text& path) {
    const SignatureCheck check = WindowsSignatureChecker().Check(path);
    ASSERT_TRUE(check.timestamp);
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    ASSERT_TRUE(GetFileAttributesExW(Wide(path), GetFileExInfoStandard, &attributes));
    SYSTEMTIME written{};
    ASSERT_TRUE(FileTimeToSystemTime(&attributes.ftLastWriteTime, &written));
    SYSTEMTIME writtenLocal{};
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &written, &writtenLocal));
    SYSTEMTIME stamped{};
    stamped.wYear = static_cast<WORD>(check.timestamp->year);
    stamped.wMonth = static_cast<WORD>(check.timestamp->month);
    stamped.wDay = static_cast<WORD>(check.timestamp->day);
    stamped.wHour = static_cast<WORD>(check.timestamp->hour);
    stamped.wMinute = static_cast<WORD>(check.timestamp->minute);
    stamped.wSecond = static_cast<WORD>(check.timestamp->second);
    FILETIME stampedTime{};
    FILETIME writtenTime{};
    ASSERT_TRUE(SystemTimeToFileTime(&stamped, &stampedTime));
    ASSERT_TRUE(SystemTimeToFileTime(&writtenLocal, &writtenTime));
    const auto ticks = [](FILETIME time) {
        return (static_cast<long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    const long long seconds = (ticks(writtenTime) - ticks(stampedTime)) / 10'000'000;
    EXPECT_GE(seconds, -2) << TextToUtf8(check.timestampText);
    EXPECT_LE(seconds, 60) << TextToUtf8(check.timestampText);
    const std::string year = std::to_string(check.timestamp->year);
    EXPECT_NE(TextToUtf8(check.timestampText).find(year.substr(2)), std::string::npos)
        << TextToUtf8(check.timestampText);
}

// Reading the signatures alone finds what the whole check finds of them, for every kind of
// file, but verifies nothing: a file changed after signing reads like one that was not.
TEST(WindowsSignatureCheckerTest, ReadingTheSignaturesFindsWhatTheCheckFindsWithoutVerifying) {
    WindowsSignatureChecker checker;
    for (const Case& c : kCases) {
        const SignatureCheck checked = checker.Check(SignedFile(c.file));
        const SignatureCheck read = checker.ReadSignatures(SignedFile(c.file));
        EXPECT_TRUE(SameSignatures(read, checked)) << TextToUtf8(FromWide(c.file)) << ": " << Show(read);
        EXPECT_EQ(read.code, 0u) << TextToUtf8(FromWide(c.file));
    }
    const SignatureCheck missing = checker.ReadSignatures(SignedFile(L"no such file.exe"));
    EXPECT_FALSE(missing.opened);
    EXPECT_EQ(missing.code, static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
}

TEST(WindowsSignatureCheckerTest, TheTimestampIsTheMomentOfSigningInLocalTime) {
    for (const wchar_t* file : {L"timestamped.exe", L"timestamped-authenticode.exe"}) {
        SCOPED_TRACE(TextToUtf8(FromWide(file)));
        ExpectStampedWhenWritten(SignedFile(file));
    }
}

// A file that cannot be opened gets the system's error and nothing else.
TEST(WindowsSignatureCheckerTest, AFileThatCannotBeOpenedGetsTheSystemError) {
    const Text missing = TempFolder() + u"no such file " + UniqueSuffix() + u".exe";
    const Text locked = TempFolder() + u"locked " + UniqueSuffix() + u".exe";
    ASSERT_TRUE(CopyFileW(Wide(SignedFile(L"signed.exe")), Wide(locked), FALSE));
    HANDLE holder = CreateFileW(Wide(locked), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    struct Unopened {
        const char* name;
        Text path;
        uint32_t code;
    };
    const Unopened cases[] = {
        {"missing", missing, ERROR_FILE_NOT_FOUND},
        {"held open without sharing", locked, ERROR_SHARING_VIOLATION},
        {"a folder", TempFolder(), ERROR_ACCESS_DENIED},
    };
    for (const Unopened& c : cases) {
        SCOPED_TRACE(c.name);
        const SignatureCheck check = WindowsSignatureChecker().Check(c.path);
        std::printf("%s: %s\n", c.name, Show(check).c_str());
        EXPECT_FALSE(check.opened);
        EXPECT_EQ(check.code, c.code);
        EXPECT_FALSE(check.reason.empty());
        SignatureCheck onlyTheError;
        onlyTheError.opened = false;
        onlyTheError.code = check.code;
        onlyTheError.reason = check.reason;
        onlyTheError.checkedAt = check.checkedAt;
        EXPECT_EQ(check, onlyTheError);
    }
    CloseHandle(holder);
    DeleteFileW(Wide(locked));
}

// A file of 2 GiB that starts like a program: the system looks at it and answers, nothing
// reads it whole into memory. Made sparse, so that it costs no disk.
TEST(WindowsSignatureCheckerTest, AHugeFileGetsAnAnswer) {
    const Text huge = TempFolder() + u"huge " + UniqueSuffix() + u".exe";
    {
        HANDLE file =
            CreateFileW(Wide(huge), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, "MZ", 2, &written, nullptr);
        LARGE_INTEGER size;
        size.QuadPart = 2LL * 1024 * 1024 * 1024;
        EXPECT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file));
        CloseHandle(file);
    }
    const SignatureCheck check = WindowsSignatureChecker().Check(huge);
    std::printf("2 GiB: %s\n", Show(check).c_str());
    EXPECT_TRUE(check.opened);
    EXPECT_NE(check.code, 0u);
    EXPECT_TRUE(check.signedBy.empty());
    DeleteFileW(Wide(huge));
}

// Names beyond the ANSI code page, the extended-length form and paths longer than the
// classic limit reach the file, in the verification and in reading the signer alike.
TEST(WindowsSignatureCheckerTest, FindsTheFileByAnyFormOfItsName) {
    const Text folder = TempFolder() + u"Signatures " + UniqueSuffix() + u"\\";
    ASSERT_TRUE(CreateDirectoryW(Wide(folder), nullptr));
    const Text unicodeName = folder + u"Signé 署名 \u0416.exe";
    ASSERT_TRUE(CopyFileW(Wide(SignedFile(L"signed.exe")), Wide(unicodeName), FALSE));
    Text deep = folder;
    while (deep.size() < 300) {
        deep += u"a folder with a long name to pass the limit\\";
        ASSERT_TRUE(CreateDirectoryW(Wide(u"\\\\?\\" + deep), nullptr));
    }
    const Text longName = deep + u"signed.exe";
    ASSERT_TRUE(CopyFileW(Wide(SignedFile(L"signed.exe")), Wide(u"\\\\?\\" + longName), FALSE));

    const Text names[] = {unicodeName, u"\\\\?\\" + unicodeName, longName, u"\\\\?\\" + longName};
    // One moment for every check: the checks must differ in nothing.
    testing::FakeClock clock;
    const SignatureCheck expected = WindowsSignatureChecker(clock).Check(SignedFile(L"signed.exe"));
    ASSERT_EQ(expected.code, 0u);
    for (const Text& name : names) {
        SCOPED_TRACE(TextToUtf8(name));
        const SignatureCheck check = WindowsSignatureChecker(clock).Check(name);
        EXPECT_EQ(check, expected) << Show(check);
    }

    // A share's name form, where the system offers one for a local drive.
    const Text share = u"\\\\localhost\\" + unicodeName.substr(0, 1) + u"$" + unicodeName.substr(2);
    const SignatureCheck shared = WindowsSignatureChecker().Check(share);
    std::printf("%s: %s\n", TextToUtf8(share).c_str(), Show(shared).c_str());
}

// What names a program about to run. The stand-in SignTool names itself signtool.exe in its
// version resource; a copy of another program keeps its own name whatever it is called; a
// program without a version resource names nothing.
//
// Measured under Wine 8: crypt32 applies the Microsoft-root policy to the chain the
// verification built (it compares the root's key with Microsoft's roots) and answers
// CERT_E_UNTRUSTEDROOT for the tests' own chain, with the policy's default and with the
// application-root flag alike, and still so once the tests' root is added to the user's Root
// store, where the base policy then passes. So no file here counts as Microsoft's; a chain to
// a real Microsoft root cannot be built on this machine.
TEST(WindowsSignatureCheckerTest, TellsWhichProgramAFileIsAndWhoseRootSignedIt) {
    const Text tools = FromLinux(VELLUMOR_BUILD_DIR "/tools/");
    const Text renamed = TempFolder() + u"script host " + UniqueSuffix() + u"\\";
    ASSERT_TRUE(CreateDirectoryW(Wide(renamed), nullptr));
    ASSERT_TRUE(CopyFileW(Wide(tools + u"script_host.exe"), Wide(renamed + u"signtool.exe"), FALSE));
    struct ProgramCase {
        Text path;
        uint32_t code;
        const char16_t* signedBy;
        const char16_t* originalName;
    };
    const ProgramCase cases[] = {
        {tools + u"fake_signtool.exe", 0, u"Vellumor Test Signer", u"signtool.exe"},
        {tools + u"fake_signtool_unsigned.exe", kNoSignature, u"", u"signtool.exe"},
        {renamed + u"signtool.exe", kNoSignature, u"", u"scripthost.exe"},
        {SignedFile(L"signed.exe"), 0, u"Vellumor Test Signer", u""},
        {SignedFile(L"text.txt"), kUnknownForm, u"", u""},
    };
    // One moment for every check, so that the two checks of a file can differ in nothing.
    testing::FakeClock clock;
    WindowsSignatureChecker checker(clock);
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(TextToUtf8(c.path));
        const ProgramSignature program = checker.CheckProgram(c.path);
        std::printf("%s: %s, Microsoft root %d, original name \"%s\"\n", TextToUtf8(c.path).c_str(),
                    Show(program.signature).c_str(), program.microsoftRoot,
                    TextToUtf8(program.originalName).c_str());
        EXPECT_EQ(program.signature.code, c.code);
        EXPECT_EQ(program.signature.signedBy, c.signedBy);
        EXPECT_FALSE(program.microsoftRoot);
        EXPECT_EQ(program.originalName, c.originalName);
        // The signature as the Signatures window sees it.
        EXPECT_EQ(program.signature, checker.Check(c.path)) << Show(checker.Check(c.path));
    }

    const ProgramSignature missing = checker.CheckProgram(renamed + u"missing.exe");
    EXPECT_FALSE(missing.signature.opened);
    EXPECT_EQ(missing.signature.code, static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(missing.originalName.empty());
    DeleteFileW(Wide(renamed + u"signtool.exe"));
    RemoveDirectoryW(Wide(renamed));
}

// OriginalFilename as the system's version functions read it (the first language of the
// Translation list that names one), which takes the strings from a .mui file beside the file
// when there is one.
Text SystemOriginalName(const Text& path) {
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeExW(FILE_VER_GET_NEUTRAL, Wide(path), &unused);
    if (size == 0) return Text();
    std::vector<BYTE> resource(size);
    if (!GetFileVersionInfoExW(FILE_VER_GET_NEUTRAL, Wide(path), 0, size, resource.data())) return Text();
    struct Translation {
        WORD language;
        WORD codePage;
    };
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(resource.data(), L"\\VarFileInfo\\Translation", &value, &length) || !value)
        return Text();
    const auto* translations = static_cast<const Translation*>(value);
    for (UINT i = 0; i < length / sizeof(Translation); ++i) {
        wchar_t key[64];
        swprintf(key, std::size(key), L"\\StringFileInfo\\%04x%04x\\OriginalFilename",
                 translations[i].language, translations[i].codePage);
        void* name = nullptr;
        UINT characters = 0;
        if (VerQueryValueW(resource.data(), key, &name, &characters) && name && characters > 0) {
            const auto* text = static_cast<const wchar_t*>(name);
            return FromWide(std::wstring_view(text, wcsnlen(text, characters)));
        }
    }
    return Text();
}

// The program's own version resource, read by the program's reader from the file's bytes.
Text OwnOriginalName(const Text& path) {
    const std::string bytes = ReadFileBytes(path);
    MemoryBytes file(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    return OriginalFileNameOf(file);
}

// A .mui file beside a program may say anything: no signature of the program covers it. The
// name is read from the verified file's own resource. The .mui here is a copy of another test
// program, whose resource names another file, where the system would look for the program's
// translated strings (the user interface language's folder, en-US under Wine).
TEST(WindowsSignatureCheckerTest, TheOriginalNameIsTheVerifiedFilesOwnWhateverAMuiBesideItSays) {
    const Text tools = FromLinux(VELLUMOR_BUILD_DIR "/tools/");
    const Text folder = TempFolder() + u"translated " + UniqueSuffix() + u"\\";
    ASSERT_TRUE(CreateDirectoryW(Wide(folder), nullptr));
    ASSERT_TRUE(CreateDirectoryW(Wide(folder + u"en-US"), nullptr));
    const Text program = folder + u"fake_signtool.exe";
    const Text mui = folder + u"en-US\\fake_signtool.exe.mui";
    ASSERT_TRUE(CopyFileW(Wide(tools + u"fake_signtool.exe"), Wide(program), FALSE));
    ASSERT_TRUE(CopyFileW(Wide(tools + u"script_host.exe"), Wide(mui), FALSE));

    const ProgramSignature checked = WindowsSignatureChecker().CheckProgram(program);
    EXPECT_EQ(checked.signature.code, 0u) << Show(checked.signature);
    EXPECT_EQ(checked.originalName, u"signtool.exe");
    // What the system's version functions make of the pair here (Wine 8 reads the program's
    // own strings; Windows would take the .mui's, "scripthost.exe").
    std::printf("the system's version functions read \"%s\"\n",
                TextToUtf8(SystemOriginalName(program)).c_str());

    DeleteFileW(Wide(mui));
    DeleteFileW(Wide(program));
    RemoveDirectoryW(Wide(folder + u"en-US"));
    RemoveDirectoryW(Wide(folder));
}

// Where no .mui file is beside it, the program's reader finds the very name the system's
// version functions find: in the build's own programs (made with windres) and in every
// program of the system folder (Wine's, made by its own resource compiler).
TEST(WindowsSignatureCheckerTest, ReadsTheOriginalNameTheSystemReadsFromAFileWithoutAMui) {
    const Text tools = FromLinux(VELLUMOR_BUILD_DIR "/tools/");
    const Text build = FromLinux(VELLUMOR_BUILD_DIR "/");
    std::vector<Text> files = {tools + u"fake_signtool.exe", tools + u"fake_signtool_unsigned.exe",
                               tools + u"script_host.exe",   build + u"Vellumor.exe",
                               build + u"Vellumor.com",      SignedFile(L"signed.exe"),
                               SignedFile(L"text.txt")};
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    const Text systemFolder = FromWide(system) + u"\\";
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(Wide(systemFolder + u"*.exe"), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do {
        files.push_back(systemFolder + FromWide(found.cFileName));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    for (const wchar_t* library : {L"kernel32.dll", L"wintrust.dll", L"crypt32.dll", L"shell32.dll"})
        files.push_back(systemFolder + FromWide(library));

    size_t named = 0;
    for (const Text& file : files) {
        const Text expected = SystemOriginalName(file);
        EXPECT_EQ(OwnOriginalName(file), expected) << TextToUtf8(file);
        named += !expected.empty();
    }
    // Measured under Wine 8: 101 files, 24 named (most of Wine's programs give no original name).
    std::printf("%zu files, %zu of them named\n", files.size(), named);
    EXPECT_GE(named, 10u);
}

// One checker serves several threads at once, each with its own file.
TEST(WindowsSignatureCheckerTest, ChecksFromSeveralThreadsAtOnce) {
    WindowsSignatureChecker checker;
    std::vector<SignatureCheck> alone;
    for (const Case& c : kCases) alone.push_back(checker.Check(SignedFile(c.file)));
    std::vector<std::future<SignatureCheck>> running;
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : kCases) {
            running.push_back(std::async(
                std::launch::async, [&checker, file = SignedFile(c.file)] { return checker.Check(file); }));
        }
    }
    for (size_t i = 0; i < running.size(); ++i) {
        SignatureCheck check = running[i].get();
        // The same findings, whenever each check was made.
        check.checkedAt = alone[i % alone.size()].checkedAt;
        EXPECT_EQ(check, alone[i % alone.size()]) << i;
    }
}

// The console program's checks: the same answers, from several threads at once, and the
// program's standard error is its own again once the desktop has been asked for.
TEST(WindowsSignatureCheckerTest, TheConsolesChecksAnswerAsTheSystemsAndKeepStandardError) {
    WindowsSignatureChecker system;
    DesktopFirstChecker checker(system);
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    std::vector<std::future<SignatureCheck>> running;
    for (const Case& c : kCases) {
        running.push_back(std::async(std::launch::async,
                                     [&checker, file = SignedFile(c.file)] { return checker.Check(file); }));
    }
    // The same findings, whenever each check was made.
    auto same = [](SignatureCheck a, const SignatureCheck& b) {
        a.checkedAt = b.checkedAt;
        return a == b;
    };
    for (size_t i = 0; i < running.size(); ++i) {
        EXPECT_TRUE(same(running[i].get(), system.Check(SignedFile(kCases[i].file)))) << i;
    }
    ProgramSignature program = checker.CheckProgram(SignedFile(L"signed.exe"));
    const ProgramSignature systems = system.CheckProgram(SignedFile(L"signed.exe"));
    program.signature.checkedAt = systems.signature.checkedAt;
    EXPECT_EQ(program, systems);
    EXPECT_TRUE(same(checker.ReadSignatures(SignedFile(L"appended.exe")),
                     system.ReadSignatures(SignedFile(L"appended.exe"))));
    EXPECT_EQ(GetStdHandle(STD_ERROR_HANDLE), error);
}

// The system's certificate dialog comes up for the signer's certificate (closed here by a
// timer inside its own loop, as a person would close it) and is refused for bytes that are
// no certificate.
TEST(WindowsSignatureCheckerTest, ShowsTheSignersCertificateInTheSystemDialog) {
    const SignatureCheck check = WindowsSignatureChecker().Check(SignedFile(L"signed.exe"));
    ASSERT_FALSE(check.signerCertificate.empty());
    static HWND shown = nullptr;
    shown = nullptr;
    UINT_PTR timer = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR, DWORD) {
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM) {
                if (!IsWindowVisible(window)) return TRUE;
                shown = window;
                PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
                PostMessageW(window, WM_CLOSE, 0, 0);
                return FALSE;
            },
            0);
    });
    Status status = WindowsSignatureChecker().ShowCertificate(check.signerCertificate, nullptr);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(status.ok()) << TextToUtf8(status.reason());
    EXPECT_NE(shown, nullptr) << "no certificate window came up";

    const Status refused = WindowsSignatureChecker().ShowCertificate({0x30, 0x03, 0x02, 0x01, 0x00}, nullptr);
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(refused.reason().empty());
    std::printf("not a certificate: %s\n", TextToUtf8(refused.reason()).c_str());
}

}  // namespace
}  // namespace vellumor::win32

namespace vellumor::win32 {
namespace {

// The SHA-1 of the certificate's bytes, computed here apart from the checker's way.
Text Sha1Hex(const std::string& der) {
    BYTE hash[20];
    DWORD size = sizeof hash;
    EXPECT_TRUE(CryptHashCertificate(0, CALG_SHA1, 0, reinterpret_cast<const BYTE*>(der.data()),
                                     static_cast<DWORD>(der.size()), hash, &size));
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    Text hex;
    for (DWORD i = 0; i < size; ++i) {
        hex += kDigits[hash[i] >> 4];
        hex += kDigits[hash[i] & 0xF];
    }
    return hex;
}

TEST(WindowsSignatureCheckerTest, TellsTheSignersThumbprintItsValidityAndTheMomentsInUtc) {
    testing::FakeClock clock;
    clock.now = testing::At(2026, 5, 4, 3, 2, 1);
    const SignatureCheck check = WindowsSignatureChecker(clock).Check(SignedFile(L"signed.exe"));
    EXPECT_EQ(check.thumbprint, Sha1Hex(ReadFileBytes(SignedFile(L"signer.cer"))));
    EXPECT_EQ(check.validFrom, testing::At(2024, 1, 1, 12));
    EXPECT_EQ(check.validUntil, testing::At(2098, 12, 31, 12));
    EXPECT_EQ(check.checkedAt, clock.now);
    EXPECT_FALSE(check.timestampUtc);
    EXPECT_EQ(WindowsSignatureChecker(clock).ReadSignatures(SignedFile(L"signed.exe")).thumbprint,
              check.thumbprint);
    EXPECT_TRUE(WindowsSignatureChecker(clock).Check(SignedFile(L"unsigned.exe")).thumbprint.empty());

    // The timestamp in UTC: the moment the build signed the file, within a minute before it
    // wrote it.
    for (const wchar_t* file : {L"timestamped.exe", L"timestamped-authenticode.exe"}) {
        SCOPED_TRACE(TextToUtf8(FromWide(file)));
        const SignatureCheck stamped = WindowsSignatureChecker(clock).Check(SignedFile(file));
        ASSERT_TRUE(stamped.timestampUtc);
        WIN32_FILE_ATTRIBUTE_DATA attributes{};
        ASSERT_TRUE(GetFileAttributesExW(Wide(SignedFile(file)), GetFileExInfoStandard, &attributes));
        const auto written = UtcTimeOf(attributes.ftLastWriteTime);
        EXPECT_LE(*stamped.timestampUtc, written + std::chrono::seconds(2));
        EXPECT_GE(*stamped.timestampUtc, written - std::chrono::seconds(60));
    }
}

// What each real file comes to at a moment the test fixes: the signer's dates decide "expired"
// whatever Wine's verification says (it never looks at them), against the timestamp when there
// is one, and against the check's moment otherwise.
TEST(WindowsSignatureCheckerTest, TheResultOfEachRealFileAtAFixedMoment) {
    struct Moment {
        const wchar_t* file;
        UtcTime now;
        SignatureResult result;
    };
    const UtcTime today = testing::At(2026, 5, 4);
    const UtcTime beforeThe2020Expiry = testing::At(2020, 1, 1);
    const UtcTime afterTheSignersEnd = testing::At(2099, 1, 1);
    const Moment moments[] = {
        {L"signed.exe", today, SignatureResult::SignedNoTimestamp},
        {L"signed.exe", afterTheSignersEnd, SignatureResult::CertificateExpired},
        {L"timestamped.exe", today, SignatureResult::Signed},
        {L"timestamped.exe", afterTheSignersEnd, SignatureResult::Signed},
        {L"expired.exe", today, SignatureResult::CertificateExpired},
        {L"expired.exe", beforeThe2020Expiry, SignatureResult::SignedNoTimestamp},
        // Timestamped after its signer ended: the moment of the check does not matter.
        {L"expired-timestamped.exe", today, SignatureResult::CertificateExpired},
        {L"expired-timestamped.exe", beforeThe2020Expiry, SignatureResult::CertificateExpired},
        {L"changed.exe", today, SignatureResult::ChangedAfterSigning},
        {L"unsigned.exe", today, SignatureResult::NotSigned},
        {L"text.txt", today, SignatureResult::CannotBeSigned},
        {L"no such file.exe", today, SignatureResult::CannotOpen},
    };
    testing::FakeClock clock;
    for (const Moment& m : moments) {
        SCOPED_TRACE(TextToUtf8(FromWide(m.file)) + " at " + TextToUtf8(IsoDateTime(m.now)));
        clock.now = m.now;
        const SignatureCheck check = WindowsSignatureChecker(clock).Check(SignedFile(m.file));
        EXPECT_EQ(ResultOf(check), m.result) << Show(check);
    }
}

// The Expires column says how many days are left when the signer ends within 30 days of the
// check.
TEST(WindowsSignatureCheckerTest, TheExpiresColumnCountsTheDaysLeftOfASignerThatEndsSoon) {
    testing::FakeClock clock;
    const SignatureCheck soon = WindowsSignatureChecker(clock).Check(SignedFile(L"soon.exe"));
    ASSERT_TRUE(soon.validUntil);
    clock.now = *soon.validUntil - std::chrono::days(10) - std::chrono::hours(1);
    SignatureRow row{u"soon.exe", WindowsSignatureChecker(clock).Check(SignedFile(L"soon.exe"))};
    EXPECT_EQ(SignatureCellText(row, SignatureColumn::Expires), row.check->expires + u" (in 10 days)");
    clock.now = *soon.validUntil - std::chrono::days(31);
    row.check = WindowsSignatureChecker(clock).Check(SignedFile(L"soon.exe"));
    EXPECT_EQ(SignatureCellText(row, SignatureColumn::Expires), row.check->expires);
}

}  // namespace
}  // namespace vellumor::win32
