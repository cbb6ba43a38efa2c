#include "signing/signing_run.h"

#include <algorithm>
#include <exception>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "signing/already_signed.h"
#include "signing/certificate_choice.h"
#include "signing/sign_command.h"
#include "signing/whole_path.h"

namespace vellumor {

namespace {

// A path that names its file whatever the current folder: "C:\..." or "\\server\...". A
// relative SignTool path, and one relative to the current drive ("\tools\signtool.exe",
// "C:signtool"), is made whole once at the click, so that every line of the click runs the
// SignTool that was checked, even when the program's current folder changes before a later one
// starts.
bool IsWhole(TextView path) {
    auto separator = [](char16_t c) { return c == u'\\' || c == u'/'; };
    if (path.size() >= 2 && separator(path[0]) && separator(path[1])) return true;
    const bool letter =
        path.size() >= 3 && ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
    return letter && path[1] == u':' && separator(path[2]);
}

std::map<Text, SignatureCheck> ByFile(const std::vector<Text>& files, std::vector<SignatureCheck> checks) {
    std::map<Text, SignatureCheck> byFile;
    for (size_t i = 0; i < files.size() && i < checks.size(); ++i)
        byFile.emplace(files[i], std::move(checks[i]));
    return byFile;
}

// What is told of a continuation of the click that threw (out of memory, say).
Text FailureReason(const std::exception* error) {
    const Text what = error ? Utf8ToText(error->what()) : Text();
    return what.empty() ? Text(u"The signing run failed.") : u"The signing run failed: " + what;
}

}  // namespace

// Nothing is shown once the windows have gone, and a question is answered No.
class SigningRun::QuietBoxes : public MessageBoxes {
  public:
    QuietBoxes(MessageBoxes& boxes, std::shared_ptr<bool> offScreen)
        : boxes_(boxes), offScreen_(std::move(offScreen)) {}
    void ShowError(const Text& message) override {
        if (!*offScreen_) boxes_.ShowError(message);
    }
    Answer Confirm(const Text& message) override {
        return *offScreen_ ? Answer::Cancel : boxes_.Confirm(message);
    }
    void ShowFailure(const Text& message) override {
        if (!*offScreen_) boxes_.ShowFailure(message);
    }
    Answer ConfirmRisk(const Text& message) override {
        return *offScreen_ ? Answer::No : boxes_.ConfirmRisk(message);
    }

  private:
    MessageBoxes& boxes_;
    std::shared_ptr<bool> offScreen_;
};

// The runs of every click that have started and not yet ended, and what waits for them.
struct SigningRun::RunWatch {
    size_t going = 0;
    std::vector<std::function<void()>> waiting;

    void Started() { ++going; }
    void Ended() {
        if (going > 0) --going;
        if (going > 0) return;
        std::vector<std::function<void()>> now;
        now.swap(waiting);
        for (std::function<void()>& then : now) then();
    }
};

// One click, from its first start to its end. It lives in the callbacks of what it waits
// for, and, while it is followed, in SigningRun's list until it ends.
class SigningRun::Job : public std::enable_shared_from_this<Job> {
  public:
    Job(SigningRun& run, SigningValues values, SigningCommandLines lines, std::vector<Text> servers,
        std::vector<Text> listed)
        : run_(run),
          clickFiles_(std::move(listed)),
          values_(std::move(values)),
          lines_(std::move(lines)),
          servers_(std::move(servers)) {}

    bool starting() const { return starting_; }
    bool failed() const { return failed_; }

    // SignTool and the signing library are looked at off this thread, and asked about here,
    // while the click's files are told apart there; the files are read before SignTool changes
    // anything, when the click is followed (verified, when it skips signed files, which then
    // leave the lines); then the password goes to the clipboard; then its runs start once no
    // check holds one of its files.
    void Begin() {
        auto self = shared_from_this();
        auto distinct = std::make_shared<DistinctFiles>();
        // Nothing needs them per file in the window when nothing follows the click: its files
        // are then not opened at all.
        std::vector<Text> files;
        if (values_.oneRun || run_.options_.signEachFileOnce || ChecksBefore()) files = values_.files;
        WhenTrusted(
            [self, distinct, files] { *distinct = TellFilesApart(files, self->run_.services_.identity); },
            [self, distinct] {
                self->TakeApart(std::move(*distinct));
                self->ReadThenStart();
            });
    }

