/*
 * Checks how a password becomes the value in a project file and back, first the Base64 step and
 * then the whole path. A typed password is protected, encoded as Base64 and put behind a prefix;
 * reading looks for the prefix and undoes the steps. A value without the prefix is a plain
 * password, and one that has it but cannot be opened is kept as it stands for the next save.
 */
#include "project/project_file_password.h"

#include <gtest/gtest.h>

#include "fakes/project_file_fakes.h"

namespace vellumor {
namespace {

TEST(Base64Test, EncodesAndDecodesTheStandardForm) {
    // One, two and three bytes over a multiple of three give two, one and no padding signs: "f" is
    // Zg==, "fo" is Zm8=, "foo" is Zm9v. The last row needs its explicit length, since it starts
    // with a NUL.
    const std::pair<std::string, Text> cases[] = {
        {"", u""},
        {"f", u"Zg=="},
        {"fo", u"Zm8="},
        {"foo", u"Zm9v"},
        {"foob", u"Zm9vYg=="},
        {"fooba", u"Zm9vYmE="},
        {"foobar", u"Zm9vYmFy"},
        {std::string("\x00\xFF\xFE\x80", 4), u"AP/+gA=="},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Base64Encode(bytes), text);
        EXPECT_EQ(Base64Decode(text), bytes);
    }
}

TEST(Base64Test, RefusesEverythingButTheExactForm) {
    // Zh== and Zm9= have the right shape but leave set bits after the last whole byte; accepting
    // them would give one byte string several spellings. The others have wrong or misplaced
    // padding, spaces, line ends or characters outside the standard alphabet.
    for (const char16_t* text : {u"Zg=", u"Zg", u"Z===", u"Zh==", u"Zm9=", u"Zm=v", u"Zm9v====", u"Zm9v\r\n",
                                 u" Zm9v", u"Zm9v-_", u"Zg==Zg==", u"Zm\u00E99"}) {
        EXPECT_FALSE(Base64Decode(text)) << TextToUtf8(text);
    }
}

TEST(PasswordTest, EmptyPasswordIsAnEmptyValue) {
    testing::FakeDataProtection protection;
    // The result is present but empty, which differs from the missing result of a failed
    // protection.
    EXPECT_EQ(ProtectPassword(u"", protection), Text());
    EXPECT_EQ(protection.protectCalls, 0);
    EXPECT_EQ(PasswordFromFileValue(u"", protection), u"");
}

TEST(PasswordTest, ProtectedFormRoundTripsAndHidesThePassword) {
    testing::FakeDataProtection protection;
    // The third password itself begins with the prefix and must be protected like any other. The
    // last is a lone surrogate, which is not valid UTF-16, so the code units have to pass through
    // unchecked.
    for (Text password : {Text(u"s3cret"), Text(u"p=ss\u00F6 \U0001F600"), Text(u"{vellumor-dpapi-1}x"),
                          Text(1, char16_t(0xDC00))}) {
        std::optional<Text> value = ProtectPassword(password, protection);
        ASSERT_TRUE(value);
        EXPECT_TRUE(value->starts_with(kProtectedPasswordPrefix));
        EXPECT_EQ(value->find(password), Text::npos);
        EXPECT_EQ(PasswordFromFileValue(*value, protection), password);
    }
}

TEST(PasswordTest, ProtectionFailureGivesNoValue) {
    testing::FakeDataProtection protection;
    protection.failProtect = true;
    EXPECT_FALSE(ProtectPassword(u"s3cret", protection));
}

TEST(PasswordTest, PlainValueFromAnEarlierWriterIsUsedUnchanged) {
    testing::FakeDataProtection protection;
    // The prefix counts only at the very start, in this exact case and with this number. Spaces
    // are not trimmed, and text that looks like Base64 is not decoded without the prefix.
    for (const char16_t* value :
         {u"hunter2", u"  spaced  ", u"c2VhbGVkOnRlcmNlcw==", u"{VELLUMOR-DPAPI-1}abc",
          u"{vellumor-dpapi-2}abc", u"x{vellumor-dpapi-1}"}) {
        EXPECT_EQ(PasswordFromFileValue(value, protection), value);
    }
}

TEST(PasswordTest, ValueThatCannotBeUnprotectedGivesAnEmptyPasswordAndIsKept) {
    testing::FakeDataProtection protection;
    Text prefix(kProtectedPasswordPrefix);
    const Text values[] = {
        prefix,                                         // nothing protected
        prefix + u"!!!!",                               // damaged text
        prefix + u"c2VhbGVkOnRlcmNlcw",                 // cut short
        prefix + Base64Encode("another user's bytes"),  // protection refuses
        prefix + Base64Encode("sealed:abc"),            // odd byte count: no UTF-16 text
    };
    // The values fail at different stages, but the caller sees the same result: an empty password
    // plus the complete value, prefix included.
    for (const Text& value : values) {
        PasswordFromFile read = ReadPasswordValue(value, protection);
        EXPECT_EQ(read.password, u"") << TextToUtf8(value);
        EXPECT_EQ(read.unreadable, value) << TextToUtf8(value);
    }
}

TEST(PasswordTest, ReadablePasswordsKeepNothing) {
    testing::FakeDataProtection protection;
    for (const Text& value : {Text(), Text(u"hunter2"), *ProtectPassword(u"s3cret", protection)}) {
        EXPECT_EQ(ReadPasswordValue(value, protection).unreadable, u"") << TextToUtf8(value);
    }
}

TEST(PasswordTest, KeptUnreadableValueIsWrittenBackUntilAPasswordIsTyped) {
    testing::FakeDataProtection protection;
    const Text kept = Text(kProtectedPasswordPrefix) + Base64Encode("another user's bytes");
    // One combination of typed password and kept value, with what PasswordFileValue should choose.
    struct Case {
        const char* name;
        Text password, unreadable;
        bool protects;  // the written value is the typed password, protected
    };
    const Case cases[] = {
        {"field left empty", u"", kept, false},
        {"password typed", u"new one", kept, true},
        {"nothing kept", u"new one", u"", true},
        {"nothing at all", u"", u"", false},
    };
    for (const Case& c : cases) {
        ProjectValues values;
        values.pfxPassword = c.password;
        values.unreadablePassword = c.unreadable;
        std::optional<Text> written = PasswordFileValue(values, protection);
        ASSERT_TRUE(written) << c.name;
        // A protected value is checked by reading it back; a kept or empty one must match
        // character for character.
        if (c.protects) {
            EXPECT_EQ(PasswordFromFileValue(*written, protection), c.password) << c.name;
        } else {
            EXPECT_EQ(*written, c.unreadable) << c.name;
        }
    }
    // Writing the kept value back needs no protection at all.
    protection.failProtect = true;
    ProjectValues values;
    values.unreadablePassword = kept;
    EXPECT_EQ(PasswordFileValue(values, protection), kept);
}

}  // namespace
}  // namespace vellumor
