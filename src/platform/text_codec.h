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
//
// Unlike the ports that reach files, the registry or other programs, a conversion has no
// outcome for the user to read: it fails only like memory running out, for a text beyond
// the system's 2 GiB limit or a system that refuses the call. It then throws (a
// std::length_error or a std::runtime_error with the system's words), and the reader and
// writer of project files take that as a file they could not read or write.
class TextCodec {
  public:
    virtual ~TextCodec() = default;

    virtual unsigned AnsiCodePage() = 0;

    // Bytes the code page cannot decode become the code page's substitute character.
    // Throws as the class says.
    virtual Text AnsiToText(std::string_view bytes) = 0;

    // Characters the code page cannot hold become their best-fit substitute or, where
    // there is none, the code page's default character; `lossless` then says so. Throws
    // as the class says.
    virtual AnsiBytes TextToAnsi(TextView text) = 0;
};

}  // namespace vellumor