  private:
    // Whatever of the click is lost when one of its continuations throws: it ends there, so
    // that nothing waits for it for ever.
    template <typename Work>
    void Guarded(Work&& work) {
        try {
            work();
        } catch (const std::exception& error) {
            Abandon(&error);
        } catch (...) {
            Abandon(nullptr);
        }
    }

    void Abandon(const std::exception* error) noexcept {
        try {
            Tell(FailureReason(error));
            if (attempts_) attempts_->AttemptNotStarted();
        } catch (...) {
        }
        try {
            Finish();
        } catch (...) {
            run_.Forget(*this);
        }
    }

    // Each file once, as first listed: the lines of one run name it once, and so does every
    // later attempt. Per file, the window keeps one command per list entry.
    void TakeApart(DistinctFiles distinct) {
        firstSpelling_ = std::move(distinct.firstSpelling);
        distinct_ = std::move(distinct.files);
        for (size_t i = 0; i < values_.files.size() && i < clickFiles_.size(); ++i) {
            if (const auto first = firstSpelling_.find(values_.files[i]); first != firstSpelling_.end())
                listedAs_.emplace(first->second, clickFiles_[i]);
        }
        if (values_.oneRun || run_.options_.signEachFileOnce) {
            values_.files = distinct_;
            // Only shorter than the lines checked at the click: none can be too long now.
            lines_ = run_.LinesOf(values_, {});
        }
    }

    void ReadThenStart() {
        auto self = shared_from_this();
        if (!ChecksBefore()) {
            CopyPasswordThenStart();
            return;
        }
        auto read = [self](std::vector<SignatureCheck> checks) {
            self->Guarded([&] {
                self->before_ = ByFile(self->distinct_, std::move(checks));
                self->lastKnown_ = self->before_;
                if (self->values_.skipSigned) self->LeaveSignedFiles();
                if (self->values_.files.empty()) {
                    // Every file is signed already: nothing to start, and the click is done.
                    self->starting_ = false;
                    self->nothingToSign_ = true;
                    self->Finish();
                    return;
                }
                if (TimestampAttempts::Apply(self->values_)) {
                    SigningValues attempted = self->values_;
                    attempted.files = self->ToSign();
                    self->attempts_.emplace(std::move(attempted), self->servers_, self->before_,
                                            self->run_.options_.retryPause,
                                            self->run_.RouteOf(self->values_).quoting());
                }
                self->CopyPasswordThenStart();
            });
        };
        auto failed = [self](const Text& reason) {
            self->Tell(reason);
            self->Refused();
        };
        // Only what they carry, the check after the runs verifying whatever they changed; but
        // whether a file is signed already only the whole check tells.
        if (values_.skipSigned) {
            run_.services_.checks.Check(distinct_, std::move(read), std::move(failed));
        } else {
            run_.services_.checks.ReadSignatures(distinct_, std::move(read), std::move(failed));
        }
    }

    // The files signed already leave the click: no line names them, in any spelling listed, nor
    // does any later attempt. The lines are only shorter than those checked at the click.
    void LeaveSignedFiles() {
        const std::vector<Text> listed = FilesToSign(distinct_, before_, run_.options_.expectedSigners);
        const std::set<Text> toSign(listed.begin(), listed.end());
        for (const Text& file : distinct_) {
            if (!toSign.count(file)) left_.insert(file);
        }
        if (left_.empty()) return;
        std::erase_if(values_.files, [this](const Text& entry) {
            const auto first = firstSpelling_.find(entry);
            return left_.count(first != firstSpelling_.end() ? first->second : entry) > 0;
        });
        if (!values_.files.empty()) lines_ = run_.LinesOf(values_, {});
    }

