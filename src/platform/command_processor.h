#pragma once

#include "core/text.h"

namespace vellumor {

// The system's command processor, which runs the batch files of a signing run.
class CommandProcessor {
  public:
    virtual ~CommandProcessor() = default;

    // Starts cmd.exe from the system folder (never found by a search) with exactly this
    // command line, in a new console window, in the program's current folder, and returns
    // without waiting. False when the process could not be started.
    virtual bool Start(const Text& commandLine) = 0;
};

}  // namespace vellumor
