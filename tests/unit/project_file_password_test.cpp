#include "project/project_file_password.h"

#include <gtest/gtest.h>

#include "fakes/project_file_fakes.h"

namespace vellumor {
namespace {

TEST(Base64Test, EncodesAndDecodesTheStandardForm) {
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
    for (const char16_t* text : {u"Zg=", u"Zg", u"Z===", u"Zh==", u"Zm9=", u"Zm=v", u"Zm9v====", u"Zm9v\r\n",
                                 u" Zm9v", u"Zm9v-_", u"Zg==Zg==", u"Zm\u00E99"}) {
        EXPECT_FALSE(Base64Decode(text)) << TextToUtf8(text);
    }
}

TEST(PasswordTest, EmptyPasswordIsAnEmptyValue) {
    testing::FakeDataProtection protection;
    EXPECT_EQ(ProtectPassword(u"", protection), Text());
    EXPECT_EQ(protection.protectCalls, 0);
    EXPECT_EQ(PasswordFromFileValue(u"", protection), u"");
}

TEST(PasswordTest, ProtectedFormRoundTripsAndHidesThePassword) {
    testing::FakeDataProtection protection;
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
    for (const char16_t* value :
         {u"hunter2", u"  spaced  ", u"c2VhbGVkOnRlcmNlcw==", u"{VELLUMOR-DPAPI-1}abc",
          u"{vellumor-dpapi-2}abc", u"x{vellumor-dpapi-1}"}) {
        EXPECT_EQ(PasswordFromFileValue(value, protection), value);
    }
}

TEST(PasswordTest, ValueThatCannotBeUnprotectedGivesAnEmptyPassword) {
    testing::FakeDataProtection protection;
    Text prefix(kProtectedPasswordPrefix);
    const Text values[] = {
        prefix,                                         // nothing protected
        prefix + u"!!!!",                               // damaged text
        prefix + u"c2VhbGVkOnRlcmNlcw",                 // cut short
        prefix + Base64Encode("another user's bytes"),  // protection refuses
        prefix + Base64Encode("sealed:abc"),            // odd byte count: no UTF-16 text
    };
    for (const Text& value : values)
        EXPECT_EQ(PasswordFromFileValue(value, protection), u"") << TextToUtf8(value);
}

}  // namespace
}  // namespace vellumor
