#include "settings/server_list_edit.h"

#include <gtest/gtest.h>

namespace vellumor {
namespace {

using Lines = std::vector<Text>;

TEST(ServerListEditTextTest, EveryEntryEndsWithCrLf) {
    EXPECT_EQ(ServerListEditText({}), u"");
    EXPECT_EQ(ServerListEditText({u"http://a/x"}), u"http://a/x\r\n");
    EXPECT_EQ(ServerListEditText({u"http://a", u"", u" b "}), u"http://a\r\n\r\n b \r\n");
}

TEST(ServerListFromEditTextTest, TrimsOnlyTheWholeTextAndSplitsAtEveryLineEnd) {
    struct Case {
        const char* what;
        Text text;
        Lines servers;
    } cases[] = {
        {"empty box", u"", {}},
        {"only blanks and line ends", u" \r\n\t\r\n  \n", {}},
        {"as filled, last line end dropped", u"http://a\r\nhttp://b\r\n", {u"http://a", u"http://b"}},
        {"no line end after the last line", u"http://a\r\nhttp://b", {u"http://a", u"http://b"}},
        {"blank lines around go", u"\r\n\r\n  http://a\r\nhttp://b  \r\n\r\n", {u"http://a", u"http://b"}},
        {"blank line inside stays", u"http://a\r\n\r\nhttp://b", {u"http://a", u"", u"http://b"}},
        {"blank-looking inner line stays as typed",
         u"http://a\r\n  \r\nhttp://b",
         {u"http://a", u"  ", u"http://b"}},
        {"spaces at inner line ends stay", u"http://a  \r\n  http://b", {u"http://a  ", u"  http://b"}},
        {"lone CR and lone LF end lines", u"a\rb\nc\r\nd", {u"a", u"b", u"c", u"d"}},
        {"LF CR is two line ends", u"a\n\rb", {u"a", u"", u"b"}},
        {"control characters at the ends go", u"\x01\x1F a \x7F\u00A0", {u"a \x7F\u00A0"}},
        {"no-break space at the ends stays", u"\u00A0a\u00A0", {u"\u00A0a\u00A0"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ServerListFromEditText(c.text), c.servers) << c.what;
}

TEST(ServerListFromEditTextTest, OkWithoutEditingGivesTheListBackSaveItsEnds) {
    struct Case {
        Lines list, afterOk;
    } cases[] = {
        {{u"http://ts.example.net/authenticode", u"http://ts.example.net/rfc3161"},
         {u"http://ts.example.net/authenticode", u"http://ts.example.net/rfc3161"}},
        {{u"a", u"", u"b"}, {u"a", u"", u"b"}},
        {{}, {}},
        // The first line's leading and the last line's trailing blanks are the text's ends.
        {{u" a ", u" b "}, {u"a ", u" b"}},
        {{u"", u"a", u""}, {u"a"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ServerListFromEditText(ServerListEditText(c.list)), c.afterOk);
}

}  // namespace
}  // namespace vellumor
