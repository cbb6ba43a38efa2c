#include "signing/timestamp_fallback_runs.h"

#include <utility>

namespace vellumor {

struct TimestampFallbackRuns::Click {
    ProjectValues values;
    TimestampFallback fallback;
};

std::map<Text, SignatureCheck> TimestampFallbackRuns::Check(const std::vector<Text>& files) {
    std::map<Text, SignatureCheck> checks;
    for (const Text& file : files) {
        if (!checks.count(file)) checks.emplace(file, checker_.Check(file));
    }
    return checks;
}

SigningRun::RunsEndedListener TimestampFallbackRuns::ClickStarting(const ProjectValues& values,
                                                                   const std::vector<Text>& servers) {
    if (!TimestampFallback::Applies(values)) return nullptr;
    // Before SignTool changes anything: what the click's own signature is told apart from.
    auto click =
        std::make_shared<Click>(Click{values, TimestampFallback(values, servers, Check(values.files))});
    return [this, click](const std::vector<BatchRunEnd>& runs) { AttemptEnded(click, runs); };
}

void TimestampFallbackRuns::AttemptEnded(const std::shared_ptr<Click>& click,
                                         const std::vector<BatchRunEnd>& runs) {
    std::vector<Text> files;
    for (const BatchRunEnd& run : runs) files.insert(files.end(), run.files.begin(), run.files.end());
    std::optional<FallbackAttempt> next = click->fallback.AfterAttempt(runs, Check(files));
    if (next) {
        // The checks of Sign Files come first; one that refuses has shown why.
        const bool started = signing_.RunAgain(
            next->values, next->groups,
            [this, click](const std::vector<BatchRunEnd>& ended) { AttemptEnded(click, ended); });
        if (started) return;
        click->fallback.AttemptNotStarted();
    }
    Done(*click);
}

void TimestampFallbackRuns::Done(const Click& click) {
    for (auto& [file, stamp] : click.fallback.Timestamped()) stamps_[file] = stamp;
    if (!outcome_) return;
    Outcome outcome;
    outcome.files = click.values.files;
    outcome.note = click.fallback.StatusNote();
    outcome.show = click.fallback.NeedsAttention() || click.values.checkSignatures;
    outcome_(outcome);
}

Text TimestampFallbackRuns::ServiceOf(const Text& path, const SignatureCheck& check) const {
    const auto found = stamps_.find(path);
    if (found == stamps_.end() || found->second.check != check) return Text();
    return found->second.service;
}

}  // namespace vellumor
