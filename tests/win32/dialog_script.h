#pragma once
// Drives a dialog the way a person would from inside its own modal loop: steps run one per
// timer tick, so that every key posted by one step has been handled before the next looks.

#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <functional>
#include <vector>

namespace vellumor::test_windows {

class Script {
  public:
    using Step = std::function<void()>;

    explicit Script(std::vector<Step> steps, HWND dialog)
        : steps_(steps.begin(), steps.end()), dialog_(dialog) {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 20, &Script::Tick);
    }
    ~Script() {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;
    bool finished() const { return steps_.empty(); }

  private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        Script* self = current_;
        if (!self) return;
        if (!self->steps_.empty()) {
            // Keys go to the focused control, and the system activates a shown window in
            // its own time (later under load): a step waits for the focus to be in the
            // dialog, for a second at most.
            HWND focus = GetFocus();
            if ((!focus || !IsChild(self->dialog_, focus)) && ++self->focusTicks_ < 50) return;
            self->focusTicks_ = 0;
            Step step = std::move(self->steps_.front());
            self->steps_.pop_front();
            step();
        } else if (++self->idleTicks_ == 50) {
            // The dialog should have closed by now: close it so the test ends and says why.
            ADD_FAILURE() << "the dialog is still open after the script";
            PostMessageW(self->dialog_, WM_CLOSE, 0, 0);
        }
    }

    static inline Script* current_ = nullptr;
    std::deque<Step> steps_;
    HWND dialog_;
    UINT_PTR timer_ = 0;
    int idleTicks_ = 0;
    int focusTicks_ = 0;
};

// A key pressed and released in the focused control.
inline void PostKey(WPARAM key) {
    HWND focus = GetFocus();
    PostMessageW(focus, WM_KEYDOWN, key, 1);
    PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
}

}  // namespace vellumor::test_windows
