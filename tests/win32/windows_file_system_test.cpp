#include "platform/win32/windows_file_system.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/wide.h"
#include "test_files.h"

namespace vellumor::win32 {
namespace {

using test_files::FromLinux;
using test_files::ReadFileBytes;
using test_files::RunLinuxShell;
using test_files::StartLinuxShell;
using test_files::TempFolder;
using test_files::UniqueSuffix;

class WindowsFileSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = TempFolder() + u"fs test " + UniqueSuffix() + u"\\";
        ASSERT_TRUE(CreateDirectoryW(Wide(root), nullptr));
    }

    void MakeFile(const Text& path) {
        HANDLE file =
            CreateFileW(Wide(path), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << TextToUtf8(path);
        CloseHandle(file);
    }

    Text root;
    WindowsFileSystem fs;
};

TEST_F(WindowsFileSystemTest, FilesCountFoldersAndMissingEntriesDoNot) {
    MakeFile(root + u"app 1.exe");
    ASSERT_TRUE(CreateDirectoryW(Wide(root + u"folder.exe"), nullptr));
    EXPECT_TRUE(fs.FileExists(root + u"app 1.exe"));
    EXPECT_FALSE(fs.FileExists(root + u"folder.exe"));
    EXPECT_FALSE(fs.FileExists(root + u"folder.exe\\"));
    EXPECT_FALSE(fs.FileExists(root));
    EXPECT_FALSE(fs.FileExists(root + u"missing.exe"));
    EXPECT_FALSE(fs.FileExists(root + u"missing\\app 1.exe"));
    EXPECT_FALSE(fs.FileExists(u""));
    EXPECT_FALSE(fs.FileExists(root + u"app\" 1.exe"));  // no name holds a double quote
}

TEST_F(WindowsFileSystemTest, FileHeldOpenWithoutSharingStillCounts) {
    const Text path = root + u"busy.pfx";
    MakeFile(path);
    HANDLE held =
        CreateFileW(Wide(path), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fs.FileExists(path));
    CloseHandle(held);
}

// Links made with the system's own call; where it cannot make them (Wine 8) the test says
// so instead of passing silently.
TEST_F(WindowsFileSystemTest, LinksCountOnlyWhenTheyLeadToAReadableFile) {
    MakeFile(root + u"target.exe");
    ASSERT_TRUE(CreateDirectoryW(Wide(root + u"target folder"), nullptr));
    const DWORD unprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    if (!CreateSymbolicLinkW(Wide(root + u"file link.exe"), Wide(root + u"target.exe"), unprivileged)) {
        GTEST_SKIP() << "cannot create symbolic links here: " << TextToUtf8(ErrorText(GetLastError()));
    }
    const DWORD attributes = GetFileAttributesW(Wide(root + u"file link.exe"));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "CreateSymbolicLinkW answers success but makes no link here";
    ASSERT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    ASSERT_TRUE(CreateSymbolicLinkW(Wide(root + u"broken link.exe"), Wide(root + u"gone.exe"), unprivileged));
    ASSERT_TRUE(CreateSymbolicLinkW(Wide(root + u"folder link"), Wide(root + u"target folder"),
                                    SYMBOLIC_LINK_FLAG_DIRECTORY | unprivileged));
    EXPECT_TRUE(fs.FileExists(root + u"file link.exe"));
    EXPECT_FALSE(fs.FileExists(root + u"broken link.exe"));
    EXPECT_FALSE(fs.FileExists(root + u"folder link"));

    HANDLE held = CreateFileW(Wide(root + u"target.exe"), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fs.FileExists(root + u"file link.exe"));
    CloseHandle(held);
}

TEST(WindowsFileSystemFolderTest, ExecutableFolderHoldsThisProgram) {
    WindowsFileSystem fs;
    const Text folder = fs.ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), u'\\');
    // Every test file of tests/win32 is linked into this one program.
    EXPECT_TRUE(fs.FileExists(folder + u"win32_tests.exe")) << TextToUtf8(folder);
}

// A folder path longer than MAX_PATH: the answer must come whole, not cut at 260. Wine
// cannot start a program from so deep a folder, but it can load one as a module.
TEST(WindowsFileSystemFolderTest, ModuleFolderBeyondMaxPath) {
    Text folder = u"\\\\?\\" + TempFolder();
    for (int i = 0; folder.size() < 400; ++i) {
        folder += u"a rather long folder name to pass the old limit of paths " +
                  Utf8ToText(std::to_string(i)) + u"\\";
        ASSERT_TRUE(CreateDirectoryW(Wide(folder), nullptr)) << TextToUtf8(ErrorText(GetLastError()));
    }
    wchar_t self[MAX_PATH];
    ASSERT_LT(GetModuleFileNameW(nullptr, self, MAX_PATH), static_cast<DWORD>(MAX_PATH));
    const Text copy = folder + u"copy.exe";
    ASSERT_TRUE(CopyFileW(self, Wide(copy), FALSE)) << TextToUtf8(ErrorText(GetLastError()));
    HMODULE module = LoadLibraryW(Wide(copy));
    ASSERT_NE(module, nullptr) << TextToUtf8(ErrorText(GetLastError()));
    const Text reported = WindowsFileSystem::ModuleFolder(module);
    FreeLibrary(module);
    // The system may answer with or without the \\?\ prefix; the rest must be whole.
    EXPECT_TRUE(reported == folder || reported == folder.substr(4)) << TextToUtf8(reported);
    EXPECT_GT(reported.size(), static_cast<size_t>(MAX_PATH));
}

// Wine 8 cannot make links itself (CreateSymbolicLinkW answers success and makes nothing),
// but it shows links made on the Linux side: those made here with the Linux ln, which Wine
// can start, under the build folder whose Linux path the test knows.
class LinuxLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        linuxRoot = std::string(VELLUMOR_BUILD_DIR) + "/tests/links-" + TextToUtf8(UniqueSuffix());
        root = u"Z:" + Utf8ToText(linuxRoot);
        for (char16_t& unit : root) unit = unit == u'/' ? u'\\' : unit;
        root += u"\\";
        ASSERT_TRUE(CreateDirectoryW(Wide(root), nullptr));
    }

    void TearDown() override { StartLinuxShell("rm -rf " + linuxRoot); }

    std::string linuxRoot;
    Text root;
    WindowsFileSystem fs;
};

TEST_F(LinuxLinkTest, FileLinkCountsBrokenAndFolderLinksDoNot) {
    HANDLE file = CreateFileW(Wide(root + u"target.exe"), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    ASSERT_TRUE(CreateDirectoryW(Wide(root + u"folder"), nullptr));
    if (!StartLinuxShell("true")) GTEST_SKIP() << "no Linux shell to make links with";
    ASSERT_TRUE(RunLinuxShell(
        linuxRoot, root,
        "ln -s target.exe file-link.exe && ln -s gone.exe broken-link.exe && ln -s folder folder-link",
        "done"));
    ASSERT_NE(GetFileAttributesW(Wide(root + u"folder-link")), INVALID_FILE_ATTRIBUTES) << "link not made";

    EXPECT_TRUE(fs.FileExists(root + u"file-link.exe"));
    EXPECT_FALSE(fs.FileExists(root + u"broken-link.exe"));
    EXPECT_FALSE(fs.FileExists(root + u"folder-link"));

    HANDLE held = CreateFileW(Wide(root + u"target.exe"), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fs.FileExists(root + u"file-link.exe"));
    CloseHandle(held);
}

}  // namespace
}  // namespace vellumor::win32
