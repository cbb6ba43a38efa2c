#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/text.h"

namespace vellumor {

// Given to every process the processor starts: a name that no other process started by a
// running copy of the program has. The batch file names its folder for SignTool's output
// after it: batch runs started in the same moment draw the same random numbers, and under
// Wine md does not tell two of them making the same folder at once apart.
inline constexpr char16_t kRunIdVariable[] = u"VELLUMOR_RUN_ID";

// The system's command processor, which runs the batch files of a signing run (or, for the
// console program, SignTool itself).
class CommandProcessor {
  public:
    virtual ~CommandProcessor() = default;

    // How the processes of started command lines ended, one entry per line in the order of
    // the lines: the process's exit code, or none for a line that never started (or whose
    // process could not be waited for).
    using ExitCodes = std::vector<std::optional<uint32_t>>;
    using Ended = std::function<void(const ExitCodes& exitCodes)>;
    // Variables given to the started processes on top of the program's own environment, each
    // replacing a variable of the same name.
    using Environment = std::vector<std::pair<Text, Text>>;

    // Starts cmd.exe from the system folder (never found by a search) with exactly this
    // command line, in a new console window, in the program's current folder, and returns
    // without waiting. False when the process could not be started. Every process started
    // also gets kRunIdVariable.
    virtual bool Start(const Text& commandLine) = 0;

    // `ended`, when given to the calls below, is called exactly once, on the calling thread
    // when it next dispatches messages (never within the call), with an entry for every line:
    // once every process that started has ended, also when some lines could not start. When
    // none started (StartOneAfterAnother false, StartSideBySide 0) it is never called.

    // Starts the command lines one after another, never two at once: the first at once, as
    // Start does, and each next one when the process of the one before it has ended; returns
    // whether the first one started, without waiting for anything else. Lines once handed
    // over go on being started after the program's windows have closed: the process lives on
    // until the last one has started. When a later line cannot be started, none after it is,
    // and laterFailure is called on the calling thread while its windows still exist.
    virtual bool StartOneAfterAnother(std::vector<Text> commandLines, std::function<void()> laterFailure,
                                      Ended ended = {}, const Environment& environment = {}) = 0;

    // Starts every command line at once, each as Start does, up to the first that cannot be
    // started, and returns how many started. Without `ended` nothing waits for them.
    virtual size_t StartSideBySide(const std::vector<Text>& commandLines, Ended ended,
                                   const Environment& environment = {}) = 0;
};

}  // namespace vellumor
