#pragma once

#include "platform/command_processor.h"
#include "platform/win32/run_chains.h"

namespace vellumor::win32 {

class WindowsCommandProcessor : public CommandProcessor {
  public:
    WindowsCommandProcessor();

    bool Start(const Text& commandLine) override;
    // The chains go on from threads of their own; the processor waits, when it goes, until
    // each has started its last line, so the program's process outlives its windows that long.
    bool StartOneAfterAnother(std::vector<Text> commandLines, std::function<void()> laterFailure,
                              Ended ended) override;
    size_t StartSideBySide(const std::vector<Text>& commandLines, Ended ended) override;

  private:
    RunChains chains_;
};

}  // namespace vellumor::win32
