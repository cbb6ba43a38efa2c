#include <gtest/gtest.h>

#include "signing/sign_command.h"

namespace vellumor {
namespace {

ProjectValues WithSignTool(Text signTool) {
    ProjectValues values;
    values.signToolLocation = std::move(signTool);
    return values;
}

TEST(SignCommandPrefixTest, PiecesInTheirOrder) {
    struct Case {
        const char* name;
        ProjectValues values;
        Text prefix;
    };
    auto with = [](auto change) {
        ProjectValues values = WithSignTool(u"C:\\sdk\\signtool.exe");
        change(values);
        return values;
    };
    const Case cases[] = {
        {"only SignTool", with([](ProjectValues&) {}), u"\"C:\\sdk\\signtool.exe\" sign /a /fd sha1 "},
        {"PFX and password", with([](ProjectValues& v) {
             v.pfxLocation = u"C:\\c\\my.pfx";
             v.pfxPassword = u"secret";
         }),
         u"\"C:\\sdk\\signtool.exe\" sign /a /f \"C:\\c\\my.pfx\" /p \"secret\" /fd sha1 "},
        {"PFX without password", with([](ProjectValues& v) { v.pfxLocation = u"C:\\c\\my.pfx"; }),
         u"\"C:\\sdk\\signtool.exe\" sign /a /f \"C:\\c\\my.pfx\" /fd sha1 "},
        {"password the project file held unreadable is not used", with([](ProjectValues& v) {
             v.pfxLocation = u"C:\\c\\my.pfx";
             v.unreadablePassword = u"{vellumor-dpapi-1}AQAAAA==";
         }),
         u"\"C:\\sdk\\signtool.exe\" sign /a /f \"C:\\c\\my.pfx\" /fd sha1 "},
        {"password without PFX is left out", with([](ProjectValues& v) { v.pfxPassword = u"secret"; }),
         u"\"C:\\sdk\\signtool.exe\" sign /a /fd sha1 "},
        {"title", with([](ProjectValues& v) { v.programTitle = u"My Program"; }),
         u"\"C:\\sdk\\signtool.exe\" sign /a /d \"My Program\" /fd sha1 "},
        {"web URL", with([](ProjectValues& v) { v.programUrl = u"https://example.org/"; }),
         u"\"C:\\sdk\\signtool.exe\" sign /a /du \"https://example.org/\" /fd sha1 "},
        {"plain timestamp", with([](ProjectValues& v) { v.timeStampLocation = u"http://ts.example/"; }),
         u"\"C:\\sdk\\signtool.exe\" sign /a /t \"http://ts.example/\" /fd sha1 "},
        {"RFC 3161 timestamp, SHA-1 digest", with([](ProjectValues& v) {
             v.timeStampLocation = u"http://ts.example/";
             v.rfc3161 = true;
         }),
         u"\"C:\\sdk\\signtool.exe\" sign /a /tr \"http://ts.example/\" /td sha1 /fd sha1 "},
        {"RFC 3161 timestamp, SHA-256 digest", with([](ProjectValues& v) {
             v.timeStampLocation = u"http://ts.example/";
             v.rfc3161 = true;
             v.timeStampSha256 = true;
         }),
         u"\"C:\\sdk\\signtool.exe\" sign /a /tr \"http://ts.example/\" /td sha256 /fd sha1 "},
        {"timestamp options without a URL add nothing", with([](ProjectValues& v) {
             v.timeStampLocation = u" \t ";
             v.rfc3161 = true;
             v.timeStampSha256 = true;
         }),
         u"\"C:\\sdk\\signtool.exe\" sign /a /fd sha1 "},
        {"appended", with([](ProjectValues& v) { v.sigPlace = SignaturePlacement::Appended; }),
         u"\"C:\\sdk\\signtool.exe\" sign /a /as /fd sha1 "},
        {"SHA256 hash", with([](ProjectValues& v) { v.sigHash = SignatureHash::Sha256; }),
         u"\"C:\\sdk\\signtool.exe\" sign /a /fd sha256 "},
        {"verbose", with([](ProjectValues& v) { v.resultMsg = ResultMessage::Verbose; }),
         u"\"C:\\sdk\\signtool.exe\" sign /a /fd sha1 /v "},
        {"everything", with([](ProjectValues& v) {
             v.pfxLocation = u"P";
             v.pfxPassword = u"W";
             v.programTitle = u"D";
             v.programUrl = u"U";
             v.timeStampLocation = u"T";
             v.sigPlace = SignaturePlacement::Appended;
             v.sigHash = SignatureHash::Sha256;
             v.resultMsg = ResultMessage::Verbose;
         }),
         u"\"C:\\sdk\\signtool.exe\" sign /a /f \"P\" /p \"W\" /d \"D\" /du \"U\" /t \"T\" /as /fd sha256 "
         u"/v "},
        {"every value trimmed of code units up to space only", with([](ProjectValues& v) {
             v.signToolLocation = u" \tC:\\sdk\\signtool.exe\r\n";
             v.pfxLocation = u"\x01P\x1F";
             v.pfxPassword = u"  pass word  ";
             v.programTitle = u"\u00A0Title\x7F ";
             v.programUrl = u"\tU\t";
             v.timeStampLocation = u" T ";
         }),
         u"\"C:\\sdk\\signtool.exe\" sign /a /f \"P\" /p \"pass word\" /d \"\u00A0Title\x7F\" /du \"U\" "
         u"/t \"T\" /fd sha1 "},
        {"blank values are left out", with([](ProjectValues& v) {
             v.pfxLocation = u"   ";
             v.pfxPassword = u"secret";
             v.programTitle = u"\t";
             v.programUrl = u" ";
         }),
         u"\"C:\\sdk\\signtool.exe\" sign /a /fd sha1 "},
        {"cmd.exe's special characters are inserted unchanged", with([](ProjectValues& v) {
             v.pfxLocation = u"C:\\R&D\\my.pfx";
             v.pfxPassword = u"a&b^c%PATH%d!e|f<g>";
         }),
         u"\"C:\\sdk\\signtool.exe\" sign /a /f \"C:\\R&D\\my.pfx\" /p \"a&b^c%PATH%d!e|f<g>\" /fd sha1 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextToUtf8(SignCommandPrefix(c.values)), TextToUtf8(c.prefix)) << c.name;
}

TEST(SignCommandPrefixTest, ExampleLineOfTheManual) {
    ProjectValues values;
    values.signToolLocation = u"{T}";
    values.pfxLocation = u"{P}";
    values.pfxPassword = u"{W}";
    values.programTitle = u"{title}";
    values.timeStampLocation = u"{U}";
    values.rfc3161 = true;
    values.timeStampSha256 = true;
    values.sigPlace = SignaturePlacement::Primary;
    values.sigHash = SignatureHash::Sha256;
    values.resultMsg = ResultMessage::Normal;
    EXPECT_EQ(TextToUtf8(SignParameters(SignCommandPrefix(values), u"{file}")),
              R"("{T}" sign /a /f "{P}" /p "{W}" /d "{title}" /tr "{U}" /td sha256 /fd sha256 "{file}")");
}

TEST(SignParametersTest, EntryIsQuotedExactlyAsListed) {
    EXPECT_EQ(SignParameters(u"\"s\" sign /a ", u" C:\\my files\\a.exe "),
              u"\"s\" sign /a \" C:\\my files\\a.exe \"");
}

TEST(BatchFileNameTest, VerboseHasItsOwn) {
    EXPECT_EQ(BatchFileName(ResultMessage::Normal), u"Stampel.bat");
    EXPECT_EQ(BatchFileName(ResultMessage::Verbose), u"StampelCL.bat");
}

TEST(FieldWithDoubleQuoteTest, NamesTheFirstQuotedFieldOnTheCommandLine) {
    struct Case {
        const char* name;
        ProjectValues values;
        std::optional<Text> field;
    };
    auto with = [](auto change) {
        ProjectValues values = WithSignTool(u"C:\\sdk\\signtool.exe");
        values.pfxLocation = u"C:\\c\\my.pfx";
        values.pfxPassword = u"secret";
        values.programTitle = u"Title";
        values.programUrl = u"https://example.org/";
        values.timeStampLocation = u"http://ts.example/";
        change(values);
        return values;
    };
    const Case cases[] = {
        {"none", with([](ProjectValues&) {}), std::nullopt},
        {"password", with([](ProjectValues& v) { v.pfxPassword = u"pa\"ss"; }), u"Password"},
        {"password without PFX never reaches the command line", with([](ProjectValues& v) {
             v.pfxLocation = u" ";
             v.pfxPassword = u"pa\"ss";
         }),
         std::nullopt},
        {"title", with([](ProjectValues& v) { v.programTitle = u"x\" & del /q *.* & \""; }),
         u"Program Title"},
        {"web URL", with([](ProjectValues& v) { v.programUrl = u"\"http://x"; }), u"Program Web URL"},
        {"timestamp URL", with([](ProjectValues& v) { v.timeStampLocation = u"http://x\""; }),
         u"Timestamp Service URL"},
        {"timestamp URL, RFC 3161", with([](ProjectValues& v) {
             v.timeStampLocation = u"http://x\"";
             v.rfc3161 = true;
         }),
         u"Timestamp Service URL"},
        {"the first one in command-line order", with([](ProjectValues& v) {
             v.programUrl = u"\"";
             v.programTitle = u"\"";
             v.timeStampLocation = u"\"";
         }),
         u"Program Title"},
        {"password before everything", with([](ProjectValues& v) {
             v.timeStampLocation = u"\"";
             v.pfxPassword = u"\"";
         }),
         u"Password"},
        {"single quotes are harmless", with([](ProjectValues& v) { v.programTitle = u"Bob's tool"; }),
         std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(FieldWithDoubleQuote(c.values), c.field) << c.name;
}

}  // namespace
}  // namespace vellumor
