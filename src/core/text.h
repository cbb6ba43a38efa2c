#pragma once
// Text as the program holds it: UTF-16 code units, like the Windows API, so that every
// rule that speaks of code units holds exactly. On Windows a Text views as wchar_t.

#include <string>
#include <string_view>
#include <vector>

namespace vellumor {

using Text = std::u16string;
using TextView = std::u16string_view;

// Removes leading and trailing code units whose value is at most 0x20 (space and the
// C0 controls); U+007F, U+00A0 and other spaces stay.
Text Trim(TextView text);

// Everything up to and including the last backslash or colon; a forward slash does not
// count. Empty when the path has neither.
Text FolderPart(TextView path);

// What follows the folder part: the file's name and extension.
Text FileNamePart(TextView path);

// "Yes" or "No".
Text YesNo(bool value);

// True when the value equals "Yes", folding the case of ASCII letters only.
bool IsYes(TextView value);

// Orders two texts folding the case of ASCII letters only: negative, 0 or positive.
int CompareFoldingAscii(TextView a, TextView b);

// Splits at CR LF, a lone CR or a lone LF (LF followed by CR is two ends). A line end
// after the last line adds no line; an empty text has no lines.
std::vector<Text> SplitLines(TextView text);

// Every line followed by CR LF, the last one included; empty for no lines.
Text JoinLinesCrLf(const std::vector<Text>& lines);

// Conversions for text that crosses into byte-oriented places (tests, literals, logs
// of our own). Invalid sequences become U+FFFD.
Text Utf8ToText(std::string_view utf8);
std::string TextToUtf8(TextView text);

}  // namespace vellumor
