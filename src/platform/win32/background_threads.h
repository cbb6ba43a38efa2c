#pragma once
// BackgroundWork on threads of its own, the pieces handed back through the windows' thread's
// mailbox, so that however fast the work finds things, one turn of the message loop runs only
// as many pieces as fit in a short time (at least one).

#include <windows.h>

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/background_work.h"
#include "platform/win32/handles.h"
#include "platform/win32/thread_mailbox.h"

namespace vellumor::win32 {

class BackgroundThreads : public BackgroundWork {
  public:
    // How long one turn goes on running the pieces that wait, at most; then the window's
    // other messages and its painting come first.
    static constexpr double kTurnMilliseconds = 12;

    // The mailbox must outlive this; it is opened on the thread of the first Start.
    explicit BackgroundThreads(ThreadMailbox& mailbox) : mailbox_(mailbox) {}
    // Waits for every work still running (which must have been told to stop); the pieces not
    // yet run are dropped.
    ~BackgroundThreads() override;
    BackgroundThreads(const BackgroundThreads&) = delete;
    BackgroundThreads& operator=(const BackgroundThreads&) = delete;

    bool Start(std::function<void(const HandBack& handBack)> work) override;

  private:
    // Shared with the pieces' messages, which may arrive after this is gone.
    struct Pieces {
        std::mutex mutex;
        std::deque<std::function<void()>> waiting;
        bool posted = false;  // a message for the oldest is on its way
        bool closed = false;  // nothing more runs
    };
    struct Job {
        std::shared_ptr<Pieces> pieces;
        ThreadMailbox* mailbox;
        std::function<void(const HandBack&)> work;
    };
    static DWORD WINAPI Run(void* job);
    // Asks for a message for the oldest piece unless one is on its way; with the lock held.
    static void AskForTurn(const std::shared_ptr<Pieces>& pieces, ThreadMailbox& mailbox);
    // On the windows' thread: the oldest pieces, for as long as a short turn lasts, then a
    // message for the rest.
    static void RunPieces(const std::shared_ptr<Pieces>& pieces, ThreadMailbox& mailbox);

    ThreadMailbox& mailbox_;
    std::vector<UniqueKernelHandle> threads_;
    std::shared_ptr<Pieces> pieces_ = std::make_shared<Pieces>();
};

}  // namespace vellumor::win32
