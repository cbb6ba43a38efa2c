#include "platform/win32/windows_file_storage.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/win32/wide.h"
#include "test_files.h"

namespace vellumor::win32 {
namespace {

// A fresh folder of its own for every test, removed with whatever is left in it.
class WindowsFileStorageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1];
        ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
        folder_ = FromWide(temp) + u"vellumor-storage-" + Utf8ToText(std::to_string(GetCurrentProcessId())) +
                  u"-" + Utf8ToText(::testing::UnitTest::GetInstance()->current_test_info()->name()) + u"\\";
        ASSERT_TRUE(CreateDirectoryW(Wide(folder_), nullptr)) << TextToUtf8(ErrorText(GetLastError()));
    }

    void TearDown() override {
        for (const Text& name : Names()) {
            Text path = folder_ + name;
            SetFileAttributesW(Wide(path), FILE_ATTRIBUTE_NORMAL);
            if (!DeleteFileW(Wide(path))) RemoveDirectoryW(Wide(path));
        }
        RemoveDirectoryW(Wide(folder_));
    }

    // Every entry of the folder, temporary files included.
    std::set<Text> Names() const {
        std::set<Text> names;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(Wide(folder_ + u"*"), &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            Text name = FromWide(found.cFileName);
            if (name != u"." && name != u"..") names.insert(name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }

    void Put(const Text& name, const std::string& bytes) {
        ASSERT_TRUE(storage_.WriteAtomically(folder_ + name, bytes).ok());
    }

    std::string Get(const Text& name) {
        FileContent content = storage_.ReadAll(folder_ + name);
        EXPECT_TRUE(content.status.ok()) << TextToUtf8(content.status.reason());
        return content.bytes;
    }

    Text folder_;
    WindowsFileStorage storage_;
};

TEST_F(WindowsFileStorageTest, WrittenBytesReadBackExactly) {
    std::string bytes("\xEF\xBB\xBFSignTool=x\r\n\0\xFF", 17);
    Put(u"job.vlmr", bytes);
    EXPECT_EQ(Get(u"job.vlmr"), bytes);
    EXPECT_EQ(Names(), std::set<Text>{u"job.vlmr"});
}

TEST_F(WindowsFileStorageTest, EmptyAndLargeFiles) {
    Put(u"empty.vlmr", "");
    EXPECT_EQ(Get(u"empty.vlmr"), "");
    std::string large(10 * 1024 * 1024 + 3, 'x');  // a line of 10 MB
    large[12345] = '=';
    Put(u"large.vlmr", large);
    EXPECT_EQ(Get(u"large.vlmr"), large);
}

TEST_F(WindowsFileStorageTest, SaveReplacesTheWholeOldContent) {
    Put(u"job.vlmr", std::string(1000, 'o'));
    Put(u"job.vlmr", "new");
    EXPECT_EQ(Get(u"job.vlmr"), "new");
    EXPECT_EQ(Names(), std::set<Text>{u"job.vlmr"});
}

TEST_F(WindowsFileStorageTest, FileNamesOutsideTheAnsiPage) {
    Text name = u"\u65E5\u672C \u0416 \U0001F600.vlmr";
    Put(name, "x");
    EXPECT_EQ(Get(name), "x");
    EXPECT_EQ(Names(), std::set<Text>{name});
}

TEST_F(WindowsFileStorageTest, ReadOnlyTargetKeepsItsContentAndNoTemporaryFileStays) {
    Put(u"locked.vlmr", "old");
    ASSERT_TRUE(SetFileAttributesW(Wide(folder_ + u"locked.vlmr"), FILE_ATTRIBUTE_READONLY));

    Status status = storage_.WriteAtomically(folder_ + u"locked.vlmr", "new");

    EXPECT_FALSE(status.ok());
    EXPECT_FALSE(status.reason().empty());
    EXPECT_EQ(Get(u"locked.vlmr"), "old");
    EXPECT_EQ(Names(), std::set<Text>{u"locked.vlmr"});
}

TEST_F(WindowsFileStorageTest, TargetHeldOpenByAnotherKeepsItsContent) {
    Put(u"busy.vlmr", "old");
    HANDLE holder = CreateFileW(Wide(folder_ + u"busy.vlmr"), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    EXPECT_FALSE(storage_.WriteAtomically(folder_ + u"busy.vlmr", "new").ok());
    EXPECT_FALSE(storage_.ReadAll(folder_ + u"busy.vlmr").status.ok());  // locked: cannot be read either

    CloseHandle(holder);
    EXPECT_EQ(Get(u"busy.vlmr"), "old");
    EXPECT_EQ(Names(), std::set<Text>{u"busy.vlmr"});
}

TEST_F(WindowsFileStorageTest, MissingFolderFailsAndCreatesNothing) {
    Status status = storage_.WriteAtomically(folder_ + u"missing\\job.vlmr", "x");
    EXPECT_FALSE(status.ok());
    EXPECT_FALSE(status.reason().empty());
    EXPECT_TRUE(Names().empty());
}

TEST_F(WindowsFileStorageTest, FolderCannotBeWrittenOver) {
    ASSERT_TRUE(CreateDirectoryW(Wide(folder_ + u"job.vlmr"), nullptr));
    EXPECT_FALSE(storage_.WriteAtomically(folder_ + u"job.vlmr", "x").ok());
    EXPECT_EQ(Names(), std::set<Text>{u"job.vlmr"});
}

TEST_F(WindowsFileStorageTest, SavingOverAFileKeepsItsAttributes) {
    Put(u"job.vlmr", "old");
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(SetFileAttributesW(Wide(folder_ + u"job.vlmr"), kept));

    Put(u"job.vlmr", "new");

    EXPECT_EQ(Get(u"job.vlmr"), "new");
    EXPECT_EQ(GetFileAttributesW(Wide(folder_ + u"job.vlmr")) & kept, kept);
    EXPECT_EQ(Names(), std::set<Text>{u"job.vlmr"});
}

TEST_F(WindowsFileStorageTest, SavingOverAFileKeepsItsAlternateStreams) {
    Put(u"job.vlmr", "old");
    HANDLE stream = CreateFileW(Wide(folder_ + u"job.vlmr:note"), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(stream, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(stream, "kept", 4, &written, nullptr));
    CloseHandle(stream);
    if (Names().count(u"job.vlmr:note")) {
        GTEST_SKIP() << "this file system has no alternate streams: \"job.vlmr:note\" is a file of its own";
    }

    Put(u"job.vlmr", "new");

    EXPECT_EQ(Get(u"job.vlmr"), "new");
    EXPECT_EQ(Get(u"job.vlmr:note"), "kept");
}

TEST_F(WindowsFileStorageTest, ReadFailsForWhatIsNoReadableFile) {
    ASSERT_TRUE(CreateDirectoryW(Wide(folder_ + u"folder.vlmr"), nullptr));
    const Text paths[] = {folder_ + u"missing.vlmr",
                          folder_ + u"folder.vlmr",
                          folder_,
                          folder_ + u"no\\such.vlmr",
                          u"NUL",
                          u""};
    for (const Text& path : paths) {
        FileContent content = storage_.ReadAll(path);
        EXPECT_FALSE(content.status.ok()) << TextToUtf8(path);
        EXPECT_FALSE(content.status.reason().empty()) << TextToUtf8(path);
        EXPECT_TRUE(content.bytes.empty());
    }
}

// A project saved through a symbolic link. Wine 8 makes no links itself but shows those made
// on the Linux side, with the Linux ln that it can start; Windows makes them itself where the
// account may.
class LinkedProjectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        linuxRoot_ = std::string(VELLUMOR_BUILD_DIR) + "/tests/storage-links-" +
                     TextToUtf8(test_files::UniqueSuffix());
        root_ = u"Z:" + Utf8ToText(linuxRoot_) + u"\\";
        for (char16_t& unit : root_) unit = unit == u'/' ? u'\\' : unit;
        ASSERT_TRUE(CreateDirectoryW(Wide(root_), nullptr));
    }

    void TearDown() override { test_files::StartLinuxShell("rm -rf " + linuxRoot_); }

    // Makes `link` in the test folder point to `target`, a name in the same folder.
    bool MakeLink(const std::string& target, const std::string& link) {
        linux_ = RunLinuxShell("ln -s " + target + " " + link, "made");
        if (linux_) return true;
        return CreateSymbolicLinkW(Wide(root_ + Utf8ToText(link)), Wide(Utf8ToText(target)),
                                   SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    }

    bool IsLink(const std::string& name) {
        if (linux_) return RunLinuxShell("test -L " + name, "is-link-" + name);
        DWORD attributes = GetFileAttributesW(Wide(root_ + Utf8ToText(name)));
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    }

    // True when the command ran in the test folder and succeeded.
    bool RunLinuxShell(const std::string& command, const std::string& doneName) const {
        return test_files::RunLinuxShell(linuxRoot_, root_, command, doneName);
    }

    std::string linuxRoot_;
    Text root_;
    bool linux_ = false;
    WindowsFileStorage storage_;
};

TEST_F(LinkedProjectTest, SavingThroughALinkWritesItsTargetAndKeepsTheLink) {
    ASSERT_TRUE(storage_.WriteAtomically(root_ + u"real.vlmr", "old").ok());
    if (!MakeLink("real.vlmr", "link.vlmr")) GTEST_SKIP() << "no symbolic link can be made here";

    ASSERT_TRUE(storage_.WriteAtomically(root_ + u"link.vlmr", "new").ok());

    EXPECT_EQ(storage_.ReadAll(root_ + u"real.vlmr").bytes, "new");
    EXPECT_EQ(storage_.ReadAll(root_ + u"link.vlmr").bytes, "new");
    EXPECT_TRUE(IsLink("link.vlmr"));
    // Neither name is left behind as a temporary file.
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Wide(root_ + u"*.tmp"), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "left behind: " << TextToUtf8(FromWide(found.cFileName));
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

}  // namespace
}  // namespace vellumor::win32
