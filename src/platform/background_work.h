#pragma once
// Work that may take long (listing a large folder tree), done off the window's thread so that
// the window stays responsive. What the work hands back runs on the window's thread, in the
// order it was handed back, as many pieces in one turn of its message loop as a short turn
// holds.

#include <functional>

namespace vellumor {

class BackgroundWork {
  public:
    virtual ~BackgroundWork() = default;

    // From the work's thread: `piece` is to run on the window's thread.
    using HandBack = std::function<void(std::function<void()> piece)>;

    // Starts `work` on a thread of its own, which ends when the work returns; work still
    // running when the owner goes is waited for, so it must watch for a stop of its own. False
    // when no thread could be started: nothing runs.
    virtual bool Start(std::function<void(const HandBack& handBack)> work) = 0;
};

}  // namespace vellumor
