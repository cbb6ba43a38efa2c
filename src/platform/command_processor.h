#pragma once

#include <functional>
#include <vector>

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

    // Starts the command lines one after another, never two at once: the first at once, as
    // Start does, and each next one when the process of the one before it has ended; returns
    // whether the first one started, without waiting for anything else. Lines once handed
    // over go on being started after the program's windows have closed: the process lives on
    // until the last one has started. When a later line cannot be started, none after it is,
    // and laterFailure is called on the calling thread while its windows still exist.
    virtual bool StartOneAfterAnother(std::vector<Text> commandLines, std::function<void()> laterFailure) = 0;
};

}  // namespace vellumor
