#include "platform/win32/background_threads.h"

#include <utility>

namespace vellumor::win32 {

BackgroundThreads::~BackgroundThreads() {
    for (UniqueKernelHandle& thread : threads_) WaitForSingleObject(thread.get(), INFINITE);
    std::lock_guard<std::mutex> lock(pieces_->mutex);
    pieces_->closed = true;
    pieces_->waiting.clear();
}

bool BackgroundThreads::Start(std::function<void(const HandBack& handBack)> work) {
    if (!mailbox_.Open()) return false;
    // Threads whose work has returned are let go first.
    std::erase_if(threads_, [](const UniqueKernelHandle& thread) {
        return WaitForSingleObject(thread.get(), 0) == WAIT_OBJECT_0;
    });
    auto job = std::make_unique<Job>(Job{pieces_, &mailbox_, std::move(work)});
    UniqueKernelHandle thread(CreateThread(nullptr, 0, &BackgroundThreads::Run, job.get(), 0, nullptr));
    if (!thread.valid()) return false;
    job.release();  // the thread's now
    threads_.push_back(std::move(thread));
    return true;
}

DWORD WINAPI BackgroundThreads::Run(void* started) {
    std::unique_ptr<Job> job(static_cast<Job*>(started));
    const HandBack handBack = [pieces = job->pieces, mailbox = job->mailbox](std::function<void()> piece) {
        std::lock_guard<std::mutex> lock(pieces->mutex);
        if (pieces->closed) return;
        pieces->waiting.push_back(std::move(piece));
        AskForTurn(pieces, *mailbox);
    };
    // Nothing may escape into the system's thread start.
    try {
        job->work(handBack);
    } catch (...) {
    }
    return 0;
}

void BackgroundThreads::AskForTurn(const std::shared_ptr<Pieces>& pieces, ThreadMailbox& mailbox) {
    if (pieces->posted || pieces->closed || pieces->waiting.empty()) return;
    pieces->posted = mailbox.Post([pieces, &mailbox] { RunPieces(pieces, mailbox); });
}

namespace {

double Milliseconds() {
    LARGE_INTEGER frequency{}, counter{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

void BackgroundThreads::RunPieces(const std::shared_ptr<Pieces>& pieces, ThreadMailbox& mailbox) {
    // Pieces that wait already run in the same turn while it is short: each turn ends with the
    // window's repainting, which is worth doing once for several pieces rather than for each.
    const double start = Milliseconds();
    {
        std::lock_guard<std::mutex> lock(pieces->mutex);
        pieces->posted = false;
    }
    do {
        std::function<void()> piece;
        {
            std::lock_guard<std::mutex> lock(pieces->mutex);
            if (pieces->closed || pieces->waiting.empty()) return;
            piece = std::move(pieces->waiting.front());
            pieces->waiting.pop_front();
        }
        // One that throws loses only itself.
        try {
            piece();
        } catch (...) {
        }
    } while (Milliseconds() - start < kTurnMilliseconds);
    // Asked for only now: a message posted from within this turn is the next turn's.
    std::lock_guard<std::mutex> lock(pieces->mutex);
    AskForTurn(pieces, mailbox);
}

}  // namespace vellumor::win32
