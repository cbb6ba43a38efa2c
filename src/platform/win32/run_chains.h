#pragma once
// Command lines started one after another, never two at once: the first at once, each next
// one when the process of the one before it has ended; or started all together. The waiting
// happens on a thread of each chain's own, so the windows stay responsive; a failure to start
// a later line, and the news that every process of a chain has ended, are handed back to the
// thread that started the chain, through a message-only window.

#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/text.h"
#include "platform/command_processor.h"
#include "platform/win32/handles.h"

namespace vellumor::win32 {

class RunChains {
  public:
    // Starts one command line; the process handle to wait for, or an invalid handle when it
    // could not be started.
    using Starter = std::function<UniqueKernelHandle(const Text& commandLine)>;
    // Told each line's exit code, as the command processor port says.
    using Ended = CommandProcessor::Ended;

    explicit RunChains(Starter start);
    // Waits until every chain has started its last line (not until that line has finished):
    // a program that closes its windows goes on without them until then. Nobody waits for
    // the last processes to end any more: there is nobody left to tell.
    ~RunChains();
    RunChains(const RunChains&) = delete;
    RunChains& operator=(const RunChains&) = delete;

    // Starts the first line and returns whether it started; the rest follow on their own.
    // When a later line cannot be started, none after it is, and laterFailure is called on
    // this thread when it next dispatches messages.
    // When `ended` is given, it is called on this thread too, with every line's exit code:
    // once the last line's process has ended, or right after laterFailure.
    bool Start(std::vector<Text> commandLines, std::function<void()> laterFailure, Ended ended = {});

    // Starts every line at once, up to the first that cannot be started, and returns how many
    // started. When `ended` is given and some started, it is called on this thread, with
    // every line's exit code, once all of their processes have ended.
    size_t StartTogether(const std::vector<Text>& commandLines, Ended ended);

  private:
    struct Chain;
    static DWORD WINAPI RunChain(void* chain);
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool MakeWindow();
    bool StartThread(std::unique_ptr<Chain> chain);
    // Hands a report from a chain's thread to the thread that started the chain.
    void Report(std::function<void()> report);
    void DeliverReports();
    void ForgetFinishedChains();

    Starter start_;
    HWND window_ = nullptr;                       // made at the first chain that needs a thread
    UniqueKernelHandle quitting_;                 // set when the chains' owner goes
    std::vector<UniqueKernelHandle> waiters_;     // the threads of chains still running
    std::mutex mutex_;                            // guards reports_
    std::vector<std::function<void()>> reports_;  // handed over by threads, not yet called
};

}  // namespace vellumor::win32
