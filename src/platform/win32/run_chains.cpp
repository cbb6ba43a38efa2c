#include "platform/win32/run_chains.h"

#include <memory>
#include <utility>

namespace vellumor::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"VellumorRunChains";
constexpr UINT kFailuresWaiting = WM_APP + 1;

HINSTANCE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

}  // namespace

struct RunChains::Chain {
    RunChains* owner;
    std::vector<Text> lines;
    std::function<void()> laterFailure;
    UniqueKernelHandle running;  // the process of the line started last
};

RunChains::~RunChains() {
    for (UniqueKernelHandle& waiter : waiters_) WaitForSingleObject(waiter.get(), INFINITE);
    waiters_.clear();
    if (window_) DestroyWindow(window_);
}

bool RunChains::Start(std::vector<Text> commandLines, std::function<void()> laterFailure) {
    if (commandLines.empty()) return true;
    ForgetFinishedChains();
    // Without the window, a later failure could not be reported: nothing starts then.
    if (commandLines.size() > 1 && !MakeWindow()) return false;
    UniqueKernelHandle first = start_(commandLines.front());
    if (!first.valid()) return false;
    if (commandLines.size() == 1) return true;
    auto chain = std::make_unique<Chain>(
        Chain{this, std::move(commandLines), std::move(laterFailure), std::move(first)});
    UniqueKernelHandle thread(CreateThread(nullptr, 0, &RunChains::RunChain, chain.get(), 0, nullptr));
    if (!thread.valid()) {
        // The first line is running, so the call has succeeded; what follows cannot start.
        chain->laterFailure();
        return true;
    }
    chain.release();  // the thread owns it now
    waiters_.push_back(std::move(thread));
    return true;
}

DWORD WINAPI RunChains::RunChain(void* parameter) {
    std::unique_ptr<Chain> chain(static_cast<Chain*>(parameter));
    RunChains& owner = *chain->owner;
    for (size_t next = 1; next < chain->lines.size(); ++next) {
        WaitForSingleObject(chain->running.get(), INFINITE);
        // Nothing may escape into the system's thread start: a start that threw failed.
        try {
            chain->running = owner.start_(chain->lines[next]);
        } catch (...) {
            chain->running.reset();
        }
        if (!chain->running.valid()) {
            try {
                std::lock_guard<std::mutex> lock(owner.mutex_);
                owner.failures_.push_back(std::move(chain->laterFailure));
            } catch (...) {
                return 1;  // not even room to note it: the chain just ends
            }
            // Once the windows have closed nobody reads this any more, and that is right:
            // there is nobody left to tell.
            PostMessageW(owner.window_, kFailuresWaiting, 0, 0);
            return 1;
        }
    }
    return 0;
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
    if (message == kFailuresWaiting) {
        if (auto* chains = reinterpret_cast<RunChains*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
            try {
                chains->ReportFailures();
            } catch (...) {
                // Nothing may escape into the system's code; the report is all that is lost.
            }
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RunChains::ReportFailures() {
    std::vector<std::function<void()>> failures;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failures.swap(failures_);
    }
    for (const std::function<void()>& failure : failures) {
        if (failure) failure();
    }
}

void RunChains::ForgetFinishedChains() {
    std::erase_if(waiters_, [](const UniqueKernelHandle& waiter) {
        return WaitForSingleObject(waiter.get(), 0) == WAIT_OBJECT_0;
    });
}

}  // namespace vellumor::win32
