#pragma once

#include <string>
#include <string_view>

#include "core/text.h"

namespace vellumor {

// Bytes in the system's ANSI code page, and whether they hold the text exactly.
struct AnsiBytes {
    std::string bytes;
    // False when some character became a best-fit substitute or the default character:
    // decoding the bytes again would not give the same text.
    bool lossless = true;
};

// Conversions between text and the system's ANSI code page (the code page of the
// system locale; 65001 when the system runs on UTF-8).
class TextCodec {
  public:
    virtual ~TextCodec() = default;

    virtual unsigned AnsiCodePage() = 0;

    // Bytes the code page cannot decode become the code page's substitute character.
    virtual Text AnsiToText(std::string_view bytes) = 0;

    // Characters the code page cannot hold become their best-fit substitute or, where
    // there is none, the code page's default character; `lossless` then says so.
    virtual AnsiBytes TextToAnsi(TextView text) = 0;
};

}  // namespace vellumor
