#include "signing/timestamp_attempts.h"

#include <algorithm>
#include <utility>

#include "signing/signature_table.h"

namespace vellumor {

namespace {

// A service is the same whatever the letter case of its address, which is how it is usually
// written in both places: trying it twice would only ask it again.
bool SameService(const Text& a, const Text& b) { return CompareFoldingAscii(a, b) == 0; }

bool Holds(const std::vector<Text>& services, const Text& service) {
    return std::any_of(services.begin(), services.end(),
                       [&](const Text& s) { return SameService(s, service); });
}

// "a", "a and b", "a, b and c".
Text Listed(const std::vector<Text>& items) {
    Text text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? u" and " : u", ";
        text += items[i];
    }
    return text;
}

// Whether a run that had the file ended with the batch file's word for a failed timestamp.
bool TimestampFailed(const std::vector<BatchRunEnd>& runs, const Text& file) {
    return std::any_of(runs.begin(), runs.end(), [&](const BatchRunEnd& run) {
        return run.exitCode == kTimestampFailedExitCode &&
               std::find(run.files.begin(), run.files.end(), file) != run.files.end();
    });
}

// Whether the signature at this index (0 the primary) carries a timestamp.
bool Stamped(const SignatureCheck& check, size_t index) {
    if (index < check.timestamped.size()) return check.timestamped[index];
    return index == 0 && check.timestamp.has_value();
}

}  // namespace

bool TimestampAttempts::Apply(const SigningValues& values) { return !values.timeStampLocation.empty(); }

TimestampAttempts::TimestampAttempts(SigningValues values, const std::vector<Text>& servers,
                                     std::map<Text, SignatureCheck> before, std::chrono::milliseconds pause,
                                     Quoting quoting)
    : values_(std::move(values)), pause_(pause), quoting_(quoting) {
    for (const Text& server : servers) {
        Text trimmed = Trim(server);
        if (!trimmed.empty()) servers_.push_back(std::move(trimmed));
    }
    tried_.push_back(values_.timeStampLocation);
    for (const Text& file : values_.files) {
        if (states_.count(file)) continue;
        files_.push_back(file);
        FileState& state = states_[file];
        auto found = before.find(file);
        if (found != before.end()) {
            state.before = std::move(found->second);
        } else {
            state.before.opened = false;  // never compared equal to a file that was checked
        }
    }
}

bool TimestampAttempts::ClosesAfterTimestampFailure() const {
    return values_.timestampFallback || tried_.size() < kAttemptsWithOneService;
}

std::optional<size_t> TimestampAttempts::SignatureOfThisClick(const SignatureCheck& before,
                                                              const SignatureCheck& after) const {
    if (!SignatureVerifies(after) || after.digests.empty()) return std::nullopt;
    if (values_.sigPlace == SignaturePlacement::Appended) {
        // SignTool appends to a signed file and signs an unsigned one: either way the click's
        // signature is the last one, and there is one more than before.
        if (after.digests.size() > before.digests.size()) return after.digests.size() - 1;
        return std::nullopt;
    }
    // Signing replaces whatever signatures the file had. A file signed again exactly as it
    // was cannot be told from one left alone; treating it as left alone only signs it once
    // more, which replaces that signature again.
    if (!SameSignatures(after, before)) return 0;
    return std::nullopt;
}

std::optional<TimestampAttempt> TimestampAttempts::AfterAttempt(const std::vector<BatchRunEnd>& runs,
                                                                const std::map<Text, SignatureCheck>& now) {
    const Text service = tried_.back();
    // The attempt's windows closed by themselves on a failed timestamp: unless another
    // attempt follows, nobody has seen what happened.
    unseenFailure_ =
        ClosesAfterTimestampFailure() && std::any_of(runs.begin(), runs.end(), [](const BatchRunEnd& run) {
            return run.exitCode == kTimestampFailedExitCode;
        });
    bool another = false;
    for (const Text& file : files_) {
        FileState& state = states_[file];
        if (state.state != State::Signing && state.state != State::Timestamping) continue;
        state.needsAnother = false;
        const auto found = now.find(file);
        if (found == now.end()) {
            state.state = State::Other;
            continue;
        }
        const SignatureCheck& after = found->second;
        if (state.state == State::Signing) {
            if (const std::optional<size_t> index = SignatureOfThisClick(state.before, after)) {
                state.signatureIndex = *index;
                state.state = State::Timestamping;
            } else if (SameSignatures(after, state.before)) {
                // Left as it was. Only a timestamp that failed is worth another attempt: a
                // wrong password or PIN, tried again, can lock a hardware token.
                state.needsAnother = TimestampFailed(runs, file);
                if (!state.needsAnother) state.state = State::Untouched;
                another = another || state.needsAnother;
                continue;
            } else {
                state.state = State::Other;
                continue;
            }
        }
        // The click's signature, made by this attempt or one before it.
        if (!SignatureVerifies(after) || after.digests.size() <= state.signatureIndex) {
            state.state = State::Other;
        } else if (Stamped(after, state.signatureIndex)) {
            state.state = State::Timestamped;
            state.stamp = {service, after};
        } else {
            state.needsAnother = true;
            another = true;
        }
    }
    if (!another) return std::nullopt;
    if (!Holds(failed_, service)) failed_.push_back(service);
    if (const std::optional<Text> next = NextService()) {
        unseenFailure_ = false;
        return AttemptWith(*next);
    }
    exhausted_ = true;
    AttemptNotStarted();
    return std::nullopt;
}

