#include "platform/win32/background_checks.h"

#include <utility>

namespace vellumor::win32 {

struct BackgroundChecks::Run {
    BackgroundChecks* owner;
    std::vector<Text> files;
    HWND window;
    UINT message;
    unsigned generation;
    std::shared_ptr<std::atomic<bool>> stop;
};

BackgroundChecks::~BackgroundChecks() {
    Stop();
    for (UniqueKernelHandle& thread : threads_) WaitForSingleObject(thread.get(), INFINITE);
}

bool BackgroundChecks::Start(std::vector<Text> files, HWND window, UINT message) {
    Stop();
    ForgetFinishedThreads();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    unsigned generation;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        generation = ++generation_;
        results_.clear();
    }
    auto run = std::make_unique<Run>(Run{this, std::move(files), window, message, generation, stop});
    UniqueKernelHandle thread(CreateThread(nullptr, 0, &BackgroundChecks::CheckFiles, run.get(), 0, nullptr));
    if (!thread.valid()) return false;
    run.release();  // the thread owns it now
    threads_.push_back(std::move(thread));
    stopCurrent_ = std::move(stop);
    return true;
}

void BackgroundChecks::Stop() {
    if (stopCurrent_) stopCurrent_->store(true);
    stopCurrent_.reset();
    std::lock_guard<std::mutex> lock(mutex_);
    // Results that arrive from here on belong to no check anybody waits for.
    ++generation_;
    results_.clear();
}

std::vector<BackgroundChecks::Result> BackgroundChecks::TakeResults() {
    std::vector<Result> taken;
    std::lock_guard<std::mutex> lock(mutex_);
    taken.swap(results_);
    return taken;
}

DWORD WINAPI BackgroundChecks::CheckFiles(void* parameter) {
    std::unique_ptr<Run> run(static_cast<Run*>(parameter));
    BackgroundChecks& owner = *run->owner;
    for (size_t index = 0; index < run->files.size(); ++index) {
        if (run->stop->load()) return 0;
        // Nothing may escape into the system's thread start.
        try {
            SignatureCheck check = owner.checker_.Check(run->files[index]);
            bool wasEmpty;
            {
                std::lock_guard<std::mutex> lock(owner.mutex_);
                if (owner.generation_ != run->generation) return 0;
                wasEmpty = owner.results_.empty();
                owner.results_.push_back({index, std::move(check)});
            }
            // One message for however many results wait: a quick run of small files does
            // not flood the window's queue.
            if (wasEmpty) PostMessageW(run->window, run->message, 0, 0);
        } catch (...) {
            return 1;
        }
    }
    return 0;
}

void BackgroundChecks::ForgetFinishedThreads() {
    std::erase_if(threads_, [](const UniqueKernelHandle& thread) {
        return WaitForSingleObject(thread.get(), 0) == WAIT_OBJECT_0;
    });
}

}  // namespace vellumor::win32
