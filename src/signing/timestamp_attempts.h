#pragma once
// What one Sign Files click with a timestamp service does after each attempt, when the
// service did not answer for some file. Told each file's signatures before the click and after
// each attempt, and how the attempt's runs ended, it answers the next attempt, or that the
// click is done and what to tell the user.
//
// A file that this click's runs signed without a timestamp gets SignTool's "timestamp"
// command (for an appended signature, /tp with its index): nothing is signed twice. A file
// that the runs left as it was gets the click's own command again, but only when its run
// says that the timestamp failed: a wrong password or PIN is never tried again, since that
// can lock a hardware token. A file that carries a timestamped signature of the click is never
// named again, and any other outcome is left as it is.
//
// Which service: without "Try Other Timestamp Services", the click's own again, up to three
// attempts in all, some seconds apart (services fail often and briefly); with it, at once the
// Timestamp Servers entries in list order, starting after the one that failed (at the top
// when it is not in the list), each tried at most once per click.

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <vector>

#include "platform/signature_checker.h"
#include "signing/command_lines.h"
#include "signing/sign_command.h"

namespace vellumor {

// One attempt after the first: the click's values with its service and only the attempt's
// files, the command groups it starts in one go, and how long to wait before it starts.
struct TimestampAttempt {
    Text service;
    SigningValues values;
    std::vector<CommandGroup> groups;
    std::chrono::milliseconds delay{0};
};

class TimestampAttempts {
  public:
    // Attempts with one service, the click's own included, without the option.
    static constexpr size_t kAttemptsWithOneService = 3;

    // Whether the runs of a click with these values are followed: a timestamp service is given.
    static bool Apply(const SigningValues& values);

    // The click's values, the Timestamp Servers list as it stood, each of the click's files'
    // signatures before its runs started (read, not necessarily verified), the pause between two attempts
    // with one service, and how the commands' values are quoted (CommandRoute::quoting).
    TimestampAttempts(SigningValues values, const std::vector<Text>& servers,
                      std::map<Text, SignatureCheck> before, std::chrono::milliseconds pause,
                      Quoting quoting = Quoting::ThroughCommandProcessor);

    // Whether the batch file of the attempt under way should close its window by itself after
    // a failed timestamp: whenever the program takes over, that is when another attempt may
    // follow, and always with other services (the Signatures window then tells the outcome).
    bool ClosesAfterTimestampFailure() const;

    // After the runs of the attempt under way (the click's own first) ended: how they ended
    // and each of its files' checks now. The next attempt, or nothing when no file needs one
    // or no attempt is left.
    std::optional<TimestampAttempt> AfterAttempt(const std::vector<BatchRunEnd>& runs,
                                                 const std::map<Text, SignatureCheck>& now);
    // The attempt AfterAttempt answered could not be started: nothing more is tried.
    void AttemptNotStarted();

    // Once done. The files the user should look at: another service was needed or a file was
    // left without a timestamp of this click, with other services; without them, a failed
    // timestamp whose window closed by itself and was not tried again.
    bool NeedsAttention() const;
    // What the status line adds after its summary: "http://a.example did not answer;
    // timestamped by http://b.example"; empty when there is nothing to say.
    Text StatusNote() const;
    // The service that timestamped each file, with the file's check then.
    struct Stamp {
        Text service;
        SignatureCheck check;
    };
    std::map<Text, Stamp> Timestamped() const;

  private:
    enum class State {
        Signing,       // in the attempt under way: the click's command
        Timestamping,  // in the attempt under way: SignTool's timestamp command
        Timestamped,
        Untouched,  // left as it was before the click, for a reason other than the timestamp
        Unstamped,  // still without a timestamp when no attempt was left
        Other,      // anything else: changed after signing, no longer verifies...
    };
    struct FileState {
        SignatureCheck before;  // its signatures before the click, maybe only read, not verified
        State state = State::Signing;
        size_t signatureIndex = 0;  // the click's signature, once it has made one
        bool needsAnother = false;  // after the attempt under way: try again
        Stamp stamp;
    };

    std::optional<size_t> SignatureOfThisClick(const SignatureCheck& before,
                                               const SignatureCheck& after) const;
    std::optional<Text> NextService() const;
    TimestampAttempt AttemptWith(const Text& service);

    SigningValues values_;
    std::chrono::milliseconds pause_;
    Quoting quoting_;
    std::vector<Text> servers_;  // trimmed, blank entries left out
    std::vector<Text> tried_;    // the service of each attempt, the click's own first
    std::vector<Text> failed_;   // services whose attempt left a file without a timestamp
    std::vector<Text> files_;    // the click's files, each once, in list order
    std::map<Text, FileState> states_;
    bool exhausted_ = false;      // a file still needed another attempt when none was left
    bool unseenFailure_ = false;  // the last attempt's window closed on a failed timestamp
};

}  // namespace vellumor
