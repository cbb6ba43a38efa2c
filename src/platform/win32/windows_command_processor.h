#pragma once

#include "platform/command_processor.h"

namespace vellumor::win32 {

class WindowsCommandProcessor : public CommandProcessor {
  public:
    bool Start(const Text& commandLine) override;
};

}  // namespace vellumor::win32
