/*
 * Checks WindowsTextCodec against the machine's real ANSI code page, converting UTF-16 to bytes
 * and back. Because that page differs between systems, expectations tied to particular bytes or to
 * characters a page lacks skip themselves where they cannot apply. Each test builds its own codec,
 * so order does not matter.
 */
#include "platform/win32/windows_text_codec.h"

#include <gtest/gtest.h>

#include "platform/win32/wide.h"

namespace vellumor::win32 {
namespace {

TEST(WindowsTextCodecTest, ReportsTheSystemAnsiCodePage) {
    WindowsTextCodec codec;
    EXPECT_EQ(codec.AnsiCodePage(), GetACP());
}

TEST(WindowsTextCodecTest, AsciiRoundTripsLosslessly) {
    WindowsTextCodec codec;
    Text text = u"SignTool=C:\\Program Files (x86)\\Windows Kits\\10\\bin\\signtool.exe\r\n";
    AnsiBytes ansi = codec.TextToAnsi(text);
    EXPECT_TRUE(ansi.lossless);
    // ASCII has the same bytes in UTF-8, so this expectation need not know the page.
    EXPECT_EQ(ansi.bytes, TextToUtf8(text));
    EXPECT_EQ(codec.AnsiToText(ansi.bytes), text);
}

TEST(WindowsTextCodecTest, EmptyTextIsNoBytes) {
    WindowsTextCodec codec;
    // MultiByteToWideChar and WideCharToMultiByte fail on a zero length, which makes empty input
    // an edge case.
    EXPECT_EQ(codec.AnsiToText(""), u"");
    AnsiBytes ansi = codec.TextToAnsi(u"");
    EXPECT_TRUE(ansi.lossless);
    EXPECT_EQ(ansi.bytes, "");
}

TEST(WindowsTextCodecTest, WesternPageHoldsItsOwnCharacters) {
    WindowsTextCodec codec;
    if (codec.AnsiCodePage() != 1252) GTEST_SKIP() << "system code page is " << codec.AnsiCodePage();
    // Byte 0x80 maps to U+20AC, so merely widening each byte would fail here.
    EXPECT_EQ(codec.AnsiToText("caf\xE9 \x80 \xFF"), u"caf\u00E9 \u20AC \u00FF");
    AnsiBytes ansi = codec.TextToAnsi(u"caf\u00E9 \u20AC");
    EXPECT_TRUE(ansi.lossless);
    EXPECT_EQ(ansi.bytes, "caf\xE9 \x80");
}

TEST(WindowsTextCodecTest, CharactersThePageCannotHoldAreReportedLost) {
    WindowsTextCodec codec;
    if (codec.AnsiCodePage() == 65001) GTEST_SKIP() << "a UTF-8 system holds every character";
    // Japanese has no place in most pages; U+0101 has only a best-fit "a" in the western
    // ones, which WideCharToMultiByte does not report as a default character.
    for (const char16_t* text : {u"C:\\\u65E5\u672C\u8A9E\u0416\u05D0.exe", u"\u0101", u"\U0001F600"}) {
        // The path mixes three scripts: page 932 has the Japanese and Cyrillic but still lacks
        // Hebrew U+05D0.
        AnsiBytes ansi = codec.TextToAnsi(text);
        EXPECT_FALSE(ansi.lossless) << TextToUtf8(text);
        EXPECT_FALSE(ansi.bytes.empty());
    }
}

TEST(WindowsTextCodecTest, AnyBytesDecode) {
    WindowsTextCodec codec;
    std::string every;
    for (int repeat = 0; repeat < 3; ++repeat) {
        // Starts at 1 to leave out NUL; three passes give 765 bytes.
        for (int byte = 1; byte < 256; ++byte) every.push_back(static_cast<char>(byte));
    }
    every.push_back('\x81');  // a lead byte with nothing after it in double-byte pages
    EXPECT_FALSE(codec.AnsiToText(every).empty());
}

}  // namespace
}  // namespace vellumor::win32
