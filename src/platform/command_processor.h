#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/text.h"

namespace vellumor {

// The system's command processor, which runs the batch files of a signing run.
class CommandProcessor {
  public:
    virtual ~CommandProcessor() = default;

    // How the processes of started command lines ended, one entry per line in the order of
    // the lines: the process's exit code, or none for a line that never started (or whose
    // process could not be waited for).
    using ExitCodes = std::vector<std::optional<uint32_t>>;
    using Ended = std::function<void(const ExitCodes& exitCodes)>;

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
    // When `ended` is given, it is called on the calling thread once the last line's process
    // has ended, or after a later line could not be started, with an entry for every line.
    virtual bool StartOneAfterAnother(std::vector<Text> commandLines, std::function<void()> laterFailure,
                                      Ended ended = {}) = 0;

    // Starts every command line at once, each as Start does, up to the first that cannot be
    // started, and returns how many started. When `ended` is given and some started, it is
    // called on the calling thread once all of their processes have ended, with an entry for
    // every line. Without `ended` nothing waits for them.
    virtual size_t StartSideBySide(const std::vector<Text>& commandLines, Ended ended) = 0;
};

}  // namespace vellumor
