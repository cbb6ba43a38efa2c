#include "platform/win32/windows_locale_compare.h"

#include <gtest/gtest.h>

#include "platform/win32/wide.h"

namespace vellumor::win32 {
namespace {

bool LocaleEqual(const Text& a, const Text& b) {
    return CompareStringEx(LOCALE_NAME_USER_DEFAULT, NORM_IGNORECASE, Wide(a), static_cast<int>(a.size()),
                           Wide(b), static_cast<int>(b.size()), nullptr, nullptr, 0) == CSTR_EQUAL;
}

TEST(WindowsLocaleCompareTest, KeysIgnoreCase) {
    WindowsLocaleCompare compare;
    std::string key = compare.CaseInsensitiveKey(u"TimeStampRFC3161");
    EXPECT_FALSE(key.empty());
    EXPECT_EQ(compare.CaseInsensitiveKey(u"timestamprfc3161"), key);
    EXPECT_EQ(compare.CaseInsensitiveKey(u"TIMESTAMPRFC3161"), key);
    EXPECT_EQ(compare.CaseInsensitiveKey(u"\u00C9T\u00C9"), compare.CaseInsensitiveKey(u"\u00E9t\u00E9"));
}

TEST(WindowsLocaleCompareTest, DifferentKeysStayApart) {
    WindowsLocaleCompare compare;
    const Text keys[] = {u"File1", u"File2",     u"File10",          u"File01",
                         u"File",  u"TimeStamp", u"TimeStampSHA256", u"SignatureSHA256",
                         u"PFX",   u"",          u"File1 ",          u"F\u00EFle1"};
    for (const Text& a : keys) {
        for (const Text& b : keys) {
            if (&a == &b) continue;
            EXPECT_NE(compare.CaseInsensitiveKey(a), compare.CaseInsensitiveKey(b))
                << TextToUtf8(a) << " / " << TextToUtf8(b);
        }
    }
}

// The index finds a line by its key, so key equality must be exactly the equality of the
// user's locale comparison, whatever that decides for a given pair.
TEST(WindowsLocaleCompareTest, KeysAreEqualExactlyWhenTheLocaleComparesEqual) {
    WindowsLocaleCompare compare;
    const std::pair<Text, Text> pairs[] = {
        {u"SignTool", u"signtool"},
        {u"File1", u"FILE1"},
        {u"File1", u"File2"},
        {u"ProgramURL", u"Program\u00ADURL"},  // soft hyphen
        {u"ProgramURL", u"Program\u200BURL"},  // zero-width space
        {u"Strasse", u"Stra\u00DFe"},
        {u"PFX", u"\uFF30\uFF26\uFF38"},  // fullwidth letters
        {u"Password", u"Pass word"},
        {u"Password", u"PASSWORD"},
        {u"\u0130", u"i"},          // dotted capital I
        {u"\u00C5", u"A\u030A"},    // composed and decomposed
        {u"File1", u"File\u0661"},  // Arabic-Indic digit one
        {u"TimeStamp", u"Time-Stamp"},
    };
    for (const auto& [a, b] : pairs) {
        EXPECT_EQ(compare.CaseInsensitiveKey(a) == compare.CaseInsensitiveKey(b), LocaleEqual(a, b))
            << TextToUtf8(a) << " / " << TextToUtf8(b);
    }
}

TEST(WindowsLocaleCompareTest, LongTextsGetWholeKeys) {
    WindowsLocaleCompare compare;
    Text lower(3000, u'a');
    Text upper(3000, u'A');
    Text other = lower;
    other.back() = u'b';
    EXPECT_EQ(compare.CaseInsensitiveKey(lower), compare.CaseInsensitiveKey(upper));
    EXPECT_NE(compare.CaseInsensitiveKey(lower), compare.CaseInsensitiveKey(other));
}

TEST(WindowsLocaleCompareTest, AppendsAfterWhatTheBufferHolds) {
    WindowsLocaleCompare compare;
    for (const Text& text : {Text(u"File12"), Text(2000, u'q')}) {
        std::string buffer = "earlier keys";
        compare.AppendCaseInsensitiveKey(text, buffer);
        EXPECT_EQ(buffer, "earlier keys" + compare.CaseInsensitiveKey(text));
    }
}

}  // namespace
}  // namespace vellumor::win32
