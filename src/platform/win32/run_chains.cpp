#include "platform/win32/run_chains.h"

#include <memory>
#include <optional>
#include <utility>

namespace vellumor::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"VellumorRunChains";
constexpr UINT kReportsWaiting = WM_APP + 1;

HINSTANCE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

}  // namespace

struct RunChains::Chain {
    RunChains* owner;
    std::vector<Text> lines;  // the first one is running already
    std::function<void()> laterFailure;
    Ended ended;
    std::vector<UniqueKernelHandle> running;  // the processes started last
    CommandProcessor::ExitCodes exitCodes;    // one per line, filled in as the processes end

    // Hands the exit codes gathered so far to the thread that started the chain.
    void ReportEnd() {
        owner->Report([told = std::move(ended), codes = std::move(exitCodes)] { told(codes); });
    }
};

namespace {

std::optional<uint32_t> ExitCodeOf(HANDLE process) {
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code) || code == STILL_ACTIVE) return std::nullopt;
    return static_cast<uint32_t>(code);
}

}  // namespace

RunChains::RunChains(Starter start)
    : start_(std::move(start)), quitting_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

RunChains::~RunChains() {
    if (quitting_.valid()) SetEvent(quitting_.get());
    for (UniqueKernelHandle& waiter : waiters_) WaitForSingleObject(waiter.get(), INFINITE);
    waiters_.clear();
    if (window_) DestroyWindow(window_);
}

bool RunChains::Start(std::vector<Text> commandLines, std::function<void()> laterFailure, Ended ended) {
    if (commandLines.empty()) return true;
    ForgetFinishedChains();
    // Without the window, a later failure could not be reported: nothing starts then.
    if (commandLines.size() > 1 && !MakeWindow()) return false;
    UniqueKernelHandle first = start_(commandLines.front());
    if (!first.valid()) return false;
    // Nobody hears of the end without the window: the chain goes on without telling.
    if (ended && !MakeWindow()) ended = nullptr;
    if (commandLines.size() == 1 && !ended) return true;
    const size_t count = commandLines.size();
    auto chain = std::make_unique<Chain>(
        Chain{this, std::move(commandLines), std::move(laterFailure), std::move(ended), {}, {}});
    chain->running.push_back(std::move(first));
    chain->exitCodes.resize(count);
    Chain& started = *chain;
    if (!StartThread(std::move(chain))) {
        // The first line is running, so the call has succeeded; what follows cannot start.
        if (started.lines.size() > 1) started.laterFailure();
        if (started.ended) started.ended(started.exitCodes);
    }
    return true;
}

size_t RunChains::StartTogether(const std::vector<Text>& commandLines, Ended ended) {
    ForgetFinishedChains();
    std::vector<UniqueKernelHandle> running;
    for (const Text& line : commandLines) {
        UniqueKernelHandle process = start_(line);
        if (!process.valid()) break;
        running.push_back(std::move(process));
    }
    const size_t started = running.size();
    // Nothing to wait for, or nobody to tell: the processes go on without their handles.
    if (started == 0 || !ended || !MakeWindow()) return started;
    auto chain = std::make_unique<Chain>(Chain{this,
                                               {},
                                               {},
                                               std::move(ended),
                                               std::move(running),
                                               CommandProcessor::ExitCodes(commandLines.size())});
    Chain& watched = *chain;
    if (!StartThread(std::move(chain))) watched.ended(watched.exitCodes);
    return started;
}

bool RunChains::StartThread(std::unique_ptr<Chain> chain) {
    UniqueKernelHandle thread(CreateThread(nullptr, 0, &RunChains::RunChain, chain.get(), 0, nullptr));
    if (!thread.valid()) return false;
    chain.release();  // the thread owns it now
    waiters_.push_back(std::move(thread));
    return true;
}

DWORD WINAPI RunChains::RunChain(void* parameter) {
    std::unique_ptr<Chain> chain(static_cast<Chain*>(parameter));
    RunChains& owner = *chain->owner;
    // A chain's lines run one at a time: the process running is that of the line before next.
    for (size_t next = 1; next < chain->lines.size(); ++next) {
        WaitForSingleObject(chain->running.front().get(), INFINITE);
        chain->exitCodes[next - 1] = ExitCodeOf(chain->running.front().get());
        // Nothing may escape into the system's thread start: a start that threw failed.
        try {
            chain->running.front() = owner.start_(chain->lines[next]);
        } catch (...) {
            chain->running.front().reset();
        }
        if (!chain->running.front().valid()) {
            owner.Report(std::move(chain->laterFailure));
            if (chain->ended) chain->ReportEnd();
            return 1;
        }
    }
    if (!chain->ended) return 0;
    // Side by side, the processes are those of the first lines, in order; in a chain, the
    // last line's.
    const size_t first = chain->lines.empty() ? 0 : chain->lines.size() - 1;
    for (size_t i = 0; i < chain->running.size(); ++i) {
        const UniqueKernelHandle& process = chain->running[i];
        // Once the owner goes, nobody is left to hear of the end: stop waiting for it.
        const HANDLE waits[] = {process.get(), owner.quitting_.get()};
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) return 0;
        if (first + i < chain->exitCodes.size()) chain->exitCodes[first + i] = ExitCodeOf(process.get());
    }
    chain->ReportEnd();
    return 0;
}

void RunChains::Report(std::function<void()> report) {
    try {
        std::lock_guard<std::mutex> lock(mutex_);
        reports_.push_back(std::move(report));
    } catch (...) {
        return;  // not even room to note it: the report is lost
    }
    // Once the windows have closed nobody reads this any more, and that is right: there is
    // nobody left to tell.
    PostMessageW(window_, kReportsWaiting, 0, 0);
}

bool RunChains::MakeWindow() {
    if (window_) return true;
    const HINSTANCE module = ThisModule();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &RunChains::WindowProcedure;
    windowClass.hInstance = module;
    windowClass.lpszClassName = kWindowClass;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
    if (!window_) return false;
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return true;
}

LRESULT CALLBACK RunChains::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kReportsWaiting) {
        if (auto* chains = reinterpret_cast<RunChains*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
            try {
                chains->DeliverReports();
            } catch (...) {
                // Nothing may escape into the system's code; the report is all that is lost.
            }
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RunChains::DeliverReports() {
    std::vector<std::function<void()>> reports;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reports.swap(reports_);
    }
    for (const std::function<void()>& report : reports) {
        if (report) report();
    }
}

void RunChains::ForgetFinishedChains() {
    std::erase_if(waiters_, [](const UniqueKernelHandle& waiter) {
        return WaitForSingleObject(waiter.get(), 0) == WAIT_OBJECT_0;
    });
}

}  // namespace vellumor::win32