    // Each of the click's files once, in list order, but for those it leaves as they were.
    std::vector<Text> ToSign() const {
        std::vector<Text> files;
        for (const Text& file : distinct_) {
            if (!left_.count(file)) files.push_back(file);
        }
        return files;
    }

    void CopyPasswordThenStart() {
        if (values_.clipPassword && !values_.pfxPassword.empty()) {
            Status copied = run_.services_.clipboard.SetPrivateText(values_.pfxPassword);
            if (!copied.ok()) {
                run_.Boxes().ShowFailure(copied.reason());
                Refused();
                return;
            }
        }
        StartWhenFree();
    }

    // A check that failed on the checks' thread ends the click (or the attempt) with its reason.
    void Tell(const Text& reason) { run_.Boxes().ShowFailure(reason); }

    // The last check before anything is copied or started, the only one that may ask: the
    // files are looked at on the checks' thread (the first look of a session loads the
    // system's verification), along with `alsoLook`, the questions asked here. `go` follows a
    // pass; a No ends the attempt with nothing started.
    void WhenTrusted(std::function<void()> alsoLook, std::function<void()> go) {
        auto self = shared_from_this();
        auto doubts = std::make_shared<std::vector<ProgramTrust::Doubt>>();
        const SigningValues values = values_;
        run_.services_.checks.Look(
            [self, doubts, values, alsoLook = std::move(alsoLook)] {
                *doubts = self->run_.services_.trust.Examine(values);
                if (alsoLook) alsoLook();
            },
            [self, doubts, go = std::move(go)] {
                self->Guarded([&] {
                    // Out of sight nobody answers a question, and a click that has started
                    // nothing yet is dropped.
                    const bool offScreen = *self->run_.offScreen_;
                    if (offScreen && (self->starting_ || !doubts->empty())) {
                        self->Refused();
                    } else if (offScreen || self->run_.services_.trust.Resolve(*doubts)) {
                        go();
                    } else {
                        self->Refused();
                    }
                });
            },
            [self](const Text& reason) {
                self->Tell(reason);
                self->Refused();
            });
    }

    // The click, or an attempt of it, stopped before anything started.
    void Refused() {
        if (starting_) {
            starting_ = false;
            failed_ = true;
            Outcome outcome;
            outcome.files = clickFiles_;
            outcome.refused = true;
            run_.Finished(*this, &outcome);
            return;
        }
        if (attempts_) attempts_->AttemptNotStarted();
        Finish();
    }

    bool Following() const {
        return TimestampAttempts::Apply(values_) || values_.checkSignatures || run_.options_.followEveryClick;
    }

    // Whether the files are looked at before the runs: to tell after them what the click did,
    // or to leave out those signed already.
    bool ChecksBefore() const { return Following() || values_.skipSigned; }

    void StartWhenFree() {
        auto self = shared_from_this();
        run_.services_.checks.WhenFilesFree([self] { self->Guarded([&] { self->StartAttempt(); }); });
    }

    void StartAttempt() {
        if (starting_ && *run_.offScreen_) {
            Refused();
            return;
        }
        starting_ = false;
        const bool closes = attempts_ && attempts_->ClosesAfterTimestampFailure();
        const bool following = Following();
        // Every start is watched, so that a check of the files waits for its end; only a
        // followed click waits for it itself.
        std::shared_ptr<RunWatch> watch = run_.runs_;
        watch->Started();
        CommandProcessor::Ended ended;
        if (following) {
            ended = [self = shared_from_this(), watch,
                     lineFiles = lines_.lineFiles](const CommandProcessor::ExitCodes& codes) {
                self->Guarded([&] { self->AttemptEnded(BatchRunEnds(lineFiles, codes)); });
                watch->Ended();
            };
        } else {
            ended = [watch](const CommandProcessor::ExitCodes&) { watch->Ended(); };
        }
        ++attemptNumber_;
        if (run_.options_.beforeStart)
            run_.options_.beforeStart(attemptNumber_, values_.timeStampLocation, lines_);
        size_t started = 0;
        failed_ = !run_.Start(values_, lines_, closes, std::move(ended), started);
        // Nothing started: nothing will tell the end, which is now. The files are as they were.
        if (started == 0) watch->Ended();
        if (started == 0 && following) {
            AttemptEnded(BatchRunEnds(lines_.lineFiles, {}));
        } else if (!following) {
            run_.Finished(*this, nullptr);
        }
    }

