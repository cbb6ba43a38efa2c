#include "platform/win32/windows_file_identity.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/wide.h"
#include "test_files.h"

namespace vellumor::win32 {
namespace {

using test_files::TempFolder;
using test_files::UniqueSuffix;
using test_files::WriteFileBytes;

class WindowsFileIdentityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = TempFolder() + u"identity test " + UniqueSuffix() + u"\\";
        ASSERT_TRUE(CreateDirectoryW(Wide(root), nullptr));
    }

    Text root;
    WindowsFileIdentity identity;
};

TEST_F(WindowsFileIdentityTest, Sha256OfTheWholeContent) {
    struct Case {
        const char* name;
        std::string content;
        const char16_t* sha256;
    };
    const Case cases[] = {
        {"empty", "", u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // Many pieces of the read, the last one short.
        {"a million a", std::string(1000000, 'a'),
         u"cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Text path = root + Utf8ToText(c.name) + u".exe";
        ASSERT_TRUE(WriteFileBytes(path, c.content));
        const FileDigest digest = identity.Sha256(path);
        EXPECT_TRUE(digest.status.ok()) << TextToUtf8(digest.status.reason());
        EXPECT_EQ(digest.sha256, Text(c.sha256));
    }
}

TEST_F(WindowsFileIdentityTest, WhatCannotBeReadHasNoDigestAndNoStamp) {
    for (const Text& path : {root + u"missing.exe", root}) {
        SCOPED_TRACE(TextToUtf8(path));
        const FileDigest digest = identity.Sha256(path);
        EXPECT_FALSE(digest.status.ok());
        EXPECT_FALSE(digest.status.reason().empty());
        EXPECT_TRUE(digest.sha256.empty());
        EXPECT_FALSE(identity.Stamp(path));
    }
}

TEST_F(WindowsFileIdentityTest, TheStampChangesWithEveryWriteAndOnlyThen) {
    const Text path = root + u"signtool.exe";
    ASSERT_TRUE(WriteFileBytes(path, "version 1"));
    const std::optional<FileStamp> first = identity.Stamp(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size, 9u);
    EXPECT_EQ(identity.Stamp(path), first);  // looking changes nothing
    EXPECT_TRUE(identity.Sha256(path).status.ok());
    EXPECT_EQ(identity.Stamp(path), first);  // nor does reading

    // Same size, other content: only the time of the write tells.
    Sleep(50);
    ASSERT_TRUE(WriteFileBytes(path, "version 2"));
    const std::optional<FileStamp> second = identity.Stamp(path);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->size, 9u);
    EXPECT_NE(second, first);

    // A held file is still looked at: a SignTool running from an earlier click, say.
    HANDLE held = CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(identity.Stamp(path), second);
    EXPECT_TRUE(identity.Sha256(path).status.ok());
    CloseHandle(held);
}

TEST_F(WindowsFileIdentityTest, FullPathResolvesAgainstTheCurrentFolder) {
    ASSERT_TRUE(SetCurrentDirectoryW(Wide(root)));
    EXPECT_EQ(identity.FullPath(u"tools\\..\\signtool.exe"), root + u"signtool.exe");
    EXPECT_EQ(identity.FullPath(u"tools/signtool.exe"), root + u"tools\\signtool.exe");
    EXPECT_EQ(identity.FullPath(root + u"a.exe"), root + u"a.exe");
    const Text deep = root + Text(300, u'd') + u"\\signtool.exe";  // longer than MAX_PATH
    EXPECT_EQ(identity.FullPath(deep), deep);
}

}  // namespace
}  // namespace vellumor::win32
