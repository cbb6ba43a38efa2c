#pragma once

#include "platform/text_codec.h"

namespace vellumor::win32 {

// The system's ANSI code page (CP_ACP) through MultiByteToWideChar / WideCharToMultiByte.
class WindowsTextCodec : public TextCodec {
  public:
    unsigned AnsiCodePage() override;
    Text AnsiToText(std::string_view bytes) override;
    AnsiBytes TextToAnsi(TextView text) override;
};

}  // namespace vellumor::win32