    void AttemptEnded(std::vector<BatchRunEnd> runs) {
        // Each file by its first spelling: per file, the window's lines name a file once per
        // list entry.
        std::vector<Text> files;
        std::set<Text> named;
        for (BatchRunEnd& run : runs) {
            for (Text& file : run.files) {
                const auto first = firstSpelling_.find(file);
                if (first != firstSpelling_.end()) file = first->second;
                if (named.insert(file).second) files.push_back(file);
            }
        }
        auto self = shared_from_this();
        run_.services_.checks.Check(
            files,
            [self, files, runs](std::vector<SignatureCheck> checks) {
                self->Guarded([&] { self->AfterChecked(runs, ByFile(files, std::move(checks))); });
            },
            [self, runs](const Text& reason) {
                // What the attempt did to the files is unknown: only SignTool's exit codes tell,
                // and nothing more is tried.
                self->Tell(reason);
                self->Guarded([&] {
                    self->Record(runs, {});
                    if (self->attempts_) self->attempts_->AttemptNotStarted();
                    self->Finish();
                });
            });
    }

    // What each run told of each of its files; `now` the files' checks after the attempt.
    void Record(const std::vector<BatchRunEnd>& runs, const std::map<Text, SignatureCheck>& now) {
        SignatureCheck unknown;
        unknown.opened = false;
        for (const BatchRunEnd& run : runs) {
            for (const Text& file : run.files) {
                const auto after = now.find(file);
                const auto before = lastKnown_.find(file);
                runsOf_[file].push_back({run.exitCode, run.files.size(),
                                         before != lastKnown_.end() ? before->second : unknown,
                                         after != now.end() ? after->second : unknown});
            }
        }
        for (const auto& [file, check] : now) lastKnown_[file] = check;
    }

    bool StopRequested() const { return run_.options_.stop && run_.options_.stop->Requested(); }

    void AfterChecked(const std::vector<BatchRunEnd>& runs, const std::map<Text, SignatureCheck>& now) {
        Record(runs, now);
        for (const auto& [file, check] : now) checked_[file] = check;
        if (!attempts_) {
            Finish();
            return;
        }
        std::optional<TimestampAttempt> next = attempts_->AfterAttempt(runs, now);
        if (next && StopRequested()) {
            attempts_->AttemptNotStarted();
            next.reset();
        }
        if (!next) {
            Finish();
            return;
        }
        auto self = shared_from_this();
        const std::chrono::milliseconds delay = next->delay;
        auto startNext = [self, next = std::move(*next)]() mutable {
            self->Guarded([&] { self->StartNext(std::move(next)); });
        };
        if (delay.count() > 0) {
            run_.services_.timer.After(delay, std::move(startNext));
        } else {
            startNext();
        }
    }

    void StartNext(TimestampAttempt next) {
        // The checks of Sign Files come first; one that refuses has shown why.
        std::optional<SigningCommandLines> lines;
        if (!StopRequested()) lines = run_.Check(next.values, next.groups, false);
        if (!lines) {
            attempts_->AttemptNotStarted();
            Finish();
            return;
        }
        values_ = std::move(next.values);
        lines_ = std::move(*lines);
        auto self = shared_from_this();
        WhenTrusted({}, [self] { self->StartWhenFree(); });
    }

