#include "signing/signing_run.h"

#include <vector>

#include "signing/certificate_choice.h"
#include "signing/sign_command.h"
#include "signing/signing_runs.h"

namespace vellumor {

bool SigningRun::Start(const ProjectValues& values, const Again* again) {
    // Steps up to the batch file check only look: a failure leaves the clipboard untouched
    // and nothing started.
    if (values.files.empty()) {
        boxes_.ShowError(u"No files to sign");
        return false;
    }
    for (const Text& file : values.files) {
        if (!files_.FileExists(file)) {
            boxes_.ShowError(u"Cannot find " + file);
            return false;
        }
    }
    if (values.timeStampSha256 && !values.rfc3161) {
        boxes_.ShowError(u"RFC 3161 server option must be checked when SHA256 timestamp is selected");
        return false;
    }
    const TrimmedValues trimmed = TrimValues(values);
    if (trimmed.signTool.empty()) {
        boxes_.ShowError(u"SignTool Location not specified");
        return false;
    }
    if (!files_.FileExists(trimmed.signTool)) {
        boxes_.ShowError(u"Cannot find " + trimmed.signTool);
        return false;
    }
    if (!trimmed.pfx.empty() && !files_.FileExists(trimmed.pfx)) {
        boxes_.ShowError(u"Cannot find " + trimmed.pfx);
        return false;
    }
    if (std::optional<Text> problem = CertificateProblem(values, files_, certificates_)) {
        boxes_.ShowError(*problem);
        return false;
    }
    const Text prefix = SignCommandPrefix(values);

    const Text batchPath = files_.ExecutableFolder() + BatchFileName(values.resultMsg);
    if (!files_.FileExists(batchPath)) {
        boxes_.ShowError(u"Cannot find " + batchPath);
        return false;
    }

    // A project file from someone else could otherwise smuggle commands into cmd.exe.
    if (std::optional<Text> refusal = UnquotableValueMessage(values)) {
        boxes_.ShowError(*refusal);
        return false;
    }
    // cmd.exe would cut a longer line short and run what is left: every line is checked
    // before the first one starts, so that a run never stops half-way for this.
    std::vector<CommandGroup> clickGroups;
    if (!again) clickGroups.push_back({prefix, values.files});
    const std::vector<CommandGroup>& groups = again ? again->groups : clickGroups;
    const SigningCommandLines commandLines =
        values.oneRun ? OneRunCommandLines(batchPath, groups) : PerFileCommandLines(batchPath, groups);
    if (commandLines.tooLongFile) {
        boxes_.ShowError(u"The command line for " + *commandLines.tooLongFile + u" is too long");
        return false;
    }

    // Last of the checks, as the only one that may ask: a No leaves everything untouched.
    if (!trust_.MayStart(values)) return false;

    if (values.clipPassword && !trimmed.password.empty()) {
        Status copied = clipboard_.SetPrivateText(trimmed.password);
        if (!copied.ok()) {
            boxes_.ShowFailure(copied.reason());
            return false;
        }
    }

    // Only a project that checks its signatures after signing, or whoever asks to hear it, has
    // the runs waited for.
    CommandProcessor::Ended ended;
    RunsEndedListener told = again ? again->ended : runsStarting_ ? runsStarting_(values) : nullptr;
    if (told) {
        ended = [told = std::move(told),
                 lineFiles = commandLines.lineFiles](const CommandProcessor::ExitCodes& exitCodes) {
            told(BatchRunEnds(lineFiles, exitCodes));
        };
    } else if (values.checkSignatures && runsEnded_) {
        ended = [listener = runsEnded_, values](const CommandProcessor::ExitCodes&) { listener(values); };
    }
    return values.oneRun ? StartOneRun(commandLines.lines, batchPath, std::move(ended))
                         : StartPerFile(commandLines.lines, batchPath, std::move(ended));
}

bool SigningRun::StartPerFile(const std::vector<Text>& commandLines, const Text& batchPath,
                              CommandProcessor::Ended ended) {
    // One console window per file; they run side by side.
    if (commandProcessor_.StartSideBySide(commandLines, std::move(ended)) < commandLines.size()) {
        boxes_.ShowError(u"Error running " + batchPath);
        return false;
    }
    return true;
}

bool SigningRun::StartOneRun(const std::vector<Text>& commandLines, const Text& batchPath,
                             CommandProcessor::Ended ended) {
    // Runs of one job one after another: two at once would ask for a token's PIN twice and
    // send the timestamp service twice the requests.
    // A later run fails long after this call has returned: the message boxes live as long as
    // the program, this object need not.
    auto reportFailure = [&boxes = boxes_, batchPath] { boxes.ShowError(u"Error running " + batchPath); };
    if (!commandProcessor_.StartOneAfterAnother(commandLines, reportFailure, std::move(ended))) {
        reportFailure();
        return false;
    }
    return true;
}

}  // namespace vellumor
