#pragma once
// Signature checks of a list of files, one file at a time on a thread of their own, so that
// the windows stay responsive however large or slow the files. Each result is handed to the
// window that asked for the check through a message; a new check or a stop takes effect
// between two files and never holds up the caller.

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/signature_checker.h"
#include "platform/win32/handles.h"

namespace vellumor::win32 {

class BackgroundChecks {
  public:
    struct Result {
        size_t index;  // in the list the check was started with
        SignatureCheck check;
    };

    explicit BackgroundChecks(SignatureChecker& checker) : checker_(checker) {}
    // Stops every check and waits for the files being checked: the checker must outlive them.
    ~BackgroundChecks();
    BackgroundChecks(const BackgroundChecks&) = delete;
    BackgroundChecks& operator=(const BackgroundChecks&) = delete;

    // Stops the check under way, if any, and checks these files in order. After a result is
    // ready, `message` is posted to `window` (once for all results that wait to be taken).
    // False when no thread could be started.
    bool Start(std::vector<Text> files, HWND window, UINT message);
    // Stops the check under way: no result of it is handed over any more.
    void Stop();

    // The results of the current check that have arrived since the last call, in order.
    std::vector<Result> TakeResults();

  private:
    struct Run;
    static DWORD WINAPI CheckFiles(void* run);
    void ForgetFinishedThreads();

    SignatureChecker& checker_;
    std::shared_ptr<std::atomic<bool>> stopCurrent_;  // the stop flag of the check under way
    std::vector<UniqueKernelHandle> threads_;         // checks that may still be running
    std::mutex mutex_;                                // guards generation_ and results_
    unsigned generation_ = 0;                         // counts the checks started
    std::vector<Result> results_;
};

}  // namespace vellumor::win32