    std::vector<FileOutcome> FileOutcomes() const {
        std::map<Text, TimestampAttempts::Stamp> stamps;
        if (attempts_) stamps = attempts_->Timestamped();
        std::vector<FileOutcome> outcomes;
        outcomes.reserve(distinct_.size());
        for (const Text& file : distinct_) {
            FileOutcome outcome;
            const auto listed = listedAs_.find(file);
            outcome.listed = listed != listedAs_.end() ? listed->second : file;
            outcome.path = file;
            outcome.leftAsItWas = left_.count(file) > 0;
            if (const auto runs = runsOf_.find(file); runs != runsOf_.end()) {
                outcome.signedByThisRun = SignedByThisRun(runs->second);
                outcome.attempts = runs->second.size();
            }
            if (const auto stamp = stamps.find(file); stamp != stamps.end())
                outcome.service = stamp->second.service;
            if (const auto before = before_.find(file); before != before_.end())
                outcome.before = before->second;
            if (const auto after = checked_.find(file); after != checked_.end())
                outcome.after = after->second;
            // Verified before the runs, and no run has named it since.
            if (outcome.leftAsItWas) outcome.after = outcome.before;
            outcomes.push_back(std::move(outcome));
        }
        return outcomes;
    }

    void Finish() {
        Outcome outcome;
        outcome.files = clickFiles_;
        outcome.note = attempts_ ? attempts_->StatusNote() : Text();
        outcome.show =
            (attempts_ && attempts_->NeedsAttention()) || values_.checkSignatures || nothingToSign_;
        outcome.fileOutcomes = FileOutcomes();
        if (attempts_) {
            for (auto& [file, stamp] : attempts_->Timestamped()) run_.stamps_[file] = stamp;
        }
        run_.Finished(*this, &outcome);
    }

