#pragma once
// Moves a window's controls all at once, so that a resize repaints them once: the moves are
// collected and applied together at the end of the scope. Should the system refuse to
// collect them, each move is made at once instead.

#include <windows.h>

namespace vellumor {

class DeferredMoves {
  public:
    explicit DeferredMoves(int count) : positions_(BeginDeferWindowPos(count)) {}
    ~DeferredMoves() {
        if (positions_) EndDeferWindowPos(positions_);
    }
    DeferredMoves(const DeferredMoves&) = delete;
    DeferredMoves& operator=(const DeferredMoves&) = delete;

    void Move(HWND control, int left, int top, int width, int height) {
        constexpr UINT kFlags = SWP_NOZORDER | SWP_NOACTIVATE;
        if (positions_) {
            // A failed collection has freed what it held: the remaining moves are made at once.
            positions_ = DeferWindowPos(positions_, control, nullptr, left, top, width, height, kFlags);
            if (positions_) return;
        }
        SetWindowPos(control, nullptr, left, top, width, height, kFlags);
    }

  private:
    HDWP positions_;
};

}  // namespace vellumor
