/*
 * Checks how the bytes of a project file become text and how text becomes bytes again. Decoding
 * picks the encoding from the mark at the start of the file and falls back to the system's ANSI
 * page, while encoding stays with that page unless a character does not fit or the page is itself
 * UTF-8. Both directions are tables run against a fake codec whose code page is set per case, and
 * a last test sends text through both in turn.
 */
#include "project/project_file_encoding.h"

#include <gtest/gtest.h>

#include "fakes/project_file_fakes.h"

namespace vellumor {
namespace {

using namespace std::string_literals;

struct DecodeCase {
    const char* name;
    std::string bytes;
    Text text;
    // Most cases run with this page and leave the field out; 65001 is the code page number of
    // UTF-8.
    unsigned codePage = 1252;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, GivesTheText) {
    testing::FakeTextCodec codec;
    // The page has to be set before decoding, because a file without a mark is read with it.
    codec.codePage = GetParam().codePage;
    EXPECT_EQ(DecodeProjectText(GetParam().bytes, codec), GetParam().text);
}

// Literals with zero bytes need the s suffix: "\xFF\xFEP\0=\0\xAC\x20"s has 8 bytes, but as a
// plain literal it would end after 3. Some literals are split because a hex escape takes in all
// following hex digits, so "\xFFb" would be read as one escape. In little-endian order AC 20 is
// the unit 20AC. The broken sequences E2 82 and C0 AF give two replacement characters, one per
// byte.
INSTANTIATE_TEST_SUITE_P(
    Encodings, DecodeTest,
    ::testing::Values(DecodeCase{"Empty", "", u""},
                      DecodeCase{"AnsiWithoutMark", "PFX=caf\xE9", u"PFX=caf\u00E9"},
                      DecodeCase{"AnsiUtf8SystemWithoutMark", "PFX=caf\xC3\xA9", u"PFX=caf\u00E9", 65001},
                      DecodeCase{"Utf8MarkIsSkipped", "\xEF\xBB\xBFPFX=caf\xC3\xA9 \xE6\x97\xA5",
                                 u"PFX=caf\u00E9 \u65E5"},
                      DecodeCase{"Utf8MarkAlone", "\xEF\xBB\xBF", u""},
                      DecodeCase{"Utf8MarkBeatsAnsiPage", "\xEF\xBB\xBF\xC3\xA9", u"\u00E9", 1252},
                      DecodeCase{"Utf16LeMark", "\xFF\xFEP\0=\0\xAC\x20"s, u"P=\u20AC"},
                      DecodeCase{"Utf16BeMark", "\xFE\xFF\0P\0=\x20\xAC"s, u"P=\u20AC"},
                      DecodeCase{"Utf16LeSurrogatePair", "\xFF\xFE\x3D\xD8\x00\xDE"s, u"\U0001F600"},
                      DecodeCase{"Utf16LeLoneSurrogateKept", "\xFF\xFE\x00\xD8"s, Text(1, char16_t(0xD800))},
                      DecodeCase{"Utf16ZeroByteInsideAUnitIsNoNul", "\xFF\xFE\x00\x01"s, u"\u0100"},
                      DecodeCase{"PartialMarkIsAnsi", "\xEF\xBB", u"\u00EF\u00BB"},
                      DecodeCase{"MarkLaterInTheFileIsText", "A\xFF\xFE", u"A\u00FF\u00FE"},
                      // What the file says when it breaks the rules of its encoding.
                      DecodeCase{"InvalidUtf8BecomesReplacement",
                                 "\xEF\xBB\xBF"
                                 "a\xFF"
                                 "b\xC3",
                                 u"a\uFFFDb\uFFFD"},
                      DecodeCase{"TruncatedUtf8Sequence", "\xEF\xBB\xBF\xE2\x82", u"\uFFFD\uFFFD"},
                      DecodeCase{"OverlongUtf8", "\xEF\xBB\xBF\xC0\xAF", u"\uFFFD\uFFFD"},
                      DecodeCase{"Utf16LeOddByteDropped", "\xFF\xFEP\0Q"s, u"P"},
                      DecodeCase{"Utf16BeOddByteDropped", "\xFE\xFF\0P\0"s, u"P"},
                      DecodeCase{"Utf16MarkAndOneByte", "\xFF\xFE\x41", u""},
                      // A NUL ends the text in every encoding.
                      DecodeCase{"NulEndsAnsi", "A=1\0B=2"s, u"A=1"},
                      DecodeCase{"NulEndsUtf8",
                                 "\xEF\xBB\xBF"
                                 "A=1\0B=2"s,
                                 u"A=1"},
                      DecodeCase{"NulUnitEndsUtf16Le",
                                 "\xFF\xFE"
                                 "A\0\0\0B\0"s,
                                 u"A"},
                      DecodeCase{"NulUnitEndsUtf16Be", "\xFE\xFF\0A\0\0\0B"s, u"A"},
                      DecodeCase{"Utf16WithoutMarkStopsAtFirstZero", "S\0i\0g\0n\0"s, u"S"},
                      DecodeCase{"Utf32LeMarkIsUtf16WithNul", "\xFF\xFE\0\0A\0\0\0"s, u""}),
    [](const ::testing::TestParamInfo<DecodeCase>& param) { return std::string(param.param.name); });

struct EncodeCase {
    const char* name;
    Text text;
    // Has no default here, since the page decides which encoding comes out.
    unsigned codePage;
    std::string bytes;
};

void PrintTo(const EncodeCase& c, std::ostream* out) { *out << c.name; }

class EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, GivesTheBytes) {
    testing::FakeTextCodec codec;
    codec.codePage = GetParam().codePage;
    EXPECT_EQ(EncodeProjectText(GetParam().text, codec), GetParam().bytes);
}

// The same character shows both results: U+00E9 is the byte E9 in page 1252, but becomes C3 A9
// once U+65E5 elsewhere in the text forces UTF-8. With page 65001 even plain ASCII gets the mark.
INSTANTIATE_TEST_SUITE_P(
    Encodings, EncodeTest,
    ::testing::Values(EncodeCase{"AsciiInAnsiWithoutMark", u"PFX=a\r\n", 1252, "PFX=a\r\n"},
                      EncodeCase{"AnsiCharactersStayAnsi", u"T=caf\u00E9\r\n", 1252, "T=caf\xE9\r\n"},
                      EncodeCase{"Utf8SystemAlwaysHasTheMark", u"PFX=a\r\n", 65001, "\xEF\xBB\xBFPFX=a\r\n"},
                      EncodeCase{"Utf8SystemNonAscii", u"T=\u00E9\r\n", 65001, "\xEF\xBB\xBFT=\xC3\xA9\r\n"},
                      // One character the page cannot hold turns the whole file into UTF-8, the
                      // characters the page could hold included.
                      EncodeCase{"OutsideThePageBecomesUtf8", u"T=\u00E9\r\nF=\u65E5.exe\r\n", 1252,
                                 "\xEF\xBB\xBFT=\xC3\xA9\r\nF=\xE6\x97\xA5.exe\r\n"}),
    [](const ::testing::TestParamInfo<EncodeCase>& param) { return std::string(param.param.name); });

TEST(EncodeTest, NeverWritesASubstitute) {
    testing::FakeTextCodec codec;
    // The text holds no question mark of its own, so one in the bytes could only stand for a
    // character that was lost. The last character needs a surrogate pair.
    Text text = u"F=C:\\\u30D7\u30ED\u30B8\u30A7\u30AF\u30C8\\\U0001F600.exe\r\n";
    std::string bytes = EncodeProjectText(text, codec);
    EXPECT_EQ(bytes.find('?'), std::string::npos);
    // Decoding must give back the same text, which also shows that the bytes carry what the
    // decoder needs to recognise their encoding.
    EXPECT_EQ(DecodeProjectText(bytes, codec), text);
}

}  // namespace
}  // namespace vellumor