    SigningRun& run_;
    std::vector<Text> clickFiles_;  // as listed at the click
    SigningValues values_;          // of the attempt under way, its paths whole
    SigningCommandLines lines_;
    std::vector<Text> servers_;
    std::vector<Text> distinct_;                // each of the click's files once, whole, in list order
    std::map<Text, Text> firstSpelling_;        // every whole path of the click: its file's in distinct_
    std::map<Text, Text> listedAs_;             // each of distinct_ as first listed
    std::map<Text, SignatureCheck> before_;     // read before the runs, by file of distinct_
    std::map<Text, SignatureCheck> lastKnown_;  // before the attempt under way, by file
    std::map<Text, std::vector<FileRun>> runsOf_;
    std::optional<TimestampAttempts> attempts_;
    std::map<Text, SignatureCheck> checked_;  // each file's check after the last attempt that had it
    std::set<Text> left_;                     // of distinct_: signed already, left as they were
    size_t attemptNumber_ = 0;                // of the attempt under way, the click's own 1
    bool nothingToSign_ = false;              // every file was signed already: nothing started
    bool starting_ = true;
    bool failed_ = false;
};

std::chrono::milliseconds RetryPause(EnvironmentVariables& environment) {
    const std::optional<Text> value = environment.Value(u"VELLUMOR_TEST_RETRY_SECONDS");
    if (value && !value->empty() && value->size() <= 3 &&
        std::all_of(value->begin(), value->end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
        const int seconds = std::stoi(TextToUtf8(*value));
        if (seconds <= 600) return std::chrono::seconds(seconds);
    }
    return std::chrono::seconds(10);
}

SigningRun::SigningRun(SigningServices services, SigningOptions options)
    : services_(services),
      options_(options),
      offScreen_(std::make_shared<bool>(false)),
      boxes_(std::make_unique<QuietBoxes>(services.boxes, offScreen_)),
      runs_(std::make_shared<RunWatch>()) {}

CommandRoute SigningRun::RouteOf(const SigningValues& values) {
    if (options_.direct) return CommandRoute::Direct();
    return CommandRoute(services_.files.ExecutableFolder() + BatchFileName(values.resultMsg));
}

SigningRun::~SigningRun() = default;

MessageBoxes& SigningRun::Boxes() { return *boxes_; }

bool SigningRun::MakeWhole(SigningValues& values) {
    const Text folder = services_.identity.CurrentFolder();
    auto system = [this](const Text& path) { return services_.identity.FullPath(path); };
    // Each entry as listed names itself in a refusal; one the system cannot make whole is
    // one that cannot be found.
    auto wholeOrRefused = [&](Text& path) {
        Text whole = MadeWhole(path, folder, system);
        if (whole.empty()) {
            Boxes().ShowError(u"Cannot find " + path);
            return false;
        }
        path = std::move(whole);
        return true;
    };
    for (Text& file : values.files) {
        if (!wholeOrRefused(file)) return false;
    }
    if (!values.pfxLocation.empty()) return wholeOrRefused(values.pfxLocation);
    // The library and metadata reach the command line only without a PFX file.
    if (values.certificate.kind == CertificateKind::Cloud) {
        return wholeOrRefused(values.certificate.signingLibrary) &&
               wholeOrRefused(values.certificate.metadataFile);
    }
    return true;
}

SigningCommandLines SigningRun::LinesOf(const SigningValues& values,
                                        const std::vector<CommandGroup>& groups) {
    const CommandRoute route = RouteOf(values);
    std::vector<CommandGroup> clickGroups;
    if (groups.empty()) clickGroups.push_back({SignCommandPrefix(values, route.quoting()), values.files});
    const std::vector<CommandGroup>& used = groups.empty() ? clickGroups : groups;
    return values.oneRun ? OneRunCommandLines(route, used) : PerFileCommandLines(route, used);
}

std::optional<SigningCommandLines> SigningRun::Check(SigningValues& values,
                                                     const std::vector<CommandGroup>& groups,
                                                     bool firstAttempt) {
    MessageBoxes& boxes = Boxes();
    FileSystem& files = services_.files;
    // Steps up to the batch file check only look: a failure leaves the clipboard untouched
    // and nothing started.
    if (values.files.empty()) {
        boxes.ShowError(u"No files to sign");
        return std::nullopt;
    }
    for (const Text& file : values.files) {
        if (!files.FileExists(file)) {
            boxes.ShowError(u"Cannot find " + file);
            return std::nullopt;
        }
    }
    if (values.timeStampSha256 && !values.rfc3161) {
        boxes.ShowError(u"RFC 3161 server option must be checked when SHA256 timestamp is selected");
        return std::nullopt;
    }
    if (values.signToolLocation.empty()) {
        boxes.ShowError(u"SignTool Location not specified");
        return std::nullopt;
    }
    if (!files.FileExists(values.signToolLocation)) {
        boxes.ShowError(u"Cannot find " + values.signToolLocation);
        return std::nullopt;
    }
    if (!values.pfxLocation.empty() && !files.FileExists(values.pfxLocation)) {
        boxes.ShowError(u"Cannot find " + values.pfxLocation);
        return std::nullopt;
    }
    if (std::optional<Text> problem = CertificateProblem(values, files, services_.certificates)) {
        boxes.ShowError(*problem);
        return std::nullopt;
    }
    // Checked here, run by every line: the path a line passes to cmd.exe is found again when
    // that line starts, in the program's current folder then. Every other path is made whole
    // in the same moment as it was found, so that what each line names is what was checked.
    if (firstAttempt) {
        if (!IsWhole(values.signToolLocation))
            values.signToolLocation = services_.identity.FullPath(values.signToolLocation);
        if (!MakeWhole(values)) return std::nullopt;
    }

    const CommandRoute route = RouteOf(values);
    if (!route.direct() && !files.FileExists(route.batchPath())) {
        boxes.ShowError(u"Cannot find " + route.batchPath());
        return std::nullopt;
    }

    // A project file from someone else could otherwise smuggle commands into cmd.exe, or
    // switches into SignTool.
    if (std::optional<Text> refusal = UnquotableValueMessage(values)) {
        boxes.ShowError(*refusal);
        return std::nullopt;
    }
    // cmd.exe would cut a longer line short and run what is left: every line is checked
    // before the first one starts, so that a run never stops half-way for this.
    SigningCommandLines lines = LinesOf(values, firstAttempt ? std::vector<CommandGroup>{} : groups);
    if (lines.tooLongFile) {
        boxes.ShowError(u"The command line for " + *lines.tooLongFile + u" is too long");
        return std::nullopt;
    }

    // Then the only check that may ask, SignTool's and the signing library's (the job's).
    return lines;
}

bool SigningRun::Run(const ProjectValues& projectValues, const std::vector<Text>& servers) {
    // One click, one run: a click while the one before is still checking its files or waiting
    // for them to be free would sign them a second time.
    for (const auto& [key, job] : jobs_) {
        if (job->starting()) return false;
    }
    SigningValues values(projectValues);
    std::optional<SigningCommandLines> lines = Check(values, {}, true);
    if (!lines) return false;

    auto job = std::make_shared<Job>(*this, values, std::move(*lines), servers, projectValues.files);
    jobs_.emplace(job.get(), job);
    job->Begin();
    return !job->failed();
}

bool SigningRun::Start(const SigningValues& values, const SigningCommandLines& lines,
                       bool closeAfterTimestampFailure, CommandProcessor::Ended ended, size_t& started) {
    const CommandProcessor::Environment environment{
        {kAfterTimestampFailureVariable, closeAfterTimestampFailure ? u"close" : u"wait"}};
    const CommandRoute route = RouteOf(values);
    // What could not be started: the batch file, or SignTool itself.
    const Text batchPath = route.direct() ? values.signToolLocation : route.batchPath();
    // A later run fails long after this call has returned: the message boxes and the stop
    // request live as long as the program, this object need not. A start refused because the
    // user asked to stop (the console program's Ctrl+C) is what was asked for, not a failure.
    StopRequest* stop = options_.stop;
    auto reportFailure = [&boxes = services_.boxes, offScreen = offScreen_, batchPath, stop] {
        if (!*offScreen && (!stop || !stop->Requested())) boxes.ShowError(u"Error running " + batchPath);
    };
    if (!values.oneRun) {
        // One console window per file; they run side by side.
        started = services_.commandProcessor.StartSideBySide(lines.lines, std::move(ended), environment);
        if (started < lines.lines.size()) {
            reportFailure();
            return false;
        }
        return true;
    }
    // Runs of one job one after another: two at once would ask for a token's PIN twice and
    // send the timestamp service twice the requests.
    if (!services_.commandProcessor.StartOneAfterAnother(lines.lines, reportFailure, std::move(ended),
                                                         environment)) {
        started = 0;
        reportFailure();
        return false;
    }
    started = lines.lines.size();
    return true;
}

void SigningRun::Finished(const Job& job, const Outcome* outcome) {
    // Kept alive by the caller's own hold on it until it returns.
    auto found = jobs_.find(&job);
    // Told once: a job that has ended says nothing more.
    if (found == jobs_.end()) return;
    std::shared_ptr<Job> keep = std::move(found->second);
    jobs_.erase(found);
    if (outcome && outcome_ && !*offScreen_) outcome_(*outcome);
}

void SigningRun::Forget(const Job& job) noexcept { jobs_.erase(&job); }

void SigningRun::WhenRunsEnded(std::function<void()> then) {
    if (runs_->going == 0) {
        then();
        return;
    }
    runs_->waiting.push_back(std::move(then));
}

Text SigningRun::ServiceOf(const Text& path, const SignatureCheck& check) const {
    auto found = stamps_.find(path);
    // The runs name each file by its whole path; a list entry may be relative.
    if (found == stamps_.end()) {
        found =
            stamps_.find(MadeWhole(path, services_.identity.CurrentFolder(), [this](const Text& relative) {
                return services_.identity.FullPath(relative);
            }));
    }
    if (found == stamps_.end()) return Text();
    // The same findings, whenever each check was made.
    SignatureCheck then = found->second.check;
    then.checkedAt = check.checkedAt;
    return then == check ? found->second.service : Text();
}

}  // namespace vellumor
