#pragma once
// The waits of a test whose results come through this thread's messages (the mailbox, the
// chains' news): they dispatch them while they wait. DispatchUntil waits for a state and, when
// its time runs out, fails saying what it waited for and what it saw; DispatchFor lets what is
// posted within a while arrive, for a test that then looks at what did not happen.

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

namespace vellumor::test_windows {

// Dispatches this thread's messages until `done` holds, or `milliseconds` have passed: then
// the result fails with "waited <milliseconds> ms for <what>", and what `seen` says of the state
// when it gave up. `dispatch`, when given, is how the messages are dispatched (a window's own
// turn of its message loop); by default each is dispatched as it comes.
inline ::testing::AssertionResult DispatchUntil(const std::function<bool()>& done, const std::string& what,
                                                const std::function<std::string()>& seen = {},
                                                DWORD milliseconds = 20000,
                                                const std::function<void()>& dispatch = {}) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= milliseconds) {
            ::testing::AssertionResult failure = ::testing::AssertionFailure();
            failure << "waited " << milliseconds << " ms for " << what;
            if (seen) failure << "; " << seen();
            return failure;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        if (dispatch) {
            dispatch();
            continue;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    return ::testing::AssertionSuccess();
}

// Dispatches this thread's messages until none is left, and goes on until `milliseconds` have
// passed: what was posted meanwhile arrives.
inline void DispatchFor(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (GetTickCount() - start >= milliseconds) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

}  // namespace vellumor::test_windows
