// The handle owners: they close what they hold exactly once, know the "none" value of their
// kind, and hand a handle over on a move or a release.

#include "platform/win32/handles.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/win32/wide.h"
#include "test_files.h"

namespace vellumor::win32 {
namespace {

// A file opened without sharing: a second open fails for as long as the first is open.
HANDLE OpenExclusively(const Text& path) {
    // OPEN_ALWAYS creates the file when it is missing, so the first open of a test makes it and
    // later opens find it. A failure comes back as INVALID_HANDLE_VALUE, not as null.
    return CreateFileW(Wide(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

class KernelHandleTest : public ::testing::Test {
  protected:
    KernelHandleTest() {
        // The process id in the name keeps two runs at the same time off each other's file.
        path_ = test_files::TempFolder() + u"handles_test_" +
                Utf8ToText(std::to_string(GetCurrentProcessId())) + u".bin";
    }
    ~KernelHandleTest() override { DeleteFileW(Wide(path_)); }

    // Probes with an exclusive open of its own. Any failure of that open counts as "open", so
    // path_ has to be a place the test can write to. The probe is closed again at once, or the
    // next call would find the file held by it.
    bool IsOpen() {
        HANDLE probe = OpenExclusively(path_);
        if (probe == INVALID_HANDLE_VALUE) return true;
        CloseHandle(probe);
        return false;
    }

    Text path_;
};

TEST_F(KernelHandleTest, NeitherNoneValueIsValid) {
    EXPECT_FALSE(UniqueKernelHandle().valid());
    EXPECT_FALSE(UniqueKernelHandle(INVALID_HANDLE_VALUE).valid());
    EXPECT_FALSE(UniqueKernelHandle(nullptr).valid());
    EXPECT_TRUE(UniqueKernelHandle(INVALID_HANDLE_VALUE).close()) << "nothing held counts as closed";
}

TEST_F(KernelHandleTest, ClosesAtTheEndOfItsScope) {
    {
        UniqueKernelHandle file(OpenExclusively(path_));
        ASSERT_TRUE(file.valid());
        EXPECT_TRUE(IsOpen());
    }
    EXPECT_FALSE(IsOpen());
}

TEST_F(KernelHandleTest, AMoveHandsTheHandleOverAndCloseReportsSuccess) {
    UniqueKernelHandle first(OpenExclusively(path_));
    ASSERT_TRUE(first.valid());
    UniqueKernelHandle second(std::move(first));
    // Reading the moved-from owner is intended: if both still held the handle, it would be closed
    // twice.
    EXPECT_FALSE(first.valid());
    EXPECT_TRUE(second.valid());
    UniqueKernelHandle third;
    third = std::move(second);
    EXPECT_FALSE(second.valid());
    EXPECT_TRUE(IsOpen());
    EXPECT_TRUE(third.close());
    EXPECT_FALSE(third.valid());
    EXPECT_FALSE(IsOpen());
}

TEST_F(KernelHandleTest, ReleaseGivesTheHandleUpWithoutClosingIt) {
    HANDLE raw = INVALID_HANDLE_VALUE;
    {
        UniqueKernelHandle file(OpenExclusively(path_));
        raw = file.release();
        EXPECT_FALSE(file.valid());
    }
    EXPECT_TRUE(IsOpen());
    // The owner was empty when its scope ended, so closing the raw handle is now up to this test.
    CloseHandle(raw);
    EXPECT_FALSE(IsOpen());
}

TEST(MenuHandleTest, ResetDestroysTheMenuHeldAndTakesTheNewOne) {
    UniqueMenu menu(CreatePopupMenu());
    // Kept aside because get() returns the new menu after the reset; IsMenu then tells whether the
    // old one is gone.
    HMENU first = menu.get();
    ASSERT_TRUE(IsMenu(first));
    menu.reset(CreatePopupMenu());
    EXPECT_FALSE(IsMenu(first));
    EXPECT_TRUE(IsMenu(menu.get()));
}

TEST(RegistryKeyHandleTest, PutTakesTheNewKeyInPlaceOfTheOneHeld) {
    UniqueRegistryKey key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, key.put()), ERROR_SUCCESS);
    ASSERT_TRUE(key.valid());
    // This open writes through put() while the first key is still held.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel", 0, KEY_READ, key.put()), ERROR_SUCCESS);
    EXPECT_TRUE(key.valid());
    EXPECT_TRUE(key.close());
    EXPECT_FALSE(key.valid());
}

}  // namespace
}  // namespace vellumor::win32
