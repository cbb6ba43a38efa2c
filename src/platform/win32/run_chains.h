#pragma once
// Command lines started one after another, never two at once: the first at once, each next
// one when the process of the one before it has ended. The waiting happens on a thread of
// each chain's own, so the windows stay responsive; a failure to start a later line is
// handed back to the thread that started the chain, through a message-only window.

#include <windows.h>

#include <functional>
#include <mutex>
#include <vector>

#include "core/text.h"
#include "platform/win32/handles.h"

namespace vellumor::win32 {

class RunChains {
  public:
    // Starts one command line; the process handle to wait for, or an invalid handle when it
    // could not be started.
    using Starter = std::function<UniqueKernelHandle(const Text& commandLine)>;

    explicit RunChains(Starter start) : start_(std::move(start)) {}
    // Waits until every chain has started its last line (not until that line has finished):
    // a program that closes its windows goes on without them until then.
    ~RunChains();
    RunChains(const RunChains&) = delete;
    RunChains& operator=(const RunChains&) = delete;

    // Starts the first line and returns whether it started; the rest follow on their own.
    // When a later line cannot be started, none after it is, and laterFailure is called on
    // this thread when it next dispatches messages.
    bool Start(std::vector<Text> commandLines, std::function<void()> laterFailure);

  private:
    struct Chain;
    static DWORD WINAPI RunChain(void* chain);
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool MakeWindow();
    void ReportFailures();
    void ForgetFinishedChains();

    Starter start_;
    HWND window_ = nullptr;                        // made at the first chain that needs a thread
    std::vector<UniqueKernelHandle> waiters_;      // the threads of chains still starting lines
    std::mutex mutex_;                             // guards failures_
    std::vector<std::function<void()>> failures_;  // reported by threads, not yet called
};

}  // namespace vellumor::win32
