#pragma once
// "Try Other Timestamp Services" at work: for a Sign Files click that asks for it, checks the
// click's files before its runs start and after each attempt (through the system's
// verification, on the calling thread), starts the next attempt through the signing run, and
// once no file needs another service tells whoever shows signatures what became of them.
// It also remembers, for the program's session, which service timestamped which file.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/signature_checker.h"
#include "signing/signing_run.h"
#include "signing/timestamp_fallback.h"

namespace vellumor {

class TimestampFallbackRuns {
  public:
    // Both must outlive the runs started through this object.
    TimestampFallbackRuns(SignatureChecker& checker, SigningRun& signing)
        : checker_(checker), signing_(signing) {}

    // What a click came to, once done.
    struct Outcome {
        std::vector<Text> files;  // the click's files, as listed
        Text note;                // TimestampFallback::StatusNote
        // Another service was needed or a file was left without a timestamp of this click
        // (or the project checks its signatures after signing anyway).
        bool show = false;
    };
    using OutcomeListener = std::function<void(const Outcome& outcome)>;
    void OnOutcome(OutcomeListener listener) { outcome_ = std::move(listener); }

    // For SigningRun::OnRunsStarting: when the click tries other services, checks its files
    // as they are now and answers the listener of its runs' end; nothing otherwise. `servers`
    // is the Timestamp Servers list at the click.
    SigningRun::RunsEndedListener ClickStarting(const ProjectValues& values,
                                                const std::vector<Text>& servers);

    // The service that timestamped the file in this session, when the file is still exactly as
    // it was then; empty otherwise.
    Text ServiceOf(const Text& path, const SignatureCheck& check) const;

  private:
    struct Click;
    void AttemptEnded(const std::shared_ptr<Click>& click, const std::vector<BatchRunEnd>& runs);
    void Done(const Click& click);
    std::map<Text, SignatureCheck> Check(const std::vector<Text>& files);

    SignatureChecker& checker_;
    SigningRun& signing_;
    OutcomeListener outcome_;
    std::map<Text, TimestampFallback::Stamp> stamps_;  // the session's, by file
};

}  // namespace vellumor
