#pragma once
// The project file's bytes and its text: which encoding a file is read in and which one
// it is written in.

#include <string>
#include <string_view>

#include "core/text.h"
#include "platform/text_codec.h"

namespace vellumor {

// The code page number of UTF-8 on Windows.
inline constexpr unsigned kUtf8CodePage = 65001;

// A UTF-8 mark (EF BB BF), a UTF-16 LE mark (FF FE) or a UTF-16 BE mark (FE FF) at the
// start selects that encoding and is skipped; without a mark the bytes are in the ANSI
// code page. The text ends at the first NUL (for UTF-16, the first NUL code unit).
// Invalid UTF-8 after a UTF-8 mark becomes U+FFFD, one for every byte that does not form
// a valid sequence; a UTF-16 file with an odd number of bytes loses its last byte.
Text DecodeProjectText(std::string_view bytes, TextCodec& codec);

// In the ANSI code page without a mark when it holds the text exactly; otherwise (and
// always when the ANSI code page is UTF-8) as UTF-8 after the UTF-8 mark, so that no
// character is ever replaced.
std::string EncodeProjectText(TextView text, TextCodec& codec);

}  // namespace vellumor
