#pragma once
// Waiting for the Signatures window: for its status line to say a check has come to an end, and
// then for its rows. A wait that runs out says what the status line read when it gave up.

#include <string>
#include <vector>

#include "driver/driver.h"
#include "signatures_columns.h"
#include "ui/control_ids.h"

namespace vellumor::e2e {

// The Signatures window's status line once it starts with `prefix` (a whole line is a prefix of
// itself; while the line changes, a line read may come back cut short, so await a summary whole).
inline std::wstring AwaitSignaturesStatus(const Window& window, const std::wstring& prefix,
                                          Duration timeout = kStartTimeout) {
    std::wstring shown;
    WaitUntil(
        [&] {
            shown = window.Text(ids::SigStatus);
            return shown.rfind(prefix, 0) == 0;
        },
        "the Signatures window's status line to start with \"" + ToUtf8(prefix) + "\"", timeout,
        [&] { return "the status line read \"" + ToUtf8(shown) + "\""; });
    return shown;
}

// The rows of the program's Signatures window once it is open and its status line reads
// `status`, all of it.
inline std::vector<std::vector<std::wstring>> SignaturesRowsOnceTheStatusReads(const App& app,
                                                                               const std::wstring& status) {
    const Window window = app.WaitForWindow(L"TSignaturesForm", kStartTimeout);
    std::wstring shown;
    WaitUntil(
        [&] {
            shown = window.Text(ids::SigStatus);
            return shown == status;
        },
        "the Signatures window's status line to read \"" + ToUtf8(status) + "\"", kStartTimeout,
        [&] { return "the status line read \"" + ToUtf8(shown) + "\""; });
    return window.ListViewRows(ids::SigList, kColumns);
}

}  // namespace vellumor::e2e
