#include "platform/win32/windows_data_protection.h"

#include <gtest/gtest.h>

namespace vellumor::win32 {
namespace {

TEST(WindowsDataProtectionTest, ProtectedBytesComeBack) {
    WindowsDataProtection protection;
    for (std::string plain :
         {std::string("s\0e\0c\0r\0e\0t\0", 12), std::string(1, '\xFF'), std::string(5000, 'x')}) {
        ProtectionResult sealed = protection.Protect(plain);
        ASSERT_TRUE(sealed.status.ok()) << TextToUtf8(sealed.status.reason());
        // A byte or two may turn up in any ciphertext by chance; a whole secret may not.
        if (plain.size() >= 8) {
            EXPECT_EQ(sealed.bytes.find(plain), std::string::npos);
        }
        ProtectionResult opened = protection.Unprotect(sealed.bytes);
        ASSERT_TRUE(opened.status.ok()) << TextToUtf8(opened.status.reason());
        EXPECT_EQ(opened.bytes, plain);
    }
}

TEST(WindowsDataProtectionTest, DamagedBytesAreRefused) {
    WindowsDataProtection protection;
    ProtectionResult sealed = protection.Protect("password");
    ASSERT_TRUE(sealed.status.ok());

    std::string lastFlipped = sealed.bytes;
    lastFlipped.back() ^= 0x01;
    const std::string damaged[] = {lastFlipped, sealed.bytes.substr(0, sealed.bytes.size() - 1),
                                   sealed.bytes.substr(0, 20), "not protected at all", ""};
    for (const std::string& bytes : damaged) {
        ProtectionResult opened = protection.Unprotect(bytes);
        EXPECT_FALSE(opened.status.ok()) << "case " << (&bytes - damaged);
        EXPECT_FALSE(opened.status.reason().empty());
        EXPECT_TRUE(opened.bytes.empty());
    }
}

// Some header bytes carry nothing the check covers; changing one of them may still open.
// What must never happen is a damaged blob that opens to anything but the original.
TEST(WindowsDataProtectionTest, NoSingleDamagedByteOpensToOtherBytes) {
    WindowsDataProtection protection;
    ProtectionResult sealed = protection.Protect("password");
    ASSERT_TRUE(sealed.status.ok());
    int refused = 0;
    for (size_t at = 0; at < sealed.bytes.size(); ++at) {
        std::string bytes = sealed.bytes;
        bytes[at] ^= 0x20;
        ProtectionResult opened = protection.Unprotect(bytes);
        if (opened.status.ok()) {
            EXPECT_EQ(opened.bytes, "password") << "byte " << at;
        } else {
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace vellumor::win32