void TimestampAttempts::AttemptNotStarted() {
    for (auto& [file, state] : states_) {
        if (state.state == State::Signing || state.state == State::Timestamping)
            state.state = State::Unstamped;
    }
}

std::optional<Text> TimestampAttempts::NextService() const {
    if (!values_.timestampFallback) {
        if (tried_.size() >= kAttemptsWithOneService) return std::nullopt;
        return tried_.front();
    }
    // In list order after the click's own service, then from the top up to it.
    size_t start = 0;
    for (size_t i = 0; i < servers_.size(); ++i) {
        if (SameService(servers_[i], tried_.front())) {
            start = i + 1;
            break;
        }
    }
    for (size_t n = 0; n < servers_.size(); ++n) {
        const Text& candidate = servers_[(start + n) % servers_.size()];
        if (!Holds(tried_, candidate)) return candidate;
    }
    return std::nullopt;
}

TimestampAttempt TimestampAttempts::AttemptWith(const Text& service) {
    tried_.push_back(service);
    TimestampAttempt attempt{
        service, values_, {}, values_.timestampFallback ? std::chrono::milliseconds(0) : pause_};
    attempt.values.timeStampLocation = service;
    attempt.values.files.clear();
    std::vector<Text> signAgain;
    std::map<size_t, std::vector<Text>> timestamp;  // by the index of the click's signature
    for (const Text& file : files_) {
        const FileState& state = states_[file];
        if (!state.needsAnother) continue;
        if (state.state == State::Signing) {
            signAgain.push_back(file);
        } else {
            timestamp[state.signatureIndex].push_back(file);
        }
    }
    if (!signAgain.empty())
        attempt.groups.push_back({SignCommandPrefix(attempt.values, quoting_), std::move(signAgain)});
    for (auto& [index, files] : timestamp) {
        attempt.groups.push_back({TimestampCommandPrefix(attempt.values, index, quoting_), std::move(files)});
    }
    for (const CommandGroup& group : attempt.groups) {
        attempt.values.files.insert(attempt.values.files.end(), group.files.begin(), group.files.end());
    }
    return attempt;
}

bool TimestampAttempts::NeedsAttention() const {
    if (!values_.timestampFallback) return unseenFailure_;
    if (tried_.size() > 1) return true;
    return std::any_of(states_.begin(), states_.end(),
                       [](const auto& entry) { return entry.second.state != State::Timestamped; });
}

Text TimestampAttempts::StatusNote() const {
    std::vector<Text> parts;
    // With one service, an attempt that failed and one after it that worked need no word.
    if (!failed_.empty() && (values_.timestampFallback || exhausted_))
        parts.push_back(Listed(failed_) + u" did not answer");
    // The services after the click's own that timestamped a file.
    std::vector<Text> stamped;
    for (size_t i = 1; i < tried_.size(); ++i) {
        if (SameService(tried_[i], tried_.front()) || Holds(stamped, tried_[i])) continue;
        const bool used = std::any_of(states_.begin(), states_.end(), [&](const auto& entry) {
            return entry.second.state == State::Timestamped && entry.second.stamp.service == tried_[i];
        });
        if (used) stamped.push_back(tried_[i]);
    }
    if (!stamped.empty()) parts.push_back(u"timestamped by " + Listed(stamped));
    if (exhausted_ && values_.timestampFallback)
        parts.push_back(u"no other service in the Timestamp Servers list");
    // A file left with the signature it had before is counted apart by the summary itself
    // (FileOutcome, RunMark): the note need not say it.
    Text note;
    for (const Text& part : parts) note += (note.empty() ? u"" : u"; ") + part;
    return note;
}

std::map<Text, TimestampAttempts::Stamp> TimestampAttempts::Timestamped() const {
    std::map<Text, Stamp> stamps;
    for (const auto& [file, state] : states_) {
        if (state.state == State::Timestamped) stamps.emplace(file, state.stamp);
    }
    return stamps;
}

}  // namespace vellumor
