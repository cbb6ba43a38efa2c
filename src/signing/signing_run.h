#pragma once
// What "Sign Files" does: checks the project values in a fixed order, builds the SignTool
// command line shared by every file, picks the batch file beside the program, optionally
// asks before running a SignTool or signing library that carries no valid signature,
// copies the password to the clipboard and starts the batch file through cmd.exe once per
// file, or once for all files ("Sign All Files in One Run"). The first problem ends the run
// with one error box.

#include <functional>
#include <vector>

#include "platform/certificate_store.h"
#include "platform/clipboard.h"
#include "platform/command_processor.h"
#include "platform/file_system.h"
#include "platform/message_boxes.h"
#include "signing/program_trust.h"
#include "signing/project_values.h"
#include "signing/signing_runs.h"

namespace vellumor {

class SigningRun {
  public:
    SigningRun(FileSystem& files, CommandProcessor& commandProcessor, Clipboard& clipboard,
               MessageBoxes& boxes, CertificateStore& certificates, ProgramTrust& trust)
        : files_(files),
          commandProcessor_(commandProcessor),
          clipboard_(clipboard),
          boxes_(boxes),
          certificates_(certificates),
          trust_(trust) {}

    // Returns true when every file's batch file was started (in one run: when the first
    // run was started; the runs after it start on their own, one after another).
    bool Run(const ProjectValues& values) { return Start(values, nullptr); }

    // Told how each batch run of one start ended, once all of them have.
    using RunsEndedListener = std::function<void(const std::vector<BatchRunEnd>& runs)>;

    // Another attempt of a click's job, with the same checks, batch file, quoting and
    // splitting into runs as Run: the groups' command lines take the place of signing
    // values.files (which must list the groups' files). `ended` hears how its runs ended;
    // the listeners below hear nothing of it.
    bool RunAgain(const ProjectValues& values, const std::vector<CommandGroup>& groups,
                  RunsEndedListener ended) {
        Again again{groups, std::move(ended)};
        return Start(values, &again);
    }

    // Asked, with the values of a click, right before its batch runs start, once every check
    // has passed (the files are still as they were before the click): what it answers hears
    // how the click's runs ended, in place of the listener of OnRunsEnded; nothing waits for
    // them when it answers nothing.
    using RunsStarting = std::function<RunsEndedListener(const ProjectValues& values)>;
    void OnRunsStarting(RunsStarting listener) { runsStarting_ = std::move(listener); }

    // Told, with the values of the click, once every batch run that one Sign Files click
    // started has ended, when the project asks for its files' signatures to be checked then.
    using RunsEnded = std::function<void(const ProjectValues& values)>;
    void OnRunsEnded(RunsEnded listener) { runsEnded_ = std::move(listener); }

  private:
    struct Again {
        const std::vector<CommandGroup>& groups;
        RunsEndedListener ended;
    };
    bool Start(const ProjectValues& values, const Again* again);
    bool StartPerFile(const std::vector<Text>& commandLines, const Text& batchPath,
                      CommandProcessor::Ended ended);
    bool StartOneRun(const std::vector<Text>& commandLines, const Text& batchPath,
                     CommandProcessor::Ended ended);

    FileSystem& files_;
    CommandProcessor& commandProcessor_;
    Clipboard& clipboard_;
    MessageBoxes& boxes_;
    CertificateStore& certificates_;
    ProgramTrust& trust_;
    RunsEnded runsEnded_;
    RunsStarting runsStarting_;
};

}  // namespace vellumor
